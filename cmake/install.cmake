# What `cmake --install` puts under the prefix, for a game on Linux:
#   bin/topten                          the program, shipped beside the game
#   lib/libtopten_host.so.<version>     the shared library (SONAME .so.<major>),
#       with its links, and the static libtopten_host.a, both needing only
#       the C library
#   include/topten_host.h
#   lib/cmake/topten/                   find_package(topten): topten::program,
#                                       topten::host, topten::host_static
#   lib/pkgconfig/topten_host.pc        relocatable (found from its own folder),
#       and topten_host_static.pc, which names the static library
#   share/doc/topten/                   README.md, REFERENCE.md and
#                                       PROTOCOL.md (for Linux), LICENSE, and
#                                       the sample game in examples/: game.c,
#                                       game.pas (Delphi, Free Pascal), game.cs
#   share/topten/csharp/Topten.cs       the calls declared for C#, and
#   share/topten/delphi/Topten.pas      for Delphi and Free Pascal, as the
#                                       Windows archive's bindings/ holds them
#   share/topten/python/topten_host.py  the Python binding's low-level module
#   share/topten/python/topten-*.whl    the Python package (python-wheel.cmake)
# Shared libraries get the mode the build machine's distribution uses (0644 on
# Debian, which needs no execute bit on them).
# Libraries go to lib/ itself, not to a multiarch folder under it, so that
# the release archive's tree is the same on every distribution.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_LIBDIR lib)
set(TOPTEN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/topten)
# The README and REFERENCE shipped in share/doc/topten/ (and at the
# archive's top), and PROTOCOL beside them: the release templates' text for
# Linux.
include(${PROJECT_SOURCE_DIR}/cmake/release-documents.cmake)
topten_release_documents(TOPTEN_KIT linux "for Linux")
add_custom_target(linux_readme ALL DEPENDS ${TOPTEN_KIT_README} ${TOPTEN_KIT_REFERENCE}
                  ${TOPTEN_KIT_PROTOCOL})

# The names the package gives them: topten::program, topten::host,
# topten::host_static (the same as the ALIAS targets of a subproject build).
set_target_properties(topten PROPERTIES EXPORT_NAME program)
set_target_properties(topten_host_shared PROPERTIES EXPORT_NAME host)
set_target_properties(topten_host PROPERTIES EXPORT_NAME host_static)
install(TARGETS topten topten_host_shared topten_host EXPORT topten-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES host/topten_host.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT topten-targets NAMESPACE topten:: DESTINATION ${TOPTEN_CMAKE_DIR})
configure_package_config_file(cmake/kit/topten-config.cmake.in
                              ${PROJECT_BINARY_DIR}/topten-config.cmake
                              INSTALL_DESTINATION ${TOPTEN_CMAKE_DIR})
# Any 1.x kit serves a game written for 1.y with y <= x; the file also
# refuses a game of another width (32-bit builds).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/topten-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/topten-config.cmake
              ${PROJECT_BINARY_DIR}/topten-config-version.cmake
        DESTINATION ${TOPTEN_CMAKE_DIR})

configure_file(cmake/kit/topten_host.pc.in ${PROJECT_BINARY_DIR}/topten_host.pc @ONLY)
configure_file(cmake/kit/topten_host_static.pc.in ${PROJECT_BINARY_DIR}/topten_host_static.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/topten_host.pc ${PROJECT_BINARY_DIR}/topten_host_static.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${TOPTEN_KIT_README} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)
install(FILES ${TOPTEN_KIT_REFERENCE} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME REFERENCE.md)
install(FILES ${TOPTEN_KIT_PROTOCOL} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME PROTOCOL.md)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/game.c examples/game.pas DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The ready files other languages add to a game's project, the very ones the
# tests compile and run (bindings/).
install(FILES bindings/csharp/Topten.cs DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/csharp)
install(FILES bindings/delphi/Topten.pas DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/delphi)
# Pure Python, so under share/, on no interpreter's path: a game adds the
# folder to sys.path or copies the file. Loaded from here, it finds the
# library in this tree's lib/.
install(FILES bindings/python/topten_host.py DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/python)
