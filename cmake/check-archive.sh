#!/bin/sh
# Makes the release archive and checks it: exactly the expected files, and
# the topten.exe in it is the very program the tests ran.
#   check-archive.sh BUILD_DIR ARCHIVE_NAME
set -eu
build=$1
name=$2
cd "$build"
cmake --build . --target package >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$build/$name.zip")
listing=$(cd "$scratch" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE ./$name/README.md ./$name/host/example.c ./$name/host/topten_host-win32.c \
./$name/host/topten_host.c ./$name/host/topten_host.h ./$name/host/topten_host_platform.h \
./$name/topten.exe "
if [ "$listing" != "$expected" ]; then
  echo "archive holds: $listing"
  echo "expected:      $expected"
  exit 1
fi
cmp "$scratch/$name/topten.exe" "$build/topten.exe"
echo "$name.zip: topten.exe (the tested one), the host library, README and LICENSE"
