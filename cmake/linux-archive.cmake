# The Linux release archive (cmake --build --preset native --target package):
# topten-<version>-linux-x86_64.tar.gz, the tree `cmake --install` makes,
# stripped, with its README also at the top, where it is read first, and
# SHA256SUMS. Its bytes depend only on the sources and
# SOURCE_DATE_EPOCH (see reproducible.cmake and make-tar.sh).
set(TOPTEN_ARCHIVE_NAME topten-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(stage ${PROJECT_BINARY_DIR}/linux-archive)
set(archive ${PROJECT_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.tar.gz)
# For the archive's test, which may run after a commit has configured the
# build again with a new time.
file(WRITE ${PROJECT_BINARY_DIR}/linux-archive-epoch.txt ${TOPTEN_SOURCE_DATE_EPOCH})
# Made afresh whenever asked for (it takes a second), so no installed file,
# generated ones included, can be missed as a dependency.
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage}/${TOPTEN_ARCHIVE_NAME}
          --strip
  # --strip leaves static libraries alone: their debug sections go here.
  COMMAND ${CMAKE_STRIP} --strip-debug --enable-deterministic-archives
          ${stage}/${TOPTEN_ARCHIVE_NAME}/lib/$<TARGET_FILE_NAME:topten_host>
  COMMAND ${CMAKE_COMMAND} -E copy ${TOPTEN_KIT_README} ${stage}/${TOPTEN_ARCHIVE_NAME}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${TOPTEN_KIT_REFERENCE}
          ${stage}/${TOPTEN_ARCHIVE_NAME}/REFERENCE.md
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/make-tar.sh ${archive} ${TOPTEN_SOURCE_DATE_EPOCH}
          ${stage}/${TOPTEN_ARCHIVE_NAME}
  COMMENT "Release archive ${TOPTEN_ARCHIVE_NAME}.tar.gz"
  VERBATIM)
add_dependencies(package topten topten_host topten_host_shared linux_readme)
