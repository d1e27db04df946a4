#!/bin/sh
# Links the sample game with the C compiler against the host library's static
# archive, naming no other library, as a C developer does (`gcc game.c
# -l:libtopten_host.a`; on Windows with and without -static), into OUT_DIR,
# and checks that each game loads nothing but the C library: natively
# libc.so.6 and the dynamic loader, on Windows KERNEL32.dll and msvcrt.dll.
#   check-c-link.sh posix|win32 CC OBJDUMP ARCHIVE HEADER_DIR GAME_C OUT_DIR
set -eu
platform=$1
cc=$2
objdump=$3
archive=$4
headers=$5
source=$6
out=$7
status=0
rm -rf "$out"
mkdir -p "$out"
if [ "$platform" = win32 ]; then
  variants="dynamic static"
else
  variants=dynamic
fi
for variant in $variants; do
  if [ "$platform" = win32 ]; then
    game=$out/game-$variant.exe
    flags=-municode
    [ "$variant" = static ] && flags="$flags -static"
    # shellcheck disable=SC2086 # the flags are words
    "$cc" -O2 $flags -I"$headers" "$source" -L"$(dirname "$archive")" \
      -l:"$(basename "$archive")" -o "$game"
    loads=$("$objdump" -p "$game" | sed -n 's/.*DLL Name: *//p')
    allowed='KERNEL32.dll|msvcrt.dll'
  else
    game=$out/game-$variant
    "$cc" -O2 -I"$headers" "$source" -L"$(dirname "$archive")" -l:"$(basename "$archive")" \
      -o "$game"
    loads=$("$objdump" -p "$game" | sed -n 's/.*NEEDED *//p')
    allowed='libc\.so\.6|ld-linux-[a-z0-9_-]+\.so\.[0-9]+'
  fi
  others=$(echo "$loads" | grep -v -x -E "$allowed" || true)
  if [ -n "$others" ]; then
    echo "$game ($variant) loads $others"
    status=1
  else
    echo "$game ($variant): loads only" $loads
  fi
done
exit "$status"
