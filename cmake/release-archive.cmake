# The release archive for game developers (cmake --build --preset windows
# --target package): topten.exe, the host library's sources and example,
# README and LICENSE, in topten-<version>-win32.zip.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TOPTEN_ARCHIVE_PLATFORM win32)
else()
  set(TOPTEN_ARCHIVE_PLATFORM win64)
endif()
set(TOPTEN_HOST_FILES host/topten_host.h host/topten_host_platform.h host/topten_host.c
    host/topten_host-win32.c host/example.c)
install(TARGETS topten RUNTIME DESTINATION .)
install(FILES ${TOPTEN_HOST_FILES} DESTINATION host)
install(FILES README.md LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME topten)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME topten-${PROJECT_VERSION}-${TOPTEN_ARCHIVE_PLATFORM})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
