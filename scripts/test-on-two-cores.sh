#!/bin/sh
# Runs the README's test command as a 2-core machine would: the whole run,
# and everything it starts, kept to two processors. With --busy, both of them
# are also kept busy for the whole run by two CPU hogs, as on a developer's
# machine that is building something else. Any time limit that decides a
# test's outcome shows up here as a failure.
#   test-on-two-cores.sh [--busy] [--cpus LIST]   (LIST for taskset; default 0,1)
set -eu
cd "$(dirname "$0")/.."
busy=""
cpus="0,1"
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) busy=yes ;;
    --cpus) cpus=$2; shift ;;
    *) echo "usage: $0 [--busy] [--cpus LIST]" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh load
hogs=""
if [ -n "$busy" ]; then
  # Two hogs on the same two processors; the limit only guards against a
  # hog left behind if this script is killed.
  taskset -c "$cpus" stress-ng --cpu 2 --timeout 6h --quiet &
  hogs=$!
fi
trap '[ -z "$hogs" ] || kill "$hogs" 2>/dev/null || true' EXIT
start=$(date +%s)
code=0
taskset -c "$cpus" scripts/test.sh || code=$?
echo "test.sh on processors $cpus${busy:+, both kept busy}: exit $code after $(($(date +%s) - start)) s"
exit "$code"
