# A game developer's MinGW-w64 toolchain for a 32-bit Windows game, as the
# tests of the Windows archive's CMake package cross-build the sample game
# with it (given as the CMAKE_TOOLCHAIN_FILE environment variable).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
