#!/bin/sh
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Usage: install-deps.sh [native] [windows] [aarch64] [vm] [fuzz] [coverage] [bench] [load]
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
      # Topten.dll is compiled against Mono's reference assemblies; Debian's
      # nuget installs its package in the tests, whose Windows files the
      # MinGW-w64 compilers build.
      want="$want mono-devel nuget g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix"
      # A game built from the installed kit and the Linux release archive:
      # by make with pkg-config, and checked with binutils' readelf and nm.
      want="$want make pkgconf binutils"
      # The Python package's wheel installed offline into fresh venvs (pip,
      # venv), type-checked (mypy) and its pygame sample played headless.
      want="$want python3-pip python3-venv mypy python3-pygame"
      # strace kills an entry at each of its system calls in the crash tests
      # (fileio/write_paths_crash_test.py).
      want="$want strace"
      ;;
    windows)
      # 32-bit Wine is installed even where this kernel cannot run it: the
      # test VM runs it from this machine's own files.
      # Python writes the release archive (cmake/make-zip.py).
      want="$want g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 wine32:i386 locales python3"
      # pip checks that the Windows wheels install for their platforms.
      want="$want python3-pip"
      # LLVM's dlltool makes the Visual C++ import libraries; clang and
      # lld-link build the test program for the Visual C++ ABI against them.
      want="$want llvm clang lld"
      # Topten.dll and its package, in the archive (Mono's mcs).
      want="$want mono-mcs mono-devel"
      # The Delphi sample game built for Windows by Free Pascal, whose Windows
      # run-time libraries and i386 cross compiler the build makes from its
      # sources (pascal-windows.cmake).
      want="$want fp-compiler fpc-source-3.2.2"
      ;;
    # Linux on arm64: the cross compilers and C library, GoogleTest's
    # sources (built for arm64 by the build), and qemu-user, which runs the
    # tests. The cross C library has no character set converters; arm64's
    # own libc6 package gives them (aarch64_gconv below).
    aarch64) want="$want gcc-aarch64-linux-gnu g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user googletest" ;;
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

# The character set converters of arm64's C library (iconv's Shift-JIS, which
# the host library's names use), for programs run under qemu-aarch64
# (GCONV_PATH, set by cmake/aarch64-linux.cmake). Only unpacked from Debian's
# libc6:arm64 package, never installed: an arm64 libc beside the cross one
# would be found by the cross loader, and the two do not mix.
gconv=/usr/local/lib/aarch64-linux-gnu/gconv
aarch64_gconv() {
  case " $want " in *" gcc-aarch64-linux-gnu "*) ;; *) return 0 ;; esac
  [ -f "$gconv/SJIS.so" ] && return 0
  dpkg --print-foreign-architectures | grep -qx arm64 || {
    $as_root dpkg --add-architecture arm64
    $as_root apt-get update -qq
  }
  scratch=$(mktemp -d)
  chmod 755 "$scratch" # apt downloads as its own user
  (cd "$scratch" && apt-get download -qq libc6:arm64)
  dpkg-deb -x "$scratch"/libc6_*_arm64.deb "$scratch/unpacked"
  $as_root mkdir -p "$(dirname "$gconv")"
  $as_root rm -rf "$gconv"
  $as_root cp -R "$scratch/unpacked/usr/lib/aarch64-linux-gnu/gconv" "$gconv"
  rm -rf "$scratch"
}

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
if [ -z "$missing" ]; then
  make_japanese_locale
  aarch64_gconv
  exit 0
fi

case "$missing" in
  *:i386*) $as_root dpkg --add-architecture i386 ;;
esac
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
make_japanese_locale
aarch64_gconv
