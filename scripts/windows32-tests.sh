#!/bin/sh
# Runs the 32-bit Windows tests under 32-bit Wine: every test of the windows
# preset, then the byte comparison of the shipped topten.exe with the native
# program. Needs a kernel that runs 32-bit x86 code; scripts/test.sh starts it
# inside the test VM where this one cannot. Expects both builds to be done.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$root/build/windows/wineprefix
# The archive's 64-bit test program runs in a 64-bit prefix beside it.
trap 'for p in "$prefix" "$prefix-x64"; do WINEPREFIX="$p" wineserver -k 2>/dev/null || true; done' EXIT

scripts/can-run-i386.sh || { echo "this kernel cannot run 32-bit x86 code" >&2; exit 1; }
status=0
ctest --preset windows || status=1
scripts/compare-builds.sh "$root/build/native/topten" \
  "$root/cmake/wine-run.sh win32 $prefix $root/build/windows/topten.exe" \
  sample/exchange.txt fuzz/corpus/* || status=1
exit $status
