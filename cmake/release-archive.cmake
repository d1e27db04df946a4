# The release archive for game developers (cmake --build --preset windows
# --target package): the shipped binaries, the host library's sources and
# example, the archive's own README and LICENSE, and SHA256SUMS, in
# topten-<version>-win32.zip. Its bytes depend only on the sources and
# SOURCE_DATE_EPOCH (see reproducible.cmake and make-zip.py). The 64-bit
# build (--preset windows-x64) makes topten-<version>-win64.zip alike.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TOPTEN_ARCHIVE_PLATFORM win32)
else()
  set(TOPTEN_ARCHIVE_PLATFORM win64)
endif()
set(TOPTEN_ARCHIVE_NAME topten-${PROJECT_VERSION}-${TOPTEN_ARCHIVE_PLATFORM})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The archive's README, made from the one template for this width: its
# compiler, its archive's name and what its topten.exe is.
if(TOPTEN_ARCHIVE_PLATFORM STREQUAL win32)
  set(readme_values TOPTEN_BITS=32 TOPTEN_MINGW=i686-w64-mingw32 TOPTEN_OTHER_BITS=64
                    TOPTEN_OTHER_PLATFORM=win64)
else()
  set(readme_values TOPTEN_BITS=64 TOPTEN_MINGW=x86_64-w64-mingw32 TOPTEN_OTHER_BITS=32
                    TOPTEN_OTHER_PLATFORM=win32)
endif()
set(TOPTEN_ARCHIVE_README ${CMAKE_BINARY_DIR}/README-${TOPTEN_ARCHIVE_PLATFORM}.md)
add_custom_command(
  OUTPUT ${TOPTEN_ARCHIVE_README}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-readme.py
          ${PROJECT_SOURCE_DIR}/README-release.md ${TOPTEN_ARCHIVE_README} ${TOPTEN_ARCHIVE_PLATFORM}
          TOPTEN_VERSION=${PROJECT_VERSION} TOPTEN_PLATFORM=${TOPTEN_ARCHIVE_PLATFORM}
          ${readme_values}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-readme.py ${PROJECT_SOURCE_DIR}/README-release.md
  COMMENT "README for ${TOPTEN_ARCHIVE_NAME}.zip"
  VERBATIM)

# Entries as NAME=PATH, the name relative to the archive's top folder.
set(archive_entries README.md=${TOPTEN_ARCHIVE_README} LICENSE=${PROJECT_SOURCE_DIR}/LICENSE)
set(archive_inputs ${TOPTEN_ARCHIVE_README} ${PROJECT_SOURCE_DIR}/LICENSE)
# The host library's sources, as a game adds them (README lists them), and
# its example.
foreach(file host/topten_host.h host/topten_host.cpp host/topten_host_extras.cpp
             host/topten_host_internal.h host/host_platform.h host/host_platform-win32.cpp
             host/topten_host_names.cpp host/topten_host_ranking_path.cpp host/shift_jis.h
             host/shift_jis-win32.cpp
             fileio/fileio.h fileio/fileio-win32.cpp ranking/ranking.h ranking/fields.cpp
             ranking/merge.cpp ranking/format.cpp host/example.c)
  list(APPEND archive_entries src/${file}=${PROJECT_SOURCE_DIR}/${file})
  list(APPEND archive_inputs ${PROJECT_SOURCE_DIR}/${file})
endforeach()
# The Python binding, which loads the DLL from beside itself or a given path.
list(APPEND archive_entries python/topten_host.py=${PROJECT_SOURCE_DIR}/bindings/python/topten_host.py)
list(APPEND archive_inputs ${PROJECT_SOURCE_DIR}/bindings/python/topten_host.py)
# The DLL's import library and .def file, beside the DLL.
list(APPEND archive_entries libtopten_host.dll.a=$<TARGET_LINKER_FILE:topten_host_dll>
     topten_host.def=${TOPTEN_HOST_DEF})
list(APPEND archive_inputs topten_host_dll)
get_property(shipped GLOBAL PROPERTY TOPTEN_SHIPPED_BINARIES)
foreach(target ${shipped})
  list(APPEND archive_entries $<TARGET_FILE_NAME:${target}>=$<TARGET_FILE:${target}>)
  list(APPEND archive_inputs ${target})
endforeach()

set(archive ${CMAKE_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.zip)
add_custom_command(
  OUTPUT ${archive}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-zip.py ${archive}
          ${TOPTEN_SOURCE_DATE_EPOCH} ${TOPTEN_ARCHIVE_NAME} ${archive_entries}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-zip.py ${archive_inputs}
  COMMENT "Release archive ${TOPTEN_ARCHIVE_NAME}.zip"
  VERBATIM)
add_custom_target(package DEPENDS ${archive})
