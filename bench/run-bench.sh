#!/bin/sh
# Reports the speed figures: the merge and formatting (Google Benchmark), and
# whole native runs as processes next to a program that does only the same
# file reads and writes. Usage: bench/run-bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-2000}
scripts/install-deps.sh native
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
echo "== entries through the host library, callers at once on one ranking"
build/native/host_entries_bench build/native/topten "$scratch"

echo
echo "== a game's calls: a lone blocking entry, and each call of a game loop"
build/native/game_loop_bench build/native/topten "$scratch"
