#!/bin/sh
# Builds Free Pascal's run-time library for 64-bit Windows from Debian's
# fpc-source package into the build tree: the units a program of the Delphi
# sample's kind uses (System, SysUtils, Windows and their kin, as the RTL's
# own buildrtl unit gathers them). The x86-64 compiler targets Windows with
# its internal assembler and linker, so these units are all it lacks.
#   build-fpc-win64-rtl.sh FPC RTL_SOURCE_DIR OUTPUT_DIR
# RTL_SOURCE_DIR is the package's rtl/ (/usr/share/fpcsrc/<version>/rtl).
# The units are made in a scratch folder and moved into place whole, so an
# interrupted build leaves no half of them.
set -eu
fpc=$1
rtl=$2
out=$3
[ -f "$rtl/win64/buildrtl.pp" ] ||
  { echo "build-fpc-win64-rtl.sh: no Win64 RTL sources in $rtl (install fpc-source-$("$fpc" -iV))" >&2; exit 1; }
rm -rf "$out.new"
mkdir -p "$out.new"
log=$out.log
# -n: no fpc.cfg, whose unit paths are the Linux units'.
compile() {
  (cd "$rtl/win64" && "$fpc" -n -Px86_64 -Twin64 -O2 -v0 -FU"$out.new" -Fu"$out.new" \
    -Fi"$rtl/inc" -Fi"$rtl/x86_64" -Fi"$rtl/win" "$@") >>"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
}
: >"$log"
compile -Us -Sg system.pp
compile -I"$rtl/objpas" "$rtl/objpas/objpas.pp"
compile -Fi"$rtl/objpas/sysutils" -Fi"$rtl/objpas/classes" -Fu"$rtl/x86_64" -I"$rtl/win" \
  -I"$rtl/objpas" -I"$rtl/win/wininc" -Fu"$rtl/win/wininc" -Fu"$rtl/win" -I"$rtl/inc" \
  -Fu"$rtl/inc" -Fu"$rtl/objpas" buildrtl.pp
rm -rf "$out"
mv "$out.new" "$out"
