#!/bin/sh
# Runs two builds of topten on the same exchange files and fails unless both
# leave byte-identical exchange and rank files.
# Usage: compare-builds.sh 'COMMAND A' 'COMMAND B' EXCHANGE_FILE...
# Each command is run in a scratch folder as: COMMAND rankingentry ex.txt
set -eu
first=$1
second=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
compared=0
for exchange in "$@"; do
  for side in a b; do
    rm -rf "$scratch/$side"
    mkdir -p "$scratch/$side"
    cp "$exchange" "$scratch/$side/ex.txt"
    printf 'old' >"$scratch/$side/ex.txt.sys"
  done
  (cd "$scratch/a" && eval "$first rankingentry ex.txt") >/dev/null 2>&1 || true
  (cd "$scratch/b" && eval "$second rankingentry ex.txt") >/dev/null 2>&1 || true
  if cmp -s "$scratch/a/ex.txt" "$scratch/b/ex.txt" &&
     cmp -s "$scratch/a/ex.txt.sys" "$scratch/b/ex.txt.sys"; then
    compared=$((compared + 1))
  else
    echo "differs: $exchange"
    failures=$((failures + 1))
  fi
done
echo "compare-builds: $compared identical, $failures differ"
[ "$failures" -eq 0 ]
