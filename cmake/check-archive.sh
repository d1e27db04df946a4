#!/bin/sh
# Makes the release archive and checks it: exactly the expected files, in
# name order, every one dated SOURCE_DATE_EPOCH; SHA256SUMS covering every
# other file and matching it; the archive's own README; the topten.exe at
# its top and the x86 library are the very ones this build's tests ran, the
# x64 ones those of its 64-bit half, each of its width; and the files for
# other languages are the ones the tests compile and run.
#   check-archive.sh BUILD_DIR ARCHIVE_NAME RELEASE_README EPOCH PYTHON SOURCE_DIR RELEASE_PROTOCOL
set -eu
build=$1
name=$2
readme=$3
epoch=$4
python=$5
source=$6
protocol=$7
version=${name#topten-}
version=${version%-windows}
cd "$build"
cmake --build . --target package >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# Names in stored order, each with its time stamps as seconds (UTC): the
# two-second DOS one and the exact one of the extended time field.
entries=$("$python" - "$build/$name.zip" <<'EOF'
import calendar, struct, sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    exact = "none"
    extra = info.extra
    while len(extra) >= 4:
        kind, size = struct.unpack("<HH", extra[:4])
        if kind == 0x5455 and size >= 5 and extra[4] & 1:
            exact = struct.unpack("<I", extra[5:9])[0]
        extra = extra[4 + size:]
    print(info.filename, calendar.timegm(info.date_time + (0, 0, 0)), exact)
EOF
)
version=${name#topten-}
version=${version%-windows}
expected="LICENSE PROTOCOL.md README.md REFERENCE.md SHA256SUMS bindings/Topten.$version.nupkg bindings/Topten.cs \
bindings/Topten.dll bindings/Topten.pas bindings/Topten.xml \
bindings/topten_host.py cmake/topten-config-version.cmake cmake/topten-config.cmake \
examples/game.c examples/game.cs examples/game.pas python/README.md python/topten-$version-py3-none-win32.whl \
python/topten-$version-py3-none-win_amd64.whl src/fileio/fileio-win32.cpp \
src/fileio/fileio.h src/host/failure_message.cpp src/host/host_platform-win32.cpp src/host/host_platform.h \
src/host/name_tables.h \
src/host/shift_jis-win32.cpp src/host/shift_jis.h \
src/host/topten_host.cpp src/host/topten_host.h src/host/topten_host_extras.cpp \
src/host/topten_host_internal.h src/host/topten_host_names.cpp \
src/host/topten_host_ranking_path.cpp src/ranking/fields.cpp src/ranking/format.cpp src/ranking/merge.cpp \
src/ranking/ranking.h src/ranking/request_record.cpp topten.exe \
x64/libtopten_host.a x64/libtopten_host.dll.a x64/topten.exe x64/topten_host.def x64/topten_host.dll \
x64/topten_host.lib \
x86/libtopten_host.a x86/libtopten_host.dll.a x86/topten_host.def x86/topten_host.dll \
x86/topten_host.lib"
listing=$(echo "$entries" | sed "s|^$name/||; s| .*||" | tr '\n' ' ')
if [ "$listing" != "$expected " ]; then
  echo "archive holds, in this order: $listing"
  echo "expected:                     $expected "
  status=1
fi
dated=" $((epoch - epoch % 2)) $epoch"
if echo "$entries" | grep -qv -- "$dated\$"; then
  echo "entries not dated SOURCE_DATE_EPOCH $epoch (name, DOS time, exact time):"
  echo "$entries" | grep -v -- "$dated\$"
  status=1
fi

(cd "$scratch" && cmake -E tar xf "$build/$name.zip")
top=$scratch/$name
sums=$(sed 's/^[0-9a-f]\{64\}  //' "$top/SHA256SUMS" | tr '\n' ' ')
others=$(echo "$listing" | sed 's/SHA256SUMS //')
[ "$sums" = "$others" ] || { echo "SHA256SUMS names: $sums; other files: $others"; status=1; }
(cd "$top" && sha256sum --check --strict --quiet SHA256SUMS) || { echo "SHA256SUMS does not match"; status=1; }

cmp "$top/README.md" "$readme" || { echo "README.md is not $readme"; status=1; }
cmp "$top/PROTOCOL.md" "$protocol" || { echo "PROTOCOL.md is not $protocol"; status=1; }
cmp "$top/REFERENCE.md" "$build/REFERENCE-windows.md" || { echo "REFERENCE.md is not the build's"; status=1; }
grep -n -e '<!--' -e '@TOPTEN_' "$top/README.md" "$top/REFERENCE.md" "$top/PROTOCOL.md" &&
  { echo "a document holds the template's markup"; status=1; }
for pair in topten.exe=topten.exe x86/topten_host.dll=topten_host.dll \
  x86/topten_host.lib=topten_host.lib x86/libtopten_host.dll.a=libtopten_host.dll.a \
  x86/libtopten_host.a=libtopten_host.a x64/libtopten_host.a=x64/libtopten_host.a \
  cmake/topten-config.cmake=$source/cmake/kit/windows/topten-config.cmake \
  x64/topten.exe=x64/topten.exe x64/topten_host.dll=x64/topten_host.dll \
  x64/topten_host.lib=x64/topten_host.lib bindings/Topten.cs=$source/bindings/csharp/Topten.cs \
  bindings/Topten.pas=$source/bindings/delphi/Topten.pas \
  bindings/topten_host.py=$source/bindings/python/topten_host.py \
  examples/game.c=$source/examples/game.c python/README.md=$source/bindings/python/README.md \
  examples/game.cs=$source/examples/game.cs examples/game.pas=$source/examples/game.pas \
  bindings/Topten.dll=csharp/Topten.dll bindings/Topten.xml=csharp/Topten.xml \
  bindings/Topten.$version.nupkg=csharp/Topten.$version.nupkg; do
  cmp "$top/${pair%%=*}" "${pair#*=}" || status=1
done
# Each width's programs are of that width (the PE header's machine field).
machine='import struct, sys
data = open(sys.argv[1], "rb").read()
offset = struct.unpack("<I", data[0x3C:0x40])[0]
print({0x14C: "i386", 0x8664: "x86-64"}.get(struct.unpack("<H", data[offset + 4:offset + 6])[0]))'
for file in topten.exe x86/topten_host.dll x64/topten.exe x64/topten_host.dll; do
  case "$file" in x64/*) want=x86-64 ;; *) want=i386 ;; esac
  seen=$("$python" -c "$machine" "$top/$file")
  [ "$seen" = "$want" ] || { echo "$file is for $seen, not $want"; status=1; }
done
# The package's Windows files are the archive's own: both Windows folders
# hold the 32-bit topten.exe.
for pair in runtimes/win-x86/native/topten_host.dll=x86/topten_host.dll \
  runtimes/win-x86/native/topten.exe=topten.exe \
  runtimes/win-x64/native/topten_host.dll=x64/topten_host.dll \
  runtimes/win-x64/native/topten.exe=topten.exe; do
  "$python" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$top/bindings/Topten.$version.nupkg" "${pair%%=*}" >"$scratch/from-package"
  cmp -s "$scratch/from-package" "$top/${pair#*=}" ||
    { echo "the package's ${pair%%=*} is not the archive's ${pair#*=}"; status=1; }
done
[ "$status" -eq 0 ] || exit 1
echo "$name.zip: the 32-bit topten.exe (the tested one), the host library of each width, the" \
  "sources, the sample game, the files for other languages, README, REFERENCE, PROTOCOL, LICENSE and a matching SHA256SUMS, in name" \
  "order, dated $epoch"
