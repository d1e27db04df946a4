# The Python package's wheels (bindings/python), one per platform and width,
# each holding that platform's host library and program: written offline by
# make-wheel.py from this build's own files, dated SOURCE_DATE_EPOCH.
#   Linux:   topten-<version>-py3-none-manylinux_<glibc>_<machine>.whl, the
#            glibc version measured from the binaries; `cmake --install`
#            puts it in share/topten/python/, so the release archive (the
#            installed tree) holds it and lists it in SHA256SUMS.
#   Windows: the ...-win32.whl of this 32-bit build and the ...-win_amd64.whl
#            of its 64-bit half, which release-archive.cmake adds to the
#            archive's python/ (included from there, before the archive's
#            entries are complete).
# Both also ship the package's reference, bindings/python/README.md.
set(TOPTEN_WHEEL_SOURCE ${PROJECT_SOURCE_DIR}/bindings/python)
set(TOPTEN_WHEEL_INPUTS ${PROJECT_SOURCE_DIR}/cmake/make-wheel.py
    ${TOPTEN_WHEEL_SOURCE}/pyproject.toml ${TOPTEN_WHEEL_SOURCE}/README.md
    ${TOPTEN_WHEEL_SOURCE}/topten/__init__.py ${TOPTEN_WHEEL_SOURCE}/topten_host.py
    ${TOPTEN_WHEEL_SOURCE}/topten/py.typed ${PROJECT_SOURCE_DIR}/LICENSE)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# topten_wheel(FOLDER LIBRARY PROGRAM DEPENDS... [EXPECT NAME]): the wheel of
# LIBRARY and PROGRAM, alone in FOLDER; FOLDER.stamp marks it made.
function(topten_wheel folder library program)
  cmake_parse_arguments(PARSE_ARGV 3 wheel "" "EXPECT" "DEPENDS")
  set(expect)
  if(wheel_EXPECT)
    set(expect --expect ${wheel_EXPECT})
  endif()
  add_custom_command(
    OUTPUT ${folder}.stamp
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-wheel.py ${folder}
            ${PROJECT_VERSION} ${TOPTEN_SOURCE_DATE_EPOCH} ${TOPTEN_WHEEL_SOURCE}
            ${PROJECT_SOURCE_DIR}/LICENSE ${library} ${program}
            --objdump ${CMAKE_OBJDUMP} --strip ${CMAKE_STRIP} ${expect}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}.stamp
    DEPENDS ${TOPTEN_WHEEL_INPUTS} ${wheel_DEPENDS}
    COMMENT "Python wheel in ${folder}"
    VERBATIM)
endfunction()

if(WIN32)
  set(TOPTEN_WHEEL_NAME_WIN32 topten-${PROJECT_VERSION}-py3-none-win32.whl)
  set(TOPTEN_WHEEL_NAME_WIN_AMD64 topten-${PROJECT_VERSION}-py3-none-win_amd64.whl)
  set(TOPTEN_WHEEL_WIN32 ${CMAKE_BINARY_DIR}/wheel-win32/${TOPTEN_WHEEL_NAME_WIN32})
  set(TOPTEN_WHEEL_WIN_AMD64 ${CMAKE_BINARY_DIR}/wheel-win_amd64/${TOPTEN_WHEEL_NAME_WIN_AMD64})
  topten_wheel(${CMAKE_BINARY_DIR}/wheel-win32 $<TARGET_FILE:topten_host_dll>
               $<TARGET_FILE:topten> DEPENDS topten topten_host_dll
               EXPECT ${TOPTEN_WHEEL_NAME_WIN32})
  topten_wheel(${CMAKE_BINARY_DIR}/wheel-win_amd64 ${TOPTEN_X64_DIR}/topten_host.dll
               ${TOPTEN_X64_DIR}/topten.exe DEPENDS topten_x64 ${x64_paths}
               EXPECT ${TOPTEN_WHEEL_NAME_WIN_AMD64})
  add_custom_target(python_wheels ALL DEPENDS ${CMAKE_BINARY_DIR}/wheel-win32.stamp
                                              ${CMAKE_BINARY_DIR}/wheel-win_amd64.stamp)
  list(APPEND archive_entries python/${TOPTEN_WHEEL_NAME_WIN32}=${TOPTEN_WHEEL_WIN32}
       python/${TOPTEN_WHEEL_NAME_WIN_AMD64}=${TOPTEN_WHEEL_WIN_AMD64}
       python/README.md=${TOPTEN_WHEEL_SOURCE}/README.md)
  list(APPEND archive_inputs ${CMAKE_BINARY_DIR}/wheel-win32.stamp
       ${CMAKE_BINARY_DIR}/wheel-win_amd64.stamp ${TOPTEN_WHEEL_SOURCE}/README.md)
else()
  set(TOPTEN_WHEEL_DIR ${PROJECT_BINARY_DIR}/wheel-${CMAKE_SYSTEM_PROCESSOR})
  topten_wheel(${TOPTEN_WHEEL_DIR} $<TARGET_FILE:topten_host_shared> $<TARGET_FILE:topten>
               DEPENDS topten topten_host_shared)
  add_custom_target(python_wheels ALL DEPENDS ${TOPTEN_WHEEL_DIR}.stamp)
  install(DIRECTORY ${TOPTEN_WHEEL_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/python)
  install(FILES ${TOPTEN_WHEEL_SOURCE}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/python)
  add_dependencies(package python_wheels)
endif()

if(TOPTEN_TESTS)
  include(${PROJECT_SOURCE_DIR}/cmake/python-wheel-tests.cmake)
endif()
