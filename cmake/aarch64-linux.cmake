# Linux on arm64, cross-built with Debian's gcc-aarch64-linux-gnu; the tests
# run under qemu-user (qemu-aarch64) with the cross C library's loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The cross C library has no character set converters: arm64's own, unpacked
# by scripts/install-deps.sh, serve iconv.
set(TOPTEN_AARCH64_GCONV /usr/local/lib/${triple}/gconv CACHE PATH
    "arm64's iconv modules, for programs run under qemu-aarch64")
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64;-L;/usr/${triple};-E;GCONV_PATH=${TOPTEN_AARCH64_GCONV})
