#!/bin/sh
# Makes the Linux release archive and checks it, then leaves it unpacked in
# UNPACK_DIR for the tests that build a game from it: exactly the expected
# entries, in name order, dated SOURCE_DATE_EPOCH, owned by 0, with fixed
# modes, gzip storing no name or time; SHA256SUMS covering every other file
# and matching it; the program and the library are the tested ones,
# stripped, needing only the C library, the library named by its SONAME and
# exporting exactly the calls of topten_host.h; the README at the top the
# one in share/doc/topten/, for Linux, its table of what each file needs
# true of the files; PROTOCOL.md the build's, for Linux; the sample games and
# the ready files for C# and Delphi those of the sources.
# EPOCH_FILE holds the SOURCE_DATE_EPOCH of the build's last configure step.
#   check-linux-archive.sh BUILD_DIR ARCHIVE_NAME VERSION CONFIG EPOCH_FILE PYTHON STRIP UNPACK_DIR
set -eu
build=$1
name=$2
version=$3
config=$4
epoch_file=$5
python=$6
strip=$7
unpack=$8
major=${version%%.*}
source=$(cd "$(dirname "$0")/.." && pwd)
cd "$build"
cmake --build . --target package >/dev/null
epoch=$(cat "$epoch_file")
archive=$build/$name.tar.gz
status=0
problem() {
  echo "$*"
  status=1
}

# type mode owner time name [-> target], in stored order.
entries=$("$python" - "$archive" <<'PY'
import sys, tarfile
with tarfile.open(sys.argv[1], "r:gz") as archive:
    for entry in archive.getmembers():
        kind = "d" if entry.isdir() else "l" if entry.issym() else "f" if entry.isfile() else "?"
        target = " -> " + entry.linkname if entry.issym() else ""
        owner = f"{entry.uid}:{entry.gid}:{entry.uname}:{entry.gname}"
        print(f"{kind} {entry.mode:04o} {owner} {entry.mtime} {entry.name}{target}")
PY
)
so=libtopten_host.so
# The wheel's platform tag is measured from the binaries (python-wheel.cmake).
wheel=$(cd "$build"/wheel-* && echo topten-"$version"-py3-none-*.whl)
# The NuGet package comes with the x86-64 archive, whose Linux files it holds.
package=""
package_line=""
case "$name" in
  *-x86_64)
    package=Topten.$version.nupkg
    package_line="f 0644 share/topten/csharp/$package
"
    ;;
esac
expected="d 0755 .
f 0644 README.md
f 0644 REFERENCE.md
f 0644 SHA256SUMS
d 0755 bin
f 0755 bin/topten
d 0755 include
f 0644 include/topten_host.h
d 0755 lib
d 0755 lib/cmake
d 0755 lib/cmake/topten
f 0644 lib/cmake/topten/topten-config-version.cmake
f 0644 lib/cmake/topten/topten-config.cmake
f 0644 lib/cmake/topten/topten-targets-$config.cmake
f 0644 lib/cmake/topten/topten-targets.cmake
f 0644 lib/libtopten_host.a
l 0755 lib/$so -> $so.$major
l 0755 lib/$so.$major -> $so.$version
f 0644 lib/$so.$version
d 0755 lib/pkgconfig
f 0644 lib/pkgconfig/topten_host.pc
f 0644 lib/pkgconfig/topten_host_static.pc
d 0755 share
d 0755 share/doc
d 0755 share/doc/topten
f 0644 share/doc/topten/LICENSE
f 0644 share/doc/topten/PROTOCOL.md
f 0644 share/doc/topten/README.md
f 0644 share/doc/topten/REFERENCE.md
d 0755 share/doc/topten/examples
f 0644 share/doc/topten/examples/game.c
f 0644 share/doc/topten/examples/game.cs
f 0644 share/doc/topten/examples/game.pas
d 0755 share/topten
d 0755 share/topten/csharp
${package_line}f 0644 share/topten/csharp/Topten.cs
f 0644 share/topten/csharp/Topten.dll
f 0644 share/topten/csharp/Topten.xml
d 0755 share/topten/delphi
f 0644 share/topten/delphi/Topten.pas
d 0755 share/topten/python
f 0644 share/topten/python/README.md
f 0644 share/topten/python/$wheel
f 0644 share/topten/python/topten_host.py"
listing=$(echo "$entries" | sed -E "s|^(. [0-7]+) [^ ]+ [^ ]+ $name/?|\1 |; s|^(. [0-7]+) \$|\1 .|")
[ "$listing" = "$expected" ] || problem "archive holds, in this order:
$listing
expected:
$expected"
echo "$entries" | grep -v " 0:0:: $epoch $name" &&
  problem "entries above not owned by 0 (no names) or not dated SOURCE_DATE_EPOCH $epoch"
# gzip's flags (no file name) and its time field (none) are bytes 3 to 7.
[ "$(od -An -tx1 -j3 -N5 "$archive" | tr -d ' \n')" = 0000000000 ] ||
  problem "gzip header holds a name or a time"

rm -rf "$unpack"
mkdir -p "$unpack"
tar -xzf "$archive" -C "$unpack"
top=$unpack/$name
sums=$(sed 's/^[0-9a-f]\{64\}  //' "$top/SHA256SUMS")
files=$(echo "$listing" | sed -n 's/^f [0-7]* //p' | grep -vx SHA256SUMS)
[ "$sums" = "$files" ] || problem "SHA256SUMS names: $sums; other files: $files"
(cd "$top" && sha256sum --check --strict --quiet SHA256SUMS) || problem "SHA256SUMS does not match"

# The binaries the tests ran, stripped as install --strip does.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$strip" -o "$scratch/topten" "$build/topten"
"$strip" -o "$scratch/$so" "$build/$so.$version"
cmp "$scratch/topten" "$top/bin/topten" || problem "bin/topten is not the tested program, stripped"
cmp "$scratch/$so" "$top/lib/$so.$version" || problem "lib/$so.$version is not the tested library"

for binary in bin/topten lib/$so.$version; do
  sections=$(readelf -SW "$top/$binary")
  echo "$sections" | grep -E '\.symtab|\.debug' && problem "$binary is not stripped"
  needed=$(readelf -dW "$top/$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  # The C library: libc.so.6, its libm and its dynamic loader, and nothing
  # else.
  for library in $needed; do
    case "$library" in
      libc.so.6 | libm.so.6 | ld-linux-*.so.*) ;;
      *) problem "$binary needs $library" ;;
    esac
  done
  case " $needed" in *" libc.so.6 "*) ;; *) problem "$binary needs $needed, not libc.so.6" ;; esac
  glibc=$(objdump -T "$top/$binary" | grep -o 'GLIBC_[0-9.]*' | sort -u -V | tail -1)
  echo "$binary needs $needed(symbols up to $glibc)"
  # REFERENCE's row for the file: | `FILE` | `LIB`, `LIB` | GLIBC VERSION |
  row=$(grep -F "| \`$binary\` |" "$top/REFERENCE.md") || problem "REFERENCE has no row for $binary"
  said_needed=$(echo "$row" | cut -d'|' -f3 | tr -d '`,' | tr -s ' ' '\n' | grep . | sort)
  said_glibc=GLIBC_$(echo "$row" | cut -d'|' -f4 | tr -d ' ')
  [ "$said_needed" = "$(echo $needed | tr ' ' '\n' | sort)" ] ||
    problem "REFERENCE says $binary needs $said_needed; it needs $needed"
  [ "$said_glibc" = "$glibc" ] || problem "REFERENCE says $binary needs $said_glibc; it needs $glibc"
done
cmp "$top/README.md" "$top/share/doc/topten/README.md" ||
  problem "the README at the top is not share/doc/topten/README.md"
cmp "$top/REFERENCE.md" "$top/share/doc/topten/REFERENCE.md" ||
  problem "the REFERENCE at the top is not share/doc/topten/REFERENCE.md"
grep -n -e '<!--' -e '@TOPTEN_' "$top/README.md" "$top/REFERENCE.md" &&
  problem "a document holds the template's markup"
grep -q '^# topten '"$version"' for Linux$' "$top/README.md" || problem "README is not for Linux $version"
cmp "$top/share/doc/topten/examples/game.c" "$source/examples/game.c" ||
  problem "share/doc/topten/examples/game.c is not examples/game.c"
cmp "$top/share/topten/python/README.md" "$source/bindings/python/README.md" ||
  problem "share/topten/python/README.md is not the Python package's"
cmp "$top/share/doc/topten/examples/game.cs" "$source/examples/game.cs" ||
  problem "share/doc/topten/examples/game.cs is not examples/game.cs"
cmp "$top/share/doc/topten/examples/game.pas" "$source/examples/game.pas" ||
  problem "share/doc/topten/examples/game.pas is not examples/game.pas"
cmp "$top/share/topten/csharp/Topten.cs" "$source/bindings/csharp/Topten.cs" ||
  problem "share/topten/csharp/Topten.cs is not bindings/csharp/Topten.cs"
cmp "$top/share/topten/delphi/Topten.pas" "$source/bindings/delphi/Topten.pas" ||
  problem "share/topten/delphi/Topten.pas is not bindings/delphi/Topten.pas"
cmp "$top/share/doc/topten/PROTOCOL.md" "$build/PROTOCOL-linux.md" ||
  problem "share/doc/topten/PROTOCOL.md is not the build's PROTOCOL for Linux"
grep -n -e '<!--' -e '@TOPTEN_' "$top/share/doc/topten/PROTOCOL.md" &&
  problem "PROTOCOL.md holds the template's markup"
for file in Topten.dll Topten.xml $package; do
  cmp "$top/share/topten/csharp/$file" "$build/csharp/$file" ||
    problem "share/topten/csharp/$file is not the build's, which the tests ran"
done
readelf -SW "$top/lib/libtopten_host.a" | grep '\.debug' && problem "libtopten_host.a has debug sections"
soname=$(readelf -dW "$top/lib/$so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "$so.$major" ] || problem "SONAME is '$soname', not $so.$major"
exported=$(nm -D --defined-only "$top/lib/$so.$version" | awk '{ print $3 }' | sort)
declared=$(sed -n 's/^TOPTEN_API .*TOPTEN_CALL \([a-z0-9_]*\)(.*/\1/p' "$top/include/topten_host.h" | sort)
[ "$exported" = "$declared" ] || problem "exported: $exported
declared in topten_host.h: $declared"

# The package's Linux files are the archive's own.
[ -z "$package" ] || for pair in runtimes/linux-x64/native/libtopten_host.so=lib/$so.$version \
  runtimes/linux-x64/native/topten=bin/topten; do
  "$python" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$top/share/topten/csharp/Topten.$version.nupkg" "${pair%%=*}" >"$scratch/from-package"
  cmp -s "$scratch/from-package" "$top/${pair#*=}" ||
    problem "the package's ${pair%%=*} is not the archive's ${pair#*=}"
done

[ "$status" -eq 0 ] || exit 1
echo "$name.tar.gz: the tested program and library, stripped, needing only the C library," \
  "SONAME $so.$major, $(echo "$declared" | wc -l) calls exported; a matching SHA256SUMS;" \
  "in name order, dated $epoch; unpacked in $unpack"
