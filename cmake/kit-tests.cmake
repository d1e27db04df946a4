# A game built from topten's kit, as its developer would: from an installed
# prefix and from the unpacked release archive, each by find_package and by
# a Makefile using pkg-config, and from a clean copy of the sources by
# add_subdirectory; the Python binding of each kit entering a result; the
# archive's own checks and its README's quick start. Every path holds a space
# and non-ASCII characters.
# Labels: kit (all of them), release (those on the archive).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kit_root "${PROJECT_BINARY_DIR}/kit Zoë ランキング")
set(kit_prefix "${kit_root}/installed")
set(kit_unpacked "${kit_root}/unpacked")
set(build_game ${PROJECT_SOURCE_DIR}/cmake/kit/build-game.sh)

add_test(NAME kit_install
         COMMAND sh -c "rm -rf \"$1\" && \"$2\" --install \"$3\" --prefix \"$1\"" sh
                 ${kit_prefix} ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
set_tests_properties(kit_install PROPERTIES FIXTURES_SETUP kit_installed LABELS kit)

add_test(NAME linux_archive
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-linux-archive.sh ${PROJECT_BINARY_DIR}
                 ${TOPTEN_ARCHIVE_NAME} ${PROJECT_VERSION} $<LOWER_CASE:$<CONFIG>>
                 ${PROJECT_BINARY_DIR}/linux-archive-epoch.txt ${Python3_EXECUTABLE} ${CMAKE_STRIP} ${kit_unpacked})
set_tests_properties(linux_archive PROPERTIES FIXTURES_SETUP linux_archive_unpacked
                     LABELS "kit;release" TIMEOUT 600)

foreach(kit installed archive)
  if(kit STREQUAL installed)
    set(top ${kit_prefix})
    set(fixture kit_installed)
    set(prefix kit)
    set(labels kit)
  else()
    set(top ${kit_unpacked}/${TOPTEN_ARCHIVE_NAME})
    set(fixture linux_archive_unpacked)
    set(prefix kit_archive)
    set(labels "kit;release")
  endif()
  foreach(route cmake make)
    if(route STREQUAL cmake)
      set(test find_package)
    else()
      set(test pkg_config)
    endif()
    add_test(NAME ${prefix}_${test}
             COMMAND ${build_game} ${route} ${top} "${kit_root}/game ${kit} ${route}")
    set_tests_properties(${prefix}_${test} PROPERTIES FIXTURES_REQUIRED ${fixture}
                         LABELS "${labels}" TIMEOUT 900)
  endforeach()
  add_test(NAME ${prefix}_python
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-python-binding.py
                   ${top})
  set_tests_properties(${prefix}_python PROPERTIES FIXTURES_REQUIRED ${fixture}
                       LABELS "${labels}" ENVIRONMENT PYTHONDONTWRITEBYTECODE=1 TIMEOUT 300)
endforeach()

# The archive's README, its quick start run exactly as written from the
# unpacked archive, the games it builds shipped and played.
add_test(NAME linux_readme_quick_start
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-readme-quick-start.py
                 ${PROJECT_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.tar.gz "${kit_root}/readme"
                 ${PROJECT_SOURCE_DIR}/cmake/kit/play-sample.sh ${CMAKE_C_COMPILER})
set_tests_properties(linux_readme_quick_start PROPERTIES FIXTURES_REQUIRED linux_archive_unpacked
                     LABELS "kit;release" TIMEOUT 900)

add_test(NAME kit_subproject
         COMMAND ${build_game} subproject ${PROJECT_SOURCE_DIR} "${kit_root}/game subproject")
set_tests_properties(kit_subproject PROPERTIES LABELS kit TIMEOUT 900)

add_test(NAME kit_package_version
         COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/cmake/kit/package-version
                 -B ${kit_root}/package-version -G Ninja --fresh -DKIT=${kit_prefix}
                 -DVERSION=${PROJECT_VERSION})
set_tests_properties(kit_package_version PROPERTIES FIXTURES_REQUIRED kit_installed LABELS kit)

# README's Free Pascal quick start, run as written from the unpacked
# archive with its own Topten.pas and lib/, the game it builds played.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(TOPTEN_FPC fpc)
  if(TOPTEN_FPC)
    add_test(NAME linux_readme_delphi
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-pascal-quick-start.py
                     linux ${PROJECT_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.tar.gz
                     "${kit_root}/readme delphi" ${PROJECT_SOURCE_DIR}
                     --readme linux_readme_delphi)
    set_tests_properties(linux_readme_delphi PROPERTIES
                         FIXTURES_REQUIRED linux_archive_unpacked LABELS "kit;release" TIMEOUT 900)
  else()
    # Missing, the test fails rather than vanishes from the run.
    message(WARNING "fpc not found: linux_readme_delphi will fail "
                    "(scripts/install-deps.sh native installs it)")
    add_test(NAME linux_readme_delphi COMMAND ${CMAKE_COMMAND} -E false)
  endif()
endif()
