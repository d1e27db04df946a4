#!/bin/sh
# Checks a built Windows program's or DLL's headers and resources:
#   check-pe.sh OBJDUMP PROGRAM FORMAT VERSION EPOCH FOLDER...
# FORMAT is the expected object format (pei-i386 or pei-x86-64). A program
# must be a GUI-subsystem program; a DLL (a name ending in .dll) must export
# exactly the names in $PE_EXPORTS (space-separated, sorted). Either's only
# imports are KERNEL32.dll and
# msvcrt.dll, carry a version resource for VERSION, and have no manifest. For
# a rebuild to match it bit for bit, its time stamp must be EPOCH (the build's
# SOURCE_DATE_EPOCH) and no FOLDER (the source and build folders) may appear
# in it, in single-byte or UTF-16 text.
set -u
objdump=$1
program=$2
format=$3
version=$4
epoch=$5
shift 5
headers=$("$objdump" -p "$program") || { echo "cannot read $program"; exit 1; }
status=0
echo "$headers" | grep -q "file format $format\$" || { echo "not $format"; status=1; }
case "$program" in
  *.dll)
    # The export name table: "[ordinal] name" lines after its heading.
    exports=$(echo "$headers" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | sort | tr '\n' ' ')
    [ "$exports" = "${PE_EXPORTS:-} " ] || { echo "exports: $exports"; echo "expected: ${PE_EXPORTS:-}"; status=1; }
    ;;
  *)
    echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002' || { echo "not a GUI-subsystem program"; status=1; }
    ;;
esac
imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "imports: $imports"; status=1; }
# Resource types, from the top level of the resource directory: 16 is a
# version resource, 24 a manifest.
types=$(echo "$headers" | sed -n 's/^[0-9a-f]*   Entry: ID: 0x0000\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')
[ "$types" = "10 " ] || { echo "resource types (hex): $types; want only a version resource (10)"; status=1; }
strings=$(strings -el "$program")
for field in FileVersion ProductVersion; do
  echo "$strings" | grep -A1 -x "$field" | tail -n 1 | grep -qx "$version" ||
    { echo "$field is not $version"; status=1; }
done
# The COFF header's TimeDateStamp: 8 bytes into the header that the
# little-endian offset at 0x3c points to.
read32() {
  od -An -tu1 -j "$2" -N4 "$1" | awk '{ print $1 + 256 * $2 + 65536 * $3 + 16777216 * $4 }'
}
stamp=$(read32 "$program" $(($(read32 "$program" 60) + 8)))
[ "$stamp" = "$epoch" ] || { echo "time stamp $stamp, not SOURCE_DATE_EPOCH $epoch"; status=1; }
for folder in "$@"; do
  if grep -qaF -- "$folder" "$program" || echo "$strings" | grep -qF -- "$folder"; then
    echo "the build path $folder appears in $program"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
size=$(wc -c <"$program")
echo "$program: $format, GUI subsystem, imports: $imports, version $version, no manifest, time stamp $stamp, no build path, $size bytes"
