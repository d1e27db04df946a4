#!/bin/sh
# The Visual C++ route through the release archive, for one width: builds
# host/topten_host_import_test.c for the Visual C++ ABI with clang and links it
# with lld-link against the archive's topten_host.lib, with no C runtime and
# only a kernel32 import library made here for ExitProcess (Debian has no
# Visual C++ headers or libraries, and the program needs none). Checks that
# the program imports exactly the DLL's plain names (on 32-bit, the library
# must turn the __stdcall names the compiler refers to, _topten_enter@20,
# into the undecorated exports), then runs it under Wine beside the
# archive's DLL and topten.exe of that width, in a folder whose name holds a
# space, and checks the ranking it left.
#   check-msvc-import.sh BUILD_DIR ARCHIVE_NAME x86|x64 SOURCE RUNNER...
set -eu
build=$1
name=$2
width=$3
source=$4
shift 4
case "$width" in
  x86) target=i686-pc-windows-msvc machine=x86 dlltool_machine=i386 exit_process=ExitProcess@4
       program=topten.exe ;;
  x64) target=x86_64-pc-windows-msvc machine=x64 dlltool_machine=i386:x86-64
       exit_process=ExitProcess program=x64/topten.exe ;;
  *) echo "check-msvc-import.sh: width x86 or x64, not '$width'" >&2; exit 2 ;;
esac
(cd "$build" && cmake --build . --target package >/dev/null)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$build/$name.zip")
top=$scratch/$name
work=$scratch/work
game="$scratch/msvc route $width"
mkdir -p "$work" "$game"

printf 'LIBRARY kernel32.dll\nEXPORTS\n    %s\n' "$exit_process" >"$work/kernel32.def"
(cd "$work" && llvm-dlltool -m "$dlltool_machine" -k -d kernel32.def -D kernel32.dll -l kernel32.lib)
# Freestanding: clang's own stddef.h and stdint.h, no system headers.
clang --target="$target" -ffreestanding -nostdlibinc -fno-builtin -fno-stack-protector -O1 \
  -Wall -Wextra -Werror -DTOPTEN_USING_DLL -I"$top/src/host" -c "$source" -o "$work/game.obj"
lld-link /nologo /nodefaultlib /entry:start /subsystem:console /machine:$machine \
  "/out:$game/game.exe" "$work/game.obj" "$top/$width/topten_host.lib" "$work/kernel32.lib"

# What the loader will look up in topten_host.dll, by name.
imports=$(llvm-readobj --coff-imports "$game/game.exe" |
  awk '/Name: /{ dll = $2 } /Symbol: / && dll == "topten_host.dll" { print $2 }' | sort | tr '\n' ' ')
# The export list's first column, in the order sort gives.
expected=$(awk '/^ /{ print $1 }' "$top/$width/topten_host.def" | sort | tr '\n' ' ')
if [ "$imports" != "$expected" ]; then
  echo "game.exe imports from topten_host.dll: $imports"
  echo "expected:                               $expected"
  exit 1
fi

cp "$top/$width/topten_host.dll" "$top/$program" "$game/"
status=0
"$@" "$game/game.exe" || status=$?
if [ "$status" -ne 0 ]; then
  echo "game.exe ($width, Visual C++ ABI) failed check $status (see $(basename "$source"))"
  exit 1
fi
# The ranking's own lines, as topten wrote them, hold both results.
for line in Hanako-78400 Taro-500; do
  grep -aq -- "$line" "$game/import-ranking.txt" || { echo "import-ranking.txt lacks $line"; exit 1; }
done
echo "a $width program for the Visual C++ ABI, linked with the archive's topten_host.lib, imports" \
  "every export by its plain name and entered two results"
