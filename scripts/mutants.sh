#!/bin/sh
# Mutation testing, by hand (slow; not part of CI). Makes single-point mutants
# of app/, fileio/, ranking/ and host/ (tests excluded), builds and tests each
# in a scratch copy of the tree and lists the mutants no test caught. Each
# mutant meets every build that compiles its file, stopping at the first
# failure: native, then the sanitizers, then (for shared and -win32 sources)
# the 64-bit Windows build under Wine; quick tests before slow ones.
#
#   scripts/mutants.sh --files ranking/ --sample 40
#   scripts/mutants.sh --files ranking/merge.cpp --tests 'ranking|fuzz|model'
#   scripts/mutants.sh --scratch /tmp/mutants --files host/
#   scripts/mutants.sh --survivors --presets ''   # survivors under Wine only
#   scripts/mutants.sh --files host/ --shard 0/4 --scratch /tmp/m0 --results /tmp/m0.jsonl
#   scripts/mutants.sh --list
#
# Verdicts are kept in build/mutants-results.jsonl: a later run skips what
# was caught. Mutants judged equivalent are listed, each with its reason, in
# scripts/mutants-equivalent.txt. Options: scripts/mutants.py --help.
set -eu
cd "$(dirname "$0")/.."
exec /usr/bin/python3 scripts/mutants.py "$@"
