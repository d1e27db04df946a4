#!/bin/sh
# Runs a Windows test program under Wine where writes can be refused, which
# root, whom the tests run as, never meets:
#   - as a user of no rights (uid 65534), beside a folder that allows no new
#     files but holds a file, "ranking", that anyone may write; its Windows
#     path is in TOPTEN_TEST_CLOSED_FOLDER;
#   - under a file-size limit, given in bytes in TOPTEN_TEST_FILE_SIZE_LIMIT,
#     past which a write fails as on a full disk.
#   wine-run-restricted.sh win32|win64 PROGRAM [ARGS...]
# Exits 77 (skipped) unless started by root.
set -eu
arch=$1
program=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "skipped: only root can run a test as another user"
  exit 77
fi

# Everything the user touches is under /tmp, the test program and the Wine
# starter included: the build tree may sit on a share where files cannot be
# given to another owner, or in a checkout the user cannot enter (a clone in
# root's home folder, mode 0700).
work=$(mktemp -d /tmp/topten-restricted.XXXXXX)
prefix=$work/home/prefix
as_user() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home" "$@"
}
cleanup() {
  as_user env WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/home" "$work/closed"
chown 65534:65534 "$work/home"
printf 'old' >"$work/closed/ranking"
chmod 666 "$work/closed/ranking"
chmod 555 "$work/closed"
name=$(basename "$program")
cp "$program" "$work/$name"
cp "$here/wine-run.sh" "$work/wine-run.sh"
chmod 755 "$work/$name" "$work/wine-run.sh"

# The prefix is made, and the Wine server started, before the limit: they
# write files larger than it.
as_user "$work/wine-run.sh" "$arch" "$prefix" wineboot >/dev/null

blocks=128 # of 512 bytes, as ulimit -f counts them
closed=$(printf 'Z:%s' "$work/closed" | tr / '\\')
as_user env TOPTEN_TEST_CLOSED_FOLDER="$closed" \
  TOPTEN_TEST_FILE_SIZE_LIMIT=$((blocks * 512)) \
  sh -c 'trap "" XFSZ; ulimit -f "$1"; shift; exec "$@"' sh "$blocks" \
  "$work/wine-run.sh" "$arch" "$prefix" "$work/$name" "$@"
