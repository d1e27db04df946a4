#!/bin/sh
# Builds Free Pascal's compiler for 32-bit x86 (ppcross386, a program of this
# machine) from Debian's fpc-source package into the build tree, for the
# Delphi sample's 32-bit Windows build; Debian ships only the x86-64 one.
#   build-fpc-i386-cross.sh FPC COMPILER_SOURCE_DIR OUTPUT_DIR
# COMPILER_SOURCE_DIR is the package's compiler/
# (/usr/share/fpcsrc/<version>/compiler). The package leaves out the
# compiler's message texts, which its msg2inc makes from the installed
# compiler's own English messages. The compiler is made in a scratch folder
# and moved into place at the end.
set -eu
fpc=$1
source=$2
out=$3
version=$("$fpc" -iV)
messages=""
for candidate in "$source/msg/errore.msg" /usr/lib/*/fpc/"$version"/msg/errore.msg \
  /usr/lib/fpc/"$version"/msg/errore.msg; do
  [ -f "$candidate" ] && { messages=$candidate; break; }
done
[ -n "$messages" ] || { echo "build-fpc-i386-cross.sh: no errore.msg for Free Pascal $version" >&2; exit 1; }
rm -rf "$out.new"
mkdir -p "$out.new/units" "$out.new/msg"
log=$out.log
: >"$log"
run() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }; }
run "$fpc" -v0 -FE"$out.new/msg" "$source/utils/msg2inc.pp"
(cd "$out.new/msg" && run ./msg2inc "$messages" msg msg)
(cd "$source" && run "$fpc" -Ur -Xs -O2 -v0 -di386 -Fi"$out.new/msg" -Fui386 -Fusystems -Fux86 \
  -Fii386 -Fix86 -FE"$out.new" -FU"$out.new/units" -oppcross386 pp.pas)
rm -rf "$out.new/units" "$out.new/msg" "$out"
mv "$out.new" "$out"
