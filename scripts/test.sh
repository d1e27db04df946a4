#!/bin/sh
# Installs what is missing, builds every configuration and runs every test:
# native, native under sanitizers, a bounded fuzzing run, the 32-bit Windows
# program under 32-bit Wine (inside the test VM where this kernel cannot run
# 32-bit code), the 64-bit Windows build under 64-bit Wine, the arm64 Linux
# build under qemu-aarch64, and two builds of
# the release compared byte for byte; the tests that run as another user once
# more from a copy of the checkout inside a folder only its owner can enter.
# The summary counts the tests passed, skipped and failed, and times each step.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh native windows aarch64 vm fuzz coverage

summary=$(mktemp)   # per ctest run: total, failed, skipped
durations=$(mktemp) # per step: seconds, name
step_name=""
step_start=0
# Ends the step under way, noting its duration.
end_step() {
  [ -z "$step_name" ] || printf '%s %s\n' "$(($(date +%s) - step_start))" "$step_name" >>"$durations"
  step_name=""
}
step() {
  end_step
  step_name=$*
  step_start=$(date +%s)
  printf '\n=== %s\n' "$*"
}
print_durations() {
  while read -r seconds name; do
    printf '  %3d min %02d s  %s\n' $((seconds / 60)) $((seconds % 60)) "$name"
  done <"$durations"
}
# Runs a command that runs ctest, showing its output as it comes and keeping
# ctest's counts for the summary at the end: its total and failures, and the
# tests it lists as skipped (not run here, such as those that need root).
run_logged() {
  log=$(mktemp)
  {
    code=0
    "$@" 2>&1 || code=$?
    echo "$code" >"$log.status"
  } | tee "$log"
  status=$(cat "$log.status")
  counts=$(sed -n 's/.*tests passed, \([0-9][0-9]*\) tests\{0,1\} failed out of \([0-9][0-9]*\).*/\2 \1/p' "$log" | tr -d '\r')
  if [ -n "$counts" ]; then
    echo "$counts $(grep -c '(Skipped)' "$log" || true)" >>"$summary"
  elif grep -q '^skipped: ' "$log"; then
    echo "1 0 1" >>"$summary" # a whole step that could not run here counts as one skip
  fi
  rm -f "$log" "$log.status"
  return "$status"
}
stop_wine() {
  code=$?
  for prefix in build/windows/wineprefix build/windows/wineprefix-x64 build/windows-x64/wineprefix; do
    [ -d "$prefix" ] && WINEPREFIX="$root/$prefix" wineserver -k 2>/dev/null || true
  done
  if [ "$code" -ne 0 ]; then
    end_step
    echo "FAILED in step: $(tail -1 "$durations" | cut -d' ' -f2-)"
    print_durations
  fi
  rm -f "$summary" "$durations"
}
trap stop_wine EXIT

step "native build and tests"
cmake --preset native
cmake --build --preset native
run_logged ctest --preset native

step "tests that run as another user, from a copy of the checkout in a folder only root may enter"
run_logged scripts/closed-checkout-tests.sh

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize
run_logged ctest --preset sanitize

step "coverage of app/, fileio/, ranking/ and host/ by the native tests (a report, not a gate)"
scripts/coverage.sh

step "fuzzing (${FUZZ_SECONDS:=30} s per target)"
if scripts/has-fuzzer.sh; then
  cmake --preset fuzz
  cmake --build --preset fuzz
  rm -rf build/fuzz/findings
  mkdir -p build/fuzz/findings
  for target in merge_fuzz run_fuzz name_from_utf8_fuzz name_to_utf8_fuzz read_fuzz; do
    work=build/fuzz/corpus-$target
    # The host library's targets have seeds of their own.
    seeds=fuzz/corpus-${target%_fuzz}
    [ -d "$seeds" ] || seeds=fuzz/corpus
    log=build/fuzz/$target.log
    mkdir -p "$work"
    # Fails on any finding and keeps the input under build/fuzz/findings/.
    if ! build/fuzz/$target -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/findings/ "$work" "$seeds" >"$log" 2>&1; then
      tail -40 "$log"
      echo "fuzzing $target found a failure: see build/fuzz/findings/"
      exit 1
    fi
    echo "$target: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
  done
else
  echo "clang's libFuzzer runtime is missing: fuzzing skipped"
fi

step "32-bit Windows program (topten.exe), tests under 32-bit Wine"
cmake --preset windows
cmake --build --preset windows
if scripts/can-run-i386.sh; then
  run_logged scripts/windows32-tests.sh
else
  echo "This kernel cannot run 32-bit x86 code: the 32-bit tests run inside the test VM."
  run_logged scripts/vm/run.sh scripts/windows32-tests.sh
fi

step "Windows tests under 64-bit Wine (same sources, x86-64 build)"
cmake --preset windows-x64
cmake --build --preset windows-x64
run_logged ctest --preset windows-x64
scripts/compare-builds.sh "$root/build/native/topten" \
  "$root/cmake/wine-run.sh win64 $root/build/windows-x64/wineprefix $root/build/windows-x64/topten.exe" \
  sample/exchange.txt fuzz/corpus/*

step "Linux on arm64 (cross-built), tests under qemu-aarch64"
cmake --preset aarch64
cmake --build --preset aarch64
run_logged ctest --preset aarch64
# The arm64 program leaves the native one's files, byte for byte.
scripts/compare-builds.sh "$root/build/native/topten" "$root/build/aarch64/emulated/topten" \
  sample/exchange.txt fuzz/corpus/*

step "reproducible release: two builds of this commit, compared byte for byte"
scripts/reproducible.sh

end_step
printf '\n=== summary\n'
print_durations
awk '{ total += $1; failed += $2; skipped += $3 }
  END { printf "tests: %d passed, %d skipped, %d failed (of %d)\n",
        total - failed - skipped, skipped, failed, total }' "$summary"
