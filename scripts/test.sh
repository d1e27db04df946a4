#!/bin/sh
# Installs what is missing, builds every configuration and runs every test:
# native, the 32-bit Windows program, and the Windows tests under Wine.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh native windows

step() { printf '\n=== %s\n' "$*"; }
stop_wine() {
  for prefix in build/windows/wineprefix build/windows-x64/wineprefix; do
    [ -d "$prefix" ] && WINEPREFIX="$root/$prefix" wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

step "native build and tests"
cmake --preset native
cmake --build --preset native
ctest --preset native

step "32-bit Windows program (topten.exe)"
cmake --preset windows
cmake --build --preset windows
if scripts/can-run-i386.sh; then
  ctest --preset windows
  i686_runs=yes
else
  echo "This machine cannot run 32-bit x86 code, so 32-bit Wine cannot start here:"
  echo "checking topten.exe's headers only; the Windows tests run in the 64-bit build below."
  ctest --preset windows -L no-emulator
  i686_runs=no
fi

step "Windows tests under 64-bit Wine (same sources, same Windows backend)"
cmake --preset windows-x64
cmake --build --preset windows-x64
ctest --preset windows-x64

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
