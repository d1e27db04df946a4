#!/bin/sh
# Runs a Windows test program under Wine as a user of no rights (uid 65534),
# who finds a folder that allows no new files but holds a file, "ranking",
# that anyone may write. Its Windows path is in TOPTEN_TEST_CLOSED_FOLDER.
# Root, whom the tests run as, may make files in any folder.
#   wine-run-unprivileged.sh win32|win64 PROGRAM [ARGS...]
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

# Everything the user touches is in a folder of its own under /tmp: the
# build tree may sit on a share where ownership cannot be given away.
work=$(mktemp -d /tmp/topten-unprivileged.XXXXXX)
as_user() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home" "$@"
}
cleanup() {
  as_user env WINEPREFIX="$work/home/prefix" wineserver -k 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/home" "$work/closed"
chown 65534:65534 "$work/home"
printf 'old' >"$work/closed/ranking"
chmod 666 "$work/closed/ranking"
chmod 555 "$work/closed"
cp "$program" "$work/"
chmod 755 "$work/$(basename "$program")"

closed=$(printf 'Z:%s' "$work/closed" | tr / '\\')
as_user env TOPTEN_TEST_CLOSED_FOLDER="$closed" \
  "$here/wine-run.sh" "$arch" "$work/home/prefix" "$work/$(basename "$program")" "$@"
