# topten_host.dll: the host library for games in any language, from the same
# sources as the static library. Undecorated export names (with __stdcall on
# 32-bit), a MinGW import library (libtopten_host.dll.a) and the .def file
# the linker writes, a Visual C++ import library (topten_host.lib), linked
# by the C compiler driver with no C++ runtime, statically, so that it needs
# only KERNEL32.dll and msvcrt.dll, with a version resource.
add_library(topten_host_dll SHARED ${TOPTEN_HOST_SOURCES} ranking/fields.cpp ranking/merge.cpp
            ranking/format.cpp ranking/request_record.cpp fileio/fileio-win32.cpp)
set_target_properties(topten_host_dll PROPERTIES OUTPUT_NAME topten_host PREFIX ""
                                                 IMPORT_PREFIX lib IMPORT_SUFFIX .dll.a)
target_include_directories(topten_host_dll PUBLIC ${PROJECT_SOURCE_DIR}/host
                                           PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(topten_host_dll PRIVATE TOPTEN_BUILDING_DLL
                           TOPTEN_KEYWORD="${TOPTEN_KEYWORD}"
                           INTERFACE TOPTEN_USING_DLL TOPTEN_KEYWORD="${TOPTEN_KEYWORD}")
set(TOPTEN_HOST_DEF ${CMAKE_BINARY_DIR}/topten_host.def)
target_compile_options(topten_host_dll PRIVATE ${TOPTEN_NO_CXX_RUNTIME_OPTIONS})
set_target_properties(topten_host_dll PROPERTIES LINKER_LANGUAGE C)
target_link_options(topten_host_dll PRIVATE -static -Wl,--kill-at
                    -Wl,--output-def,${TOPTEN_HOST_DEF})
configure_file(${PROJECT_SOURCE_DIR}/host/topten_host.rc.in ${CMAKE_BINARY_DIR}/topten_host.rc @ONLY)
target_sources(topten_host_dll PRIVATE ${CMAKE_BINARY_DIR}/topten_host.rc)
topten_ship_binary(topten_host_dll)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # On 32-bit Windows, C and C++ callers refer to the functions by their
  # __stdcall names (topten_enter@20), while the DLL exports them without the
  # suffix. ld's own import library knows only the bare names, so it is made
  # again with dlltool from the decorated names, each importing its bare one.
  # dlltool names symbols and members after the output and temporary files:
  # both are given as plain names, so no build folder or process id shows.
  find_program(TOPTEN_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool i686-w64-mingw32-dlltool REQUIRED)
  set(decorated_def $<TARGET_LINKER_FILE_DIR:topten_host_dll>/topten_host-decorated.def)
  add_custom_command(TARGET topten_host_dll POST_BUILD
    COMMAND sed -E "s/^ +[A-Za-z0-9_]+ = ([A-Za-z0-9_]+@[0-9]+)/    \\1/" ${TOPTEN_HOST_DEF} > ${decorated_def}
    COMMAND ${TOPTEN_DLLTOOL} --kill-at --deterministic-libraries --temp-prefix topten_host
            --input-def topten_host-decorated.def --dllname topten_host.dll
            --output-lib $<TARGET_LINKER_FILE_NAME:topten_host_dll>
    WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:topten_host_dll>
    VERBATIM)
endif()

# topten_host.lib, the import library Visual C++ links (and clang or
# lld-link for its ABI), made from the export list with LLVM's dlltool, which
# writes it in Microsoft's short import format. On 32-bit it comes from the
# decorated names as above: with -k (kill-at) each such symbol
# (__imp__topten_enter@20) imports the DLL's plain name, as Visual C++'s own
# import libraries do for undecorated exports. Its bytes do not depend on
# the build folder or time.
find_program(TOPTEN_LLVM_DLLTOOL llvm-dlltool REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(msvc_lib_options -m i386 -k -d topten_host-decorated.def)
else()
  set(msvc_lib_options -m i386:x86-64 -d ${TOPTEN_HOST_DEF})
endif()
add_custom_command(TARGET topten_host_dll POST_BUILD
  COMMAND ${TOPTEN_LLVM_DLLTOOL} ${msvc_lib_options} -D topten_host.dll -l topten_host.lib
  WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:topten_host_dll>
  VERBATIM)
