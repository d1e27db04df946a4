#!/bin/sh
# Builds Free Pascal's run-time library for Windows (win64 or win32) from
# Debian's fpc-source package into the build tree: the units a program of the
# Delphi sample's kind uses (System, SysUtils, Windows and their kin, as the
# RTL's own buildrtl unit gathers them). The compiler builds for Windows with
# its internal assembler and linker, so these units are all it lacks.
#   build-fpc-windows-rtl.sh COMPILER win64|win32 RTL_SOURCE_DIR OUTPUT_DIR
# COMPILER: ppcx64 (or fpc) for win64, the i386 cross compiler for win32
# (build-fpc-i386-cross.sh). RTL_SOURCE_DIR is the package's rtl/
# (/usr/share/fpcsrc/<version>/rtl). The units are made in a scratch folder
# and moved into place whole, so an interrupted build leaves no half of them.
set -eu
compiler=$1
target=$2
rtl=$3
out=$4
case "$target" in
  win64) cpu=x86_64 ;;
  win32) cpu=i386 ;;
  *) echo "build-fpc-windows-rtl.sh: unknown target $target" >&2; exit 2 ;;
esac
[ -f "$rtl/$target/buildrtl.pp" ] ||
  { echo "build-fpc-windows-rtl.sh: no $target RTL sources in $rtl (install fpc-source)" >&2; exit 1; }
rm -rf "$out.new"
mkdir -p "$out.new"
log=$out.log
: >"$log"
# -n: no fpc.cfg, whose unit paths are the Linux units'.
compile() {
  (cd "$rtl/$target" && "$compiler" -n -T"$target" -O2 -v0 -FU"$out.new" -Fu"$out.new" \
    -Fi"$rtl/inc" -Fi"$rtl/$cpu" -Fi"$rtl/win" "$@") >>"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
}
# In the order of the RTL's Makefile.fpc: win32's units use heaptrc.
compile -Us -Sg system.pp
[ "$target" = win64 ] || compile "$rtl/inc/heaptrc.pp"
compile -I"$rtl/objpas" "$rtl/objpas/objpas.pp"
compile -Fi"$rtl/objpas/sysutils" -Fi"$rtl/objpas/classes" -Fu"$rtl/$cpu" -I"$rtl/win" \
  -I"$rtl/objpas" -I"$rtl/win/wininc" -Fu"$rtl/win/wininc" -Fu"$rtl/win" -I"$rtl/inc" \
  -Fu"$rtl/inc" -Fu"$rtl/objpas" buildrtl.pp
rm -rf "$out"
mv "$out.new" "$out"
