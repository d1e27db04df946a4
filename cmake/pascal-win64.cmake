# The Windows archive's Delphi / Free Pascal quick start, under 64-bit Wine:
# its lines (cmake/kit/windows/pascal-quick-start.*) run as written from the
# unpacked archive, building the sample game with the archive's
# bindings/Topten.pas and x64/topten_host.dll. Free Pascal's x86-64 compiler
# builds for Win64 with its own assembler and linker; only its run-time
# library for Win64 is missing from Debian's packages, so it is built once
# into this build tree from the fpc-source package (a few seconds).
find_program(TOPTEN_FPC fpc)
if(TOPTEN_FPC)
  execute_process(COMMAND ${TOPTEN_FPC} -iV OUTPUT_VARIABLE fpc_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(fpc_rtl_source /usr/share/fpcsrc/${fpc_version}/rtl)
endif()
if(TOPTEN_FPC AND EXISTS ${fpc_rtl_source}/win64/buildrtl.pp)
  set(fpc_win64_rtl ${CMAKE_BINARY_DIR}/fpc-win64-rtl)
  add_custom_command(
    OUTPUT ${fpc_win64_rtl}/system.ppu
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-fpc-win64-rtl.sh ${TOPTEN_FPC} ${fpc_rtl_source}
            ${fpc_win64_rtl}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/build-fpc-win64-rtl.sh
    COMMENT "Free Pascal ${fpc_version} run-time library for Win64"
    VERBATIM)
  add_custom_target(fpc_win64_rtl ALL DEPENDS ${fpc_win64_rtl}/system.ppu)
  set(lines ${PROJECT_SOURCE_DIR}/cmake/kit/windows/pascal-quick-start)
  add_test(NAME release_archive_pascal_x64
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-pascal-quick-start.py
                   windows ${CMAKE_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.zip
                   "${CMAKE_BINARY_DIR}/kit Zoë ランキング/pascal x64" ${lines}.sh ${lines}.bat
                   ${PROJECT_SOURCE_DIR} ${fpc_win64_rtl} ${CMAKE_BINARY_DIR}/wineprefix-x64
                   ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh win64 ${CMAKE_BINARY_DIR}/wineprefix-x64)
else()
  # Missing, the test fails rather than vanishes from the run.
  message(WARNING "fpc or the Free Pascal sources not found: release_archive_pascal_x64 will "
                  "fail (scripts/install-deps.sh windows installs fp-compiler and fpc-source)")
  add_test(NAME release_archive_pascal_x64 COMMAND ${CMAKE_COMMAND} -E false)
endif()
# The game keeps its ranking in the prefix's per-user folder, which it
# empties first, as the other sample games of this prefix do.
set_tests_properties(release_archive_pascal_x64 PROPERTIES DEPENDS release_archive
                     RESOURCE_LOCK "sample_game_ranking;wine_user_data_folder" TIMEOUT 900)
