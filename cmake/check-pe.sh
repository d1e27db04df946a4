#!/bin/sh
# Checks a built Windows program's headers: check-pe.sh OBJDUMP PROGRAM FORMAT
# FORMAT is the expected object format (pei-i386 or pei-x86-64). The program
# must be a GUI-subsystem program whose only imports are KERNEL32.dll and
# msvcrt.dll.
set -u
objdump=$1
program=$2
format=$3
headers=$("$objdump" -p "$program") || { echo "cannot read $program"; exit 1; }
status=0
echo "$headers" | grep -q "file format $format\$" || { echo "not $format"; status=1; }
echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002' || { echo "not a GUI-subsystem program"; status=1; }
imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "imports: $imports"; status=1; }
size=$(wc -c <"$program")
echo "$program: $format, GUI subsystem, imports: $imports, $size bytes"
exit $status
