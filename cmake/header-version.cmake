# The host header states the release it belongs to for games to compare at
# build time; it must state the project's own number. A header left behind
# at a release stops the configure.
file(STRINGS ${PROJECT_SOURCE_DIR}/host/topten_host.h topten_version_lines
     REGEX "^#define TOPTEN_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
set(topten_header_version "")
foreach(part MAJOR MINOR PATCH)
  set(value "")
  foreach(line IN LISTS topten_version_lines)
    if(line MATCHES "^#define TOPTEN_VERSION_${part} ([0-9]+)$")
      set(value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(APPEND topten_header_version "${value}")
endforeach()
list(JOIN topten_header_version "." topten_header_version)
if(NOT topten_header_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "host/topten_host.h states version '${topten_header_version}', "
                      "the project is ${PROJECT_VERSION}: set TOPTEN_VERSION_MAJOR, _MINOR and "
                      "_PATCH to match")
endif()
