#!/bin/sh
# Installs what is missing, builds every configuration and runs every test:
# native, native under sanitizers, a bounded fuzzing run, the 32-bit Windows
# program, and the Windows tests under Wine.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh native windows fuzz

step() { printf '\n=== %s\n' "$*"; }
summary=$(mktemp)
# Runs ctest, keeping its closing line for the summary at the end.
run_ctest() {
  log=$(mktemp)
  status=0
  ctest "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" >>"$summary" || true
  rm -f "$log"
  return $status
}
stop_wine() {
  for prefix in build/windows/wineprefix build/windows-x64/wineprefix; do
    [ -d "$prefix" ] && WINEPREFIX="$root/$prefix" wineserver -k 2>/dev/null || true
  done
  rm -f "$summary"
}
trap stop_wine EXIT

step "native build and tests"
cmake --preset native
cmake --build --preset native
run_ctest --preset native

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize
run_ctest --preset sanitize

step "fuzzing (${FUZZ_SECONDS:=30} s per target)"
if scripts/has-fuzzer.sh; then
  cmake --preset fuzz
  cmake --build --preset fuzz
  rm -rf build/fuzz/findings
  mkdir -p build/fuzz/findings
  for target in merge_fuzz run_fuzz; do
    work=build/fuzz/corpus-$target
    log=build/fuzz/$target.log
    mkdir -p "$work"
    # Fails on any finding and keeps the input under build/fuzz/findings/.
    if ! build/fuzz/$target -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/findings/ "$work" fuzz/corpus >"$log" 2>&1; then
      tail -40 "$log"
      echo "fuzzing $target found a failure: see build/fuzz/findings/"
      exit 1
    fi
    echo "$target: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
  done
else
  echo "clang's libFuzzer runtime is missing: fuzzing skipped"
fi

step "32-bit Windows program (topten.exe)"
cmake --preset windows
cmake --build --preset windows
if scripts/can-run-i386.sh; then
  run_ctest --preset windows
  i686_runs=yes
else
  echo "This machine cannot run 32-bit x86 code, so 32-bit Wine cannot start here:"
  echo "checking topten.exe's headers only; the Windows tests run in the 64-bit build below."
  run_ctest --preset windows -L no-emulator
  i686_runs=no
fi

step "Windows tests under 64-bit Wine (same sources, same Windows backend)"
cmake --preset windows-x64
cmake --build --preset windows-x64
run_ctest --preset windows-x64

step "native and Windows builds write the same bytes"
wine_run="$root/cmake/wine-run.sh"
scripts/compare-builds.sh "$root/build/native/topten" \
  "$wine_run win64 $root/build/windows-x64/wineprefix $root/build/windows-x64/topten.exe" \
  sample/exchange.txt fuzz/corpus/*
if [ "$i686_runs" = yes ]; then
  scripts/compare-builds.sh "$root/build/native/topten" \
    "$wine_run win32 $root/build/windows/wineprefix $root/build/windows/topten.exe" \
    sample/exchange.txt fuzz/corpus/*
fi

step "summary"
awk '{ total += $NF } END { printf "tests: %d passed, 0 failed\n", total }' "$summary"
