# The release archive for game developers (cmake --build --preset windows
# --target package): the shipped binaries, the host library's sources and
# example, the archive's own README and LICENSE, and SHA256SUMS, in
# topten-<version>-win32.zip. Its bytes depend only on the sources and
# SOURCE_DATE_EPOCH (see reproducible.cmake and make-zip.py).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TOPTEN_ARCHIVE_PLATFORM win32)
else()
  set(TOPTEN_ARCHIVE_PLATFORM win64)
endif()
set(TOPTEN_ARCHIVE_NAME topten-${PROJECT_VERSION}-${TOPTEN_ARCHIVE_PLATFORM})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Entries as NAME=PATH, the name relative to the archive's top folder.
set(archive_entries README.md=${PROJECT_SOURCE_DIR}/README-release.md
    LICENSE=${PROJECT_SOURCE_DIR}/LICENSE)
set(archive_inputs ${PROJECT_SOURCE_DIR}/README-release.md ${PROJECT_SOURCE_DIR}/LICENSE)
foreach(file topten_host.h topten_host_platform.h topten_host.c topten_host-win32.c example.c)
  list(APPEND archive_entries host/${file}=${PROJECT_SOURCE_DIR}/host/${file})
  list(APPEND archive_inputs ${PROJECT_SOURCE_DIR}/host/${file})
endforeach()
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
