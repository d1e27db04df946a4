#!/bin/sh
# Starts several copies of a Windows program at the same moment on a fresh
# Wine prefix, round after round, and fails unless every start finishes:
#   check-wine-starts.sh win32|win64 PROGRAM ROUNDS STARTERS
# Each round makes a new prefix, so every start races to make it. The
# starters wait on one pipe, each for its line, and the lines are written
# at once. A start that has not finished after LIMIT seconds (default 900,
# far beyond a prefix's making on a loaded machine) counts as hung: this test
# is about hangs, so there the time decides. Once they are done, the lock
# must be free while the prefix's Wine server still runs: a server that
# inherited it would keep every later first start of the prefix waiting.
set -eu
arch=$1
program=$2
rounds=$3
starters=$4
limit=${LIMIT:-900}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/topten-wine-starts.XXXXXX")
cleanup() {
  for prefix in "$work"/prefix-*; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
round=1
while [ "$round" -le "$rounds" ]; do
  prefix=$work/prefix-$round
  go=$work/go-$round
  mkfifo "$go"
  exec 3<>"$go"
  i=1
  while [ "$i" -le "$starters" ]; do
    (
      read -r _ <&3
      exec 3<&-
      status=0
      timeout --kill-after=10 "$limit" "$here/wine-run.sh" "$arch" "$prefix" "$program" \
        >"$work/out-$round-$i" 2>&1 || status=$?
      echo "$status" >"$work/status-$round-$i"
    ) &
    i=$((i + 1))
  done
  # One line for each starter releases them all at once.
  i=1
  while [ "$i" -le "$starters" ]; do
    echo go >&3
    i=$((i + 1))
  done
  wait
  exec 3<&-
  i=1
  while [ "$i" -le "$starters" ]; do
    status=$(cat "$work/status-$round-$i")
    case "$status" in
      0) ;;
      124 | 137)
        echo "round $round, start $i: still running after $limit s (hung)"
        failed=1 ;;
      *)
        echo "round $round, start $i: exit status $status"
        cat "$work/out-$round-$i"
        failed=1 ;;
    esac
    i=$((i + 1))
  done
  # The prefix's Wine server is still running (persistent): it must not
  # be holding the lock.
  if ! flock -n "$prefix.lock" true; then
    echo "round $round: the prefix's lock is still held after every start ended"
    failed=1
  fi
  # A prefix takes over a gigabyte: only one is kept at a time.
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.lock" "$prefix.log"
  echo "round $round: $starters starts together on a fresh prefix"
  round=$((round + 1))
done
exit $failed
