#!/bin/sh
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Usage: install-deps.sh [native] [windows] [vm] [fuzz] [coverage] [bench] [load]
set -eu

want=""
[ $# -gt 0 ] || set -- native
for part in "$@"; do
  case "$part" in
    native)
      # pytest and Hypothesis run the Python binding's tests and the
      # model-based tests (bindings/python, testing/model).
      want="$want cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev python3 python3-pytest python3-hypothesis"
      # Mono's C# compiler and Free Pascal compile the archive README's C#
      # and Delphi declarations, which the tests run against the native
      # libtopten_host.so (bindings/csharp, bindings/delphi).
      want="$want mono-mcs mono-runtime fp-compiler fp-units-rtl"
      # A game built from the installed kit and the Linux release archive:
      # by make with pkg-config, and checked with binutils' readelf and nm.
      want="$want make pkgconf binutils"
      # strace kills an entry at each of its system calls in the crash tests
      # (fileio/write_paths_crash_test.py).
      want="$want strace"
      ;;
    windows)
      # 32-bit Wine is installed even where this kernel cannot run it: the
      # test VM runs it from this machine's own files.
      # Python writes the release archive (cmake/make-zip.py).
      want="$want g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 wine32:i386 locales python3"
      # LLVM's dlltool makes the Visual C++ import libraries; clang and
      # lld-link build the test program for the Visual C++ ABI against them.
      want="$want llvm clang lld"
      ;;
    # The test VM (scripts/vm/): QEMU, and what makes its initramfs.
    vm) want="$want qemu-system-x86 busybox-static cpio kmod" ;;
    fuzz) want="$want clang libclang-rt-dev" ;;
    coverage) want="$want gcovr" ;;
    # Instruction counts of whole runs (bench/run-bench.sh).
    bench) want="$want valgrind" ;;
    # CPU hogs for a run of the tests on a busy machine (test-on-two-cores.sh).
    load) want="$want stress-ng" ;;
    *) echo "install-deps.sh: unknown part '$part'" >&2; exit 2 ;;
  esac
done

missing=""
for package in $want; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done

# Wine takes the Windows code page from the host locale: the Japanese one
# (code page 932) must exist for the double-byte path tests.
make_japanese_locale() {
  case " $want " in *" locales "*) ;; *) return 0 ;; esac
  locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' && return 0
  $as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
if [ -z "$missing" ]; then
  make_japanese_locale
  exit 0
fi

case "$missing" in
  *:i386*) $as_root dpkg --add-architecture i386 ;;
esac
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
make_japanese_locale
