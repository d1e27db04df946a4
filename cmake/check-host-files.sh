#!/bin/sh
# Builds the example game from exactly the files README lists for the host
# library, as a game developer would: the game in C, the library in C++
# without exceptions or run-time type information.
#   check-host-files.sh SOURCE_DIR C_COMPILER CXX_COMPILER PLATFORM OUTPUT_DIR
set -eu
source=$1
cc=$2
cxx=$3
platform=$4
out=$5
mkdir -p "$out"
# Natively the library starts threads through pthreads.
threads=""
[ "$platform" = posix ] && threads=-pthread
cd "$source"
"$cc" -std=c99 -Wall -Wextra -Werror -Ihost -c host/example.c -o "$out/example.o"
"$cxx" -std=c++17 -O2 -fno-exceptions -fno-rtti -Wall -Wextra -Werror -I. -Ihost \
  "$out/example.o" host/topten_host.cpp host/topten_host_extras.cpp \
  "host/host_platform-$platform.cpp" host/topten_host_names.cpp "host/shift_jis-$platform.cpp" \
  host/failure_message.cpp host/topten_host_ranking_path.cpp \
  "fileio/fileio-$platform.cpp" ranking/fields.cpp ranking/merge.cpp ranking/format.cpp ranking/request_record.cpp \
  -o "$out/example-game" $threads
echo "the example game builds from the listed files alone"
