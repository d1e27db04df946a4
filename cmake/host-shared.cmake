# libtopten_host.so: the host library as a shared object with a versioned
# SONAME (libtopten_host.so.1, the major version), exporting only the calls
# of topten_host.h. Its code uses nothing of the C++ runtime and it is linked
# by the C compiler driver, so it needs only the C library and never meets a
# game's own libstdc++.
add_library(topten_host_shared SHARED ${TOPTEN_HOST_SOURCES} ${TOPTEN_HOST_CORE_SOURCES})
set_target_properties(topten_host_shared PROPERTIES
  OUTPUT_NAME topten_host VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(topten_host_shared PRIVATE ${PROJECT_SOURCE_DIR}
                           PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/host>)
target_compile_definitions(topten_host_shared PRIVATE TOPTEN_BUILDING_DLL
                           PUBLIC TOPTEN_KEYWORD="${TOPTEN_KEYWORD}")
target_link_libraries(topten_host_shared PRIVATE Threads::Threads)
target_compile_options(topten_host_shared PRIVATE ${TOPTEN_NO_CXX_RUNTIME_OPTIONS})
set_target_properties(topten_host_shared PROPERTIES LINKER_LANGUAGE C)
if(NOT TOPTEN_SANITIZE)
  # Whatever libgcc gives (none is expected) stays inside and hidden.
  target_link_options(topten_host_shared PRIVATE -static-libgcc -Wl,--exclude-libs,ALL)
endif()
add_library(topten::host ALIAS topten_host_shared)
