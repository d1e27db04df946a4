#!/bin/sh
# Mutation testing, by hand (slow; not part of CI). Makes single-point mutants
# of app/, fileio/, ranking/ and host/ (tests excluded), builds and tests each
# in a scratch copy of the tree (native tests, then the sanitizer tests,
# stopping at the first failure) and lists the mutants no test caught.
#
#   scripts/mutants.sh --files ranking/ --sample 40
#   scripts/mutants.sh --files ranking/merge.cpp --tests 'ranking|fuzz|model'
#   scripts/mutants.sh --list
#
# Options: --files PART... (sources whose path contains PART), --sample N,
# --seed S, --tests REGEX (ctest -R), --presets native,sanitize,
# --timeout SECONDS (per mutant and preset), --list.
set -eu
cd "$(dirname "$0")/.."
exec /usr/bin/python3 scripts/mutants.py "$@"
