#!/bin/sh
# Rebuilds the release twice from the current commit and fails unless both
# builds give byte-identical archives and binaries: the windows preset's one
# ZIP archive, its 64-bit half included (build/windows/x64), and the native
# and aarch64 presets' Linux tar.gz.
#
# The two builds differ in everything that must not matter: the folder (and
# the length of its path), the time of the build, the time zone, the umask,
# and where SOURCE_DATE_EPOCH comes from. The first is an export with no git
# (as a source tarball), given SOURCE_DATE_EPOCH as the commit's time; the
# second is a clone that finds the time in git itself. Only what ships is
# built (tests off). Uncommitted changes are not part of either build.
#   scripts/reproducible.sh [PRESET...]    (default: windows native aarch64)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
started=$(date +%s)
[ $# -gt 0 ] || set -- windows native aarch64
commit=$(git rev-parse HEAD)
commit_time=$(git log -1 --format=%ct "$commit")
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: uncommitted changes are not part of this check; it builds $commit"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
first=$scratch/a
second=$scratch/second-build-in-a-folder-with-a-longer-path
mkdir -p "$first"
git archive "$commit" | tar -x -C "$first"
# A shared clone reads this repository's objects and never writes to it.
git clone -q --shared --no-checkout "$root" "$second"
git -C "$second" checkout -q --detach "$commit"

# build FOLDER PRESET: configures and makes the archive; its log stays in
# the scratch folder and is shown only on failure.
build() {
  log=$scratch/$(basename "$1")-$2.log
  if ! (cd "$1" && cmake --preset "$2" -DTOPTEN_TESTS=OFF &&
    cmake --build --preset "$2" -j2 --target package) >"$log" 2>&1; then
    cat "$log"
    echo "reproducible.sh: the $2 build in $1 failed"
    exit 1
  fi
  echo "built $2 in $1 at $(date -u +%H:%M:%S) UTC ($(sed -n 's/^-- \(SOURCE_DATE_EPOCH .*\)/\1/p' "$log" | head -1))"
}

for preset in "$@"; do
  (export SOURCE_DATE_EPOCH="$commit_time" TZ=UTC && umask 022 && build "$first" "$preset")
done
for preset in "$@"; do
  (unset SOURCE_DATE_EPOCH && export TZ=Asia/Tokyo && umask 077 && build "$second" "$preset")
done

# Compares one file of both builds, by its path relative to FOLDER.
differing=0
compared=0
compare() {
  compared=$((compared + 1))
  if cmp -s "$first/$1" "$second/$1"; then
    echo "identical: $1"
  else
    echo "DIFFERS:   $1"
    differing=$((differing + 1))
  fi
}
for preset in "$@"; do
  out=build/$preset
  archives=0
  for archive in "$first/$out"/topten-*.zip "$first/$out"/topten-*.tar.gz; do
    [ -f "$archive" ] || continue
    archives=$((archives + 1))
    packed=$(basename "$archive")
    compare "$out/$packed"
    # Every file inside, and each shipped binary as the build left it, so a
    # difference names its file.
    for side in "$first" "$second"; do
      rm -rf "$side/$out/unpacked"
      mkdir -p "$side/$out/unpacked"
      (cd "$side/$out/unpacked" && cmake -E tar xf "../$packed")
    done
    for file in $( (cd "$first/$out/unpacked" && find . -type f) | sort | sed 's|^\./||'); do
      compare "$out/unpacked/$file"
      # As the build left them: the x86 library in the build folder, the x64
      # files in its 64-bit half's (x64/).
      inside=${file#*/}
      case "$inside" in
        x86/*.dll | x86/*.lib) compare "$out/${inside#x86/}" ;;
        *.exe | *.dll | *.lib) compare "$out/$inside" ;;
      esac
    done
  done
  if [ "$archives" -eq 0 ]; then
    echo "MISSING:   the release archive of $preset"
    differing=$((differing + 1))
  fi
done

echo "compared $compared files of $# presets in $(($(date +%s) - started)) s"
if [ "$differing" -ne 0 ]; then
  echo "reproducible.sh: $differing files differ between the two builds of $commit"
  exit 1
fi
echo "reproducible.sh: both builds of $commit are byte-identical"
