# 64-bit Windows: the same sources and Windows backend, for running the
# Windows tests where the machine cannot run 32-bit code.
set(TOPTEN_MINGW_ARCH x86_64)
set(TOPTEN_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
