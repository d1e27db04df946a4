# find_package(topten) on the Windows release archive (CMAKE_PREFIX_PATH
# naming the archive's folder): the host library of the game's width, x86/
# or x64/, and the program to ship, as imported targets:
#   topten::host         topten_host.dll with its import library: the
#                        Visual C++ one (topten_host.lib) for MSVC and
#                        clang-cl, the MinGW one (libtopten_host.dll.a)
#                        otherwise; copy $<TARGET_FILE:topten::host> beside
#                        the game
#   topten::host_static  MinGW only: libtopten_host.a, the library built into
#                        the game, which then needs no DLL
#   topten::program      the 32-bit topten.exe, which games of either width
#                        ship ($<TARGET_FILE:topten::program>)
if(TARGET topten::host)
  return()
endif()
get_filename_component(_topten_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_topten_width x64)
else()
  set(_topten_width x86)
endif()
set(_topten_library "${_topten_top}/${_topten_width}")

add_library(topten::host SHARED IMPORTED)
if(MSVC)
  set(_topten_import "${_topten_library}/topten_host.lib")
else()
  set(_topten_import "${_topten_library}/libtopten_host.dll.a")
endif()
set_target_properties(topten::host PROPERTIES
  IMPORTED_LOCATION "${_topten_library}/topten_host.dll"
  IMPORTED_IMPLIB "${_topten_import}"
  INTERFACE_INCLUDE_DIRECTORIES "${_topten_top}/src/host"
  INTERFACE_COMPILE_DEFINITIONS TOPTEN_USING_DLL)

if(MINGW)
  # Needs only the C library and KERNEL32.dll, with or without -static.
  add_library(topten::host_static STATIC IMPORTED)
  set_target_properties(topten::host_static PROPERTIES
    IMPORTED_LOCATION "${_topten_library}/libtopten_host.a"
    IMPORTED_LINK_INTERFACE_LANGUAGES C
    INTERFACE_INCLUDE_DIRECTORIES "${_topten_top}/src/host")
endif()

add_executable(topten::program IMPORTED)
set_target_properties(topten::program PROPERTIES IMPORTED_LOCATION "${_topten_top}/topten.exe")

unset(_topten_top)
unset(_topten_width)
unset(_topten_library)
unset(_topten_import)
set(topten_FOUND TRUE)
