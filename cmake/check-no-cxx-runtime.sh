#!/bin/sh
# Fails when a host library file (the static archive, the shared library or
# the DLL) names anything of the C++ runtime: operator new or delete, the
# exception and RTTI support (__cxa_*, __gxx_personality_*, typeinfo), or any
# std:: name, whether it is asked for (an undefined symbol, which a C game
# could not link) or carried inside (a linked-in libstdc++). Symbols are read
# with nm; a stripped file keeps the names of a linked-in runtime's type
# information and messages, which are looked for in its bytes; and the
# libraries it loads must not be a C++ runtime's.
#   check-no-cxx-runtime.sh NM OBJDUMP FILE...
set -eu
nm=$1
objdump=$2
shift 2
# Itanium names: _Znw/_Zna new, _Zdl/_Zda delete, _ZSt/_ZNSt/_ZNKSt std::,
# _ZTI/_ZTS/_ZTV type information and tables, _ZGV guard variables
# (__cxa_guard_*). __cxa_finalize is glibc's, called by every shared object's
# start-up code.
symbols='_Znw|_Zna|_Zdl|_Zda|_ZSt|_ZNSt|_ZNKSt|_ZTI|_ZTS|_ZTV|__cxa_|__gxx_personality|_Unwind_Resume|std::'
runtime_libraries='libstdc\+\+|libc\+\+|libgcc_s|libsupc\+\+'
status=0
for file in "$@"; do
  case "$file" in
    *.so | *.so.*) listing=$("$nm" -D "$file" 2>&1 || true) ;;
    *) listing=$("$nm" "$file" 2>&1 || true) ;;
  esac
  found=$(echo "$listing" | grep -E "$symbols" | grep -v '__cxa_finalize' || true)
  if [ -n "$found" ]; then
    echo "$file names the C++ runtime:"
    echo "$found"
    status=1
  fi
  # What a linked-in libstdc++ leaves even stripped: its type names
  # (St9exception, St9bad_alloc) and its messages (std::bad_alloc).
  carried=$(LC_ALL=C grep -a -o -E 'St9exception|St9bad_alloc|std::[a-z_]+|__gxx_personality_[a-z0-9]+' \
    "$file" | sort -u || true)
  if [ -n "$carried" ]; then
    echo "$file carries the C++ runtime: $carried"
    status=1
  fi
  case "$file" in
    *.a) ;;
    *)
      loads=$("$objdump" -p "$file" | sed -n 's/.*\(NEEDED\|DLL Name:\) *//p')
      if echo "$loads" | grep -E "$runtime_libraries"; then
        echo "$file loads a C++ runtime library"
        status=1
      fi
      ;;
  esac
  [ "$status" -ne 0 ] || echo "$file: nothing of the C++ runtime ($(echo "$listing" | wc -l) symbol lines read)"
done
exit "$status"
