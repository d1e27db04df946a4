#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh win32|win64 PREFIX PROGRAM [ARGS...]
# The prefix is private to the build tree and made once. Its Wine server is
# started persistent, before anything else of the prefix runs: a server that
# Wine starts on its own (Debian's wineserver passes -p0) ends the moment its
# last program ends, and a program started while it shuts down can fail to
# start a process (CreateProcess fails with ERROR_INTERNAL_ERROR). Once any
# server runs, a later `wineserver -p` finds it and changes nothing, so the
# persistent one must come first.
set -eu
arch=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$arch" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then
  loader=/usr/lib/wine/wine64  # Debian's wine script would pick wine32 when present
else
  loader=wine
fi
if [ ! -f "$prefix/.topten-ready" ]; then
  mkdir -p "$prefix"
  # Only the first start makes the prefix; the others wait for it. The lock's
  # descriptor is closed for the Wine server and wineboot: a server that
  # inherited it would hold the lock for as long as it lives, and every later
  # first start of this prefix would wait for it forever.
  (
    flock 9
    if [ ! -f "$prefix/.topten-ready" ]; then
      wineserver -p </dev/null >"$prefix.log" 2>&1 9>&- || true
      "$loader" wineboot --init </dev/null >>"$prefix.log" 2>&1 9>&- || true
      touch "$prefix/.topten-ready"
    fi
  ) 9>"$prefix.lock"
fi
wineserver -p </dev/null >>"$prefix.log" 2>&1 || true

# Wine's own service processes can outlive the program and inherit its
# output. They get a file, not the caller's pipe, so the caller (ctest)
# sees the end of the output as soon as the program ends.
output=$(mktemp)
status=0
"$loader" "$@" </dev/null >"$output" 2>&1 || status=$?
cat "$output"
# A program that crashed (an unhandled exception, which Wine reports and
# hands to its debugger) can still end with status 0: it failed all the same.
if [ "$status" -eq 0 ] && grep -q 'wine: Unhandled ' "$output"; then
  echo "wine-run.sh: a Windows program crashed, yet its exit status was 0" >&2
  status=70
fi
rm -f "$output"
exit $status
