# The Windows archive's Delphi / Free Pascal quick start, for each width:
# its lines run as written from the unpacked archive, building the sample
# game with the archive's bindings/Topten.pas, and playing it with the
# archive's topten_host.dll of that width under Wine of that width.
# Debian's Free Pascal has the x86-64 compiler, which builds for Win64 with
# its own assembler and linker, and no Windows run-time library: from its
# fpc-source package this build tree gets, once, the RTL for Win64 and for
# Win32 and the i386 cross compiler that builds the latter (seconds each).
find_program(TOPTEN_FPC fpc)
if(TOPTEN_FPC)
  execute_process(COMMAND ${TOPTEN_FPC} -iV OUTPUT_VARIABLE fpc_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(fpc_source /usr/share/fpcsrc/${fpc_version})
endif()
set(fpc_dir ${CMAKE_BINARY_DIR}/fpc-windows)
set(fpc_cross ${fpc_dir}/cross/ppcross386)
if(TOPTEN_FPC AND EXISTS ${fpc_source}/rtl/win64/buildrtl.pp
   AND EXISTS ${fpc_source}/compiler/pp.pas)
  add_custom_command(
    OUTPUT ${fpc_cross}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-fpc-i386-cross.sh ${TOPTEN_FPC}
            ${fpc_source}/compiler ${fpc_dir}/cross
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/build-fpc-i386-cross.sh
    COMMENT "Free Pascal ${fpc_version} cross compiler for i386"
    VERBATIM)
  foreach(width x64 x86)
    if(width STREQUAL "x64")
      set(target win64)
      set(compiler ${TOPTEN_FPC})
      set(compiler_file "")
    else()
      set(target win32)
      set(compiler ${fpc_cross})
      set(compiler_file ${fpc_cross})
    endif()
    add_custom_command(
      OUTPUT ${fpc_dir}/${target}/system.ppu
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-fpc-windows-rtl.sh ${compiler} ${target}
              ${fpc_source}/rtl ${fpc_dir}/${target}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/build-fpc-windows-rtl.sh ${compiler_file}
      COMMENT "Free Pascal ${fpc_version} run-time library for ${target}"
      VERBATIM)
    list(APPEND fpc_outputs ${fpc_dir}/${target}/system.ppu)
  endforeach()
  add_custom_target(fpc_windows ALL DEPENDS ${fpc_outputs})
  # README's Delphi quick start, each width's lines run as written.
  add_test(NAME release_archive_readme_delphi
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-pascal-quick-start.py
                   windows ${CMAKE_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.zip
                   "${CMAKE_BINARY_DIR}/kit Zoë ランキング/readme delphi" ${PROJECT_SOURCE_DIR}
                   ${fpc_dir}/win64 ${fpc_dir}/win32 ${fpc_dir}/cross
                   ${CMAKE_BINARY_DIR}/wineprefix-x64 ${CMAKE_BINARY_DIR}/wineprefix
                   --readme release_archive_readme_delphi)
else()
  # Missing, the test fails rather than vanish from the run.
  message(WARNING "fpc or the Free Pascal sources not found: release_archive_readme_delphi will "
                  "fail (scripts/install-deps.sh windows installs fp-compiler and fpc-source)")
  add_test(NAME release_archive_readme_delphi COMMAND ${CMAKE_COMMAND} -E false)
endif()
# Each game keeps its ranking in its prefix's per-user folder, which it
# empties first, as the other sample games there do.
set_tests_properties(release_archive_readme_delphi PROPERTIES
                     DEPENDS release_archive RESOURCE_LOCK "sample_game_ranking;wine_user_data_folder"
                     TIMEOUT 900)
