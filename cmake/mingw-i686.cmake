# 32-bit Windows: the program that games ship.
set(TOPTEN_MINGW_ARCH i686)
set(TOPTEN_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
