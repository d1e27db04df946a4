#!/bin/sh
# Reports the speed figures: the merge and formatting (Google Benchmark), and
# whole native runs as processes next to a program that does only the same
# file reads and writes. Usage: bench/run-bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-2000}
scripts/install-deps.sh native bench
cmake --preset native >/dev/null
cmake --build --preset native >/dev/null

echo "== merge and format"
build/native/ranking_bench

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo
echo "== whole runs on the sample exchange file ($runs runs each, scratch folder $scratch)"
build/native/run_timer "$runs" sample/exchange.txt "$scratch/ex.txt" build/native/bare_io rankingentry "$scratch/ex.txt"
build/native/run_timer "$runs" sample/exchange.txt "$scratch/ex.txt" build/native/topten rankingentry "$scratch/ex.txt"

echo
echo "== whole runs on a 64 MiB exchange file (the sample and a junk tail)"
cp sample/exchange.txt "$scratch/big.txt"
head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' 'j' >>"$scratch/big.txt"
build/native/run_timer 20 "$scratch/big.txt" "$scratch/ex.txt" build/native/bare_io rankingentry "$scratch/ex.txt"
build/native/run_timer 20 "$scratch/big.txt" "$scratch/ex.txt" build/native/topten rankingentry "$scratch/ex.txt"
echo "(file size: $(wc -c <"$scratch/big.txt") bytes)"

echo
echo "== instructions of whole runs (callgrind, whole process), next to bare_io on the same file"
# Instruction counts, unlike times, do not depend on what else the machine
# is doing. A junk tail after the ten lines must cost nothing: the run reads
# no further than the ranking.
head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' 'j' >"$scratch/junk"
cat sample/exchange.txt "$scratch/junk" >"$scratch/junk8.txt"
instructions() {  # FILE PROGRAM: the instructions of one run of PROGRAM on a copy of FILE
  cp "$1" "$scratch/ex.txt"
  valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$2" rankingentry \
    "$scratch/ex.txt" 2>&1 | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
printf '%-30s %14s %14s %7s\n' "file" "bare_io" "topten" "ratio"
for case in "sample:sample/exchange.txt" "8 MiB with a junk tail:$scratch/junk8.txt"; do
  bare=$(instructions "${case#*:}" build/native/bare_io)
  run=$(instructions "${case#*:}" build/native/topten)
  printf '%-30s %14s %14s %7s\n' "${case%%:*}" "$bare" "$run" \
    "$(awk -v a="$run" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
done

echo
echo "== entries through the host library, callers at once on one ranking"
build/native/host_entries_bench build/native/topten "$scratch"

echo
echo "== a game's calls: a lone blocking entry, and each call of a game loop"
build/native/game_loop_bench build/native/topten "$scratch"
