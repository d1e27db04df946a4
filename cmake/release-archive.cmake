# The release archive for game developers, topten-<version>-windows.zip,
# made by the 32-bit build (cmake --build --preset windows --target package):
# the 32-bit topten.exe to ship at its top; the host library of each width in
# x86/ and x64/ (DLL, MinGW and Visual C++ import libraries, export list, the
# MinGW static library, and in x64/ the 64-bit topten.exe); the CMake
# package for all of them in cmake/; the host library's sources; the sample
# game (C, Delphi/Free Pascal, C#); the ready files for other languages; its README, PROTOCOL, LICENSE and
# SHA256SUMS.
# Its bytes depend only on the sources and SOURCE_DATE_EPOCH (see
# reproducible.cmake and make-zip.py).
#
# The folders are named as the Windows SDK and Visual Studio name the widths
# (Lib\um\x86, Lib\um\x64, the x64 platform), where a Visual C++ user looks.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4 OR DEFINED TOPTEN_DRIVING_BUILD_EPOCH)
  return()  # the 64-bit build is the x64/ half, driven from the 32-bit one; a half makes none
endif()
set(TOPTEN_ARCHIVE_NAME topten-${PROJECT_VERSION}-windows)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The 64-bit half: the same sources, built in x64/ of this build folder with
# the 64-bit toolchain and no tests, with this build's keyword and time. Only
# what ships is built; its own tests run in the windows-x64 preset.
include(ExternalProject)
set(TOPTEN_X64_DIR ${CMAKE_BINARY_DIR}/x64)
set(x64_files topten.exe topten_host.dll libtopten_host.dll.a topten_host.lib topten_host.def
    libtopten_host.a)
list(TRANSFORM x64_files PREPEND ${TOPTEN_X64_DIR}/ OUTPUT_VARIABLE x64_paths)
ExternalProject_Add(topten_x64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TOPTEN_X64_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DTOPTEN_TESTS=OFF
             -DTOPTEN_KEYWORD=${TOPTEN_KEYWORD}
             -DTOPTEN_DRIVING_BUILD_EPOCH=${TOPTEN_SOURCE_DATE_EPOCH}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target topten topten_host_dll topten_host
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${x64_paths}
  INSTALL_COMMAND "")

# The archive's README, REFERENCE and PROTOCOL: the templates' Windows text
# with the version filled in.
include(${PROJECT_SOURCE_DIR}/cmake/release-documents.cmake)
topten_release_documents(TOPTEN_ARCHIVE windows "for ${TOPTEN_ARCHIVE_NAME}.zip")

# The CMake package, as SDL's development archives carry one: find_package
# with CMAKE_PREFIX_PATH naming the archive's folder finds cmake/ at its top.
# Any 1.x archive serves a game written for 1.y with y <= x, at either width.
include(CMakePackageConfigHelpers)
set(TOPTEN_ARCHIVE_CONFIG_VERSION ${CMAKE_BINARY_DIR}/archive-cmake/topten-config-version.cmake)
write_basic_package_version_file(${TOPTEN_ARCHIVE_CONFIG_VERSION} VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)

# Entries as NAME=PATH, the name relative to the archive's top folder.
set(archive_entries README.md=${TOPTEN_ARCHIVE_README} REFERENCE.md=${TOPTEN_ARCHIVE_REFERENCE}
    PROTOCOL.md=${TOPTEN_ARCHIVE_PROTOCOL}
    LICENSE=${PROJECT_SOURCE_DIR}/LICENSE topten.exe=$<TARGET_FILE:topten>
    examples/game.c=${PROJECT_SOURCE_DIR}/examples/game.c
    examples/game.pas=${PROJECT_SOURCE_DIR}/examples/game.pas
    cmake/topten-config.cmake=${PROJECT_SOURCE_DIR}/cmake/kit/windows/topten-config.cmake
    cmake/topten-config-version.cmake=${TOPTEN_ARCHIVE_CONFIG_VERSION})
set(archive_inputs ${TOPTEN_ARCHIVE_README} ${TOPTEN_ARCHIVE_REFERENCE} ${TOPTEN_ARCHIVE_PROTOCOL}
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/examples/game.c ${PROJECT_SOURCE_DIR}/examples/game.pas
    topten topten_host_dll topten_host
    ${PROJECT_SOURCE_DIR}/cmake/kit/windows/topten-config.cmake ${TOPTEN_ARCHIVE_CONFIG_VERSION}
    topten_x64 ${x64_paths})
# The host library's sources, as a game adds them (README lists them).
foreach(file host/topten_host.h host/topten_host.cpp host/topten_host_extras.cpp
             host/topten_host_internal.h host/host_platform.h host/host_platform-win32.cpp
             host/topten_host_names.cpp host/name_tables.h host/shift_jis.h host/shift_jis-win32.cpp
             host/failure_message.cpp host/topten_host_ranking_path.cpp
             fileio/fileio.h fileio/fileio-win32.cpp ranking/ranking.h ranking/fields.cpp
             ranking/merge.cpp ranking/format.cpp ranking/request_record.cpp)
  list(APPEND archive_entries src/${file}=${PROJECT_SOURCE_DIR}/${file})
  list(APPEND archive_inputs ${PROJECT_SOURCE_DIR}/${file})
endforeach()
# The files other languages add to a game's project, the very ones the tests
# compile and run (bindings/).
foreach(file csharp/Topten.cs delphi/Topten.pas python/topten_host.py)
  get_filename_component(file_name ${file} NAME)
  list(APPEND archive_entries bindings/${file_name}=${PROJECT_SOURCE_DIR}/bindings/${file})
  list(APPEND archive_inputs ${PROJECT_SOURCE_DIR}/bindings/${file})
endforeach()
# The host library of each width: this build's in x86/, the 64-bit build's
# in x64/ with its topten.exe.
list(APPEND archive_entries x86/topten_host.dll=$<TARGET_FILE:topten_host_dll>
     x86/libtopten_host.dll.a=$<TARGET_LINKER_FILE:topten_host_dll>
     x86/topten_host.lib=$<TARGET_LINKER_FILE_DIR:topten_host_dll>/topten_host.lib
     x86/topten_host.def=${TOPTEN_HOST_DEF}
     x86/libtopten_host.a=$<TARGET_FILE:topten_host>)
foreach(file ${x64_files})
  list(APPEND archive_entries x64/${file}=${TOPTEN_X64_DIR}/${file})
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/python-wheel.cmake)  # adds the wheels to the entries
# The .NET library and its NuGet package (csharp.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/csharp.cmake)
list(APPEND archive_entries ${TOPTEN_CSHARP_ARCHIVE_ENTRIES})
list(APPEND archive_inputs ${TOPTEN_CSHARP_ARCHIVE_INPUTS})

set(archive ${CMAKE_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.zip)
add_custom_command(
  OUTPUT ${archive}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-zip.py ${archive}
          ${TOPTEN_SOURCE_DATE_EPOCH} ${TOPTEN_ARCHIVE_NAME} ${archive_entries}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-zip.py ${archive_inputs}
  COMMENT "Release archive ${TOPTEN_ARCHIVE_NAME}.zip"
  VERBATIM)
add_custom_target(package DEPENDS ${archive})
