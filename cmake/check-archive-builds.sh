#!/bin/sh
# Builds the example game from the release archive alone, with the archive
# README's two commands: the host library linked in, and through the DLL's
# import library.
#   check-archive-builds.sh BUILD_DIR ARCHIVE_NAME C_COMPILER CXX_COMPILER
set -eu
build=$1
name=$2
cc=$3
cxx=$4
cd "$build"
cmake --build . --target package >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cmake -E tar xf "$build/$name.zip"
cd "$name"
cp src/host/example.c game.c
"$cc" -std=c99 -Isrc/host -c game.c
"$cxx" -std=c++17 -O2 -Isrc -Isrc/host -static game.o src/host/topten_host.cpp \
  src/host/topten_host_extras.cpp src/host/host_platform-win32.cpp src/host/topten_host_names.cpp \
  src/host/shift_jis-win32.cpp src/fileio/fileio-win32.cpp \
  src/ranking/fields.cpp src/ranking/merge.cpp src/ranking/format.cpp -o game.exe
"$cc" -std=c99 -DTOPTEN_USING_DLL -Isrc/host game.c libtopten_host.dll.a -o game-dll.exe
echo "$name.zip alone builds the example game, linked in and through the DLL"
