#!/bin/sh
# Builds the sample game against topten as a game developer does and plays
# it through entries with the topten beside it (play-sample.sh):
#   cmake       find_package(topten) on the kit in KIT, given as CMAKE_PREFIX_PATH
#   make        a Makefile using pkg-config on the kit in KIT (PKG_CONFIG_PATH)
#   subproject  add_subdirectory of a clean copy of the topten sources in KIT
# The game must find topten's library and topten beside itself, nowhere else.
#   build-game.sh ROUTE KIT WORK
set -eu
route=$1
kit=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

sample=$here/../../examples/game.c

unset CMAKE_PREFIX_PATH PKG_CONFIG_PATH LD_LIBRARY_PATH
rm -rf "$work"
mkdir -p "$work"
cp "$sample" "$work/game.c"
fail() {
  echo "build-game.sh $route: $*" >&2
  exit 1
}

# The tracked files of the checkout (the whole tree but build/ where there is
# no git), as a game vendors them.
clean_copy() { # SOURCE DESTINATION
  mkdir -p "$2"
  if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$1" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$2"
  else
    (cd "$1" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$2"
  fi
}

case "$route" in
  cmake)
    cp "$here/game/CMakeLists.txt" "$work/"
    cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$kit" >"$work/configure.log" 2>&1 || fail "$(cat "$work/configure.log")"
    grep -qxF "topten_DIR:PATH=$kit/lib/cmake/topten" "$work/build/CMakeCache.txt" ||
      fail "find_package found another topten: $(grep topten_DIR "$work/build/CMakeCache.txt")"
    games="game game_static"
    folder=$work/build/bin
    ;;
  make)
    cp "$here/game/Makefile" "$work/"
    (cd "$work" && PKG_CONFIG_PATH="$kit/lib/pkgconfig" make) || fail "make failed"
    games="game game_static game_archive"
    folder=$work
    ;;
  subproject)
    cp "$here/game/CMakeLists.txt" "$work/"
    clean_copy "$kit" "$work/topten"
    cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTOPTEN_SOURCE="$work/topten" >"$work/configure.log" 2>&1 ||
      fail "$(cat "$work/configure.log")"
    # Only the program and the library: no tests, fuzzers, benchmarks,
    # example or release archive.
    targets=$(cmake --build "$work/build" --target help)
    for target in topten topten_host topten_host_shared; do
      echo "$targets" | grep -q "^$target:" || fail "no target $target"
    done
    for target in topten_test ranking_test topten_host_test host_example sample_game package \
      linux_readme gtest ranking_bench merge_fuzz_replay stand_in_sleeps; do
      echo "$targets" | grep -q "^$target:" && fail "the game's build has topten's $target"
    done
    ctest --test-dir "$work/build" -N | grep -q "^Total Tests: 0$" ||
      fail "the game's build has topten's tests"
    games="game game_static"
    folder=$work/build/bin
    ;;
  *) fail "unknown route" ;;
esac
if [ "$route" != make ]; then
  cmake --build "$work/build" >"$work/build.log" 2>&1 || fail "$(cat "$work/build.log")"
fi

for game in $games; do
  needs=$(readelf -d "$folder/$game")
  if [ "$game" = game ]; then
    # Linked by the SONAME, found beside the game through $ORIGIN alone.
    echo "$needs" | grep -q 'NEEDED.*\[libtopten_host\.so\.1\]' || fail "$game: $needs"
    echo "$needs" | grep -q 'R.*PATH.*\[\$ORIGIN\]' || fail "$game has no \$ORIGIN: $needs"
    [ -f "$folder/libtopten_host.so.1" ] && [ ! -L "$folder/libtopten_host.so.1" ] ||
      fail "no copy of libtopten_host.so.1 beside the game"
    ldd "$folder/$game" | grep -qF "libtopten_host.so.1 => $folder/libtopten_host.so.1 " ||
      fail "$game loads another library: $(ldd "$folder/$game")"
  else
    # The library built in needs nothing but the C library: no C++ runtime,
    # no libpthread or libm of its own.
    libraries=$(echo "$needs" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for library in $libraries; do
      case "$library" in
        libc.so.6 | ld-linux-*.so.*) ;;
        *) fail "$game needs $library: $needs" ;;
      esac
    done
  fi
  [ -x "$folder/topten" ] || fail "no topten beside the game"
  "$here/play-sample.sh" "$folder/$game" "$work/data" || fail "$game does not play"
done
echo "the sample game built by $route ($games) entered results with the topten beside it"
