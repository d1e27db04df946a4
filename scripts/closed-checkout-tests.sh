#!/bin/sh
# Runs the native tests that start programs as another user (uid 65534) from
# a copy of this checkout inside a folder that only root may enter, as a clone
# into root's home folder (mode 0700) is: such a test must run copies that
# the other user can reach, never the build tree. Only the test programs
# that do so are built, with what they start, and only those tests run
# (AddressSanitizer and coverage builds run them from the checkout itself).
#   closed-checkout-tests.sh   (from scripts/test.sh; needs root)
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
  echo "skipped: only root can run a test as another user"
  exit 0
fi

closed=$(mktemp -d /tmp/topten-closed.XXXXXX)
trap 'rm -rf "$closed"' EXIT
chmod 700 "$closed"
# The working tree as it is, uncommitted changes included; no build.
mkdir "$closed/topten"
tar -cf - --exclude=./build --exclude=./.git . | tar -xf - -C "$closed/topten"
cd "$closed/topten"
if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$closed/topten/scripts/test.sh"; then
  echo "uid 65534 can reach $closed: not a closed folder" >&2
  exit 1
fi

cmake --preset native >/dev/null
cmake --build --preset native --target topten_test topten_host_test fileio_test topten_host_shared
# The suites with tests that run as another user; the model's machine loads
# the library and starts topten as that user.
ctest --preset native \
  -R '^(ToptenFiles|ToptenHostPosix|ToptenHostFailures|WriteTextFilePosix|FileioPosix)\.|^model_host_machine$'
