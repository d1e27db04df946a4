# Unit and whole-run tests, beside the code they test.

if(CMAKE_CROSSCOMPILING)
  # Debian's googletest package ships its sources; build them for the target.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Helpers the file and whole-run tests share: scratch folders, file bytes,
# and starting topten as a process the way a host does.
add_library(test_support STATIC
  testing/scratch.cpp
  testing/process-${TOPTEN_PLATFORM}.cpp
  testing/caller-${TOPTEN_PLATFORM}.cpp)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_support PUBLIC GTest::gtest)
if(NOT WIN32)
  # Preloaded into topten by the fault tests to kill it at a chosen write.
  add_library(fault_shim MODULE testing/fault_shim-posix.cpp)
  target_link_libraries(fault_shim PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(test_support PRIVATE TOPTEN_FAULT_SHIM="$<TARGET_FILE:fault_shim>")
endif()

# Linux on another processor (the aarch64 preset): the tests run under
# qemu-user, which cannot start a program of its processor itself (the
# kernel knows no such format here). So the test programs are put in a
# folder of their own, beside scripts with the names of the programs they
# start (topten, the stand-ins), each starting the real program under the
# emulator under the name it was started by: a test starts "topten beside
# itself" as on a native build.
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(TOPTEN_EMULATED_TESTS ${CMAKE_BINARY_DIR}/emulated)
  function(topten_emulated_program target)
    string(JOIN " " emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
    file(GENERATE OUTPUT ${TOPTEN_EMULATED_TESTS}/$<TARGET_FILE_NAME:${target}>
         CONTENT "#!/bin/sh\nexec ${emulator} -0 \"$0\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
  endfunction()
  topten_emulated_program(topten)
  set(TOPTEN_STARTED_TOPTEN ${TOPTEN_EMULATED_TESTS}/topten)
else()
  set(TOPTEN_STARTED_TOPTEN $<TARGET_FILE:topten>)
endif()

function(topten_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE topten_run test_support GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING AND NOT WIN32)
    # Under emulation only the cases of the program's command line and runs,
    # and of the library's entries, queries and names (TOPTEN_EMULATED_FILTER
    # of each program, in the aarch64 preset): the rest, file faults and
    # other users among them, need the native kernel's view of the process.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOPTEN_EMULATED_TESTS})
    set(filter)
    if(DEFINED TOPTEN_EMULATED_FILTER_${name})
      set(filter --gtest_filter=${TOPTEN_EMULATED_FILTER_${name}})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
  elseif(CMAKE_CROSSCOMPILING)
    # One ctest entry per program: every test start under Wine costs time.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

topten_test(ranking_test ranking/ranking_test.cpp)
topten_test(fileio_test fileio/fileio_test.cpp fileio/fileio_test-${TOPTEN_PLATFORM}.cpp)
if(NOT WIN32)
  target_sources(fileio_test PRIVATE fileio/fileio_promises_test-posix.cpp)
endif()
topten_test(run_test app/run_test.cpp)
if(WIN32)
  topten_test(topten_test app/topten_test.cpp app/topten_sharing_test-win32.cpp
              app/topten_tail_test-win32.cpp app/topten_unicode_test-win32.cpp
              app/topten_surrogate_test-win32.cpp)
else()
  topten_test(topten_test app/topten_test.cpp app/topten_tail_test-posix.cpp
              app/topten_faults_test-posix.cpp app/topten_files_test-posix.cpp)
  add_dependencies(topten_test fault_shim)
endif()
add_dependencies(topten_test topten)

# The host library against the real program, and stand-ins for programs
# that misbehave in one way each (see testing/stand_in.cpp).
set(stand_ins sleeps enters_sleeps garbles_sleeps enters_no_place odd_place removes echoes
              does_nothing waits_enters enters_cut empties)
foreach(stand_in ${stand_ins})
  add_executable(stand_in_${stand_in} testing/stand_in.cpp)
  string(TOUPPER "STAND_IN_${stand_in}" mode)
  target_compile_definitions(stand_in_${stand_in} PRIVATE ${mode})
  target_link_libraries(stand_in_${stand_in} PRIVATE topten_run)
  if(TOPTEN_EMULATED_TESTS)
    topten_emulated_program(stand_in_${stand_in})
  endif()
endforeach()
add_executable(host_caller testing/host_caller.cpp)
target_link_libraries(host_caller PRIVATE topten_host)
if(TOPTEN_EMULATED_TESTS)
  topten_emulated_program(host_caller)
endif()
target_include_directories(host_caller PRIVATE ${PROJECT_SOURCE_DIR}/host)
set(host_platform_tests host/topten_host_test-${TOPTEN_PLATFORM}.cpp
    host/topten_host_ranking_path_test-${TOPTEN_PLATFORM}.cpp
    host/failure_message_test-${TOPTEN_PLATFORM}.cpp)
if(WIN32)
  list(APPEND host_platform_tests host/topten_host_unicode_test-win32.cpp)
else()
  list(APPEND host_platform_tests host/topten_host_check_test-posix.cpp
       host/topten_host_kept_test-posix.cpp)
endif()
topten_test(topten_host_test host/topten_host_test.cpp host/topten_host_overlap_test.cpp
            ${host_platform_tests} host/topten_host_names_test.cpp host/failure_message_test.cpp
            host/topten_host_promises_test.cpp host/topten_host_check_test.cpp
            host/topten_host_reading_test.cpp host/topten_host_outcome_test.cpp)
target_link_libraries(topten_host_test PRIVATE topten_host)
if(NOT WIN32)
  # The disk-failure tests preload the shim into a caller of the library.
  target_compile_definitions(topten_host_test PRIVATE TOPTEN_FAULT_SHIM="$<TARGET_FILE:fault_shim>")
  add_dependencies(topten_host_test fault_shim)
endif()
if(TOPTEN_COVERAGE AND NOT WIN32)
  # The forked children write their counters through __gcov_dump, which the
  # tests only name weakly: a weak name alone would not link it in.
  target_link_options(topten_host_test PRIVATE LINKER:--undefined=__gcov_dump)
endif()
add_dependencies(topten_host_test topten host_caller)
foreach(stand_in ${stand_ins})
  add_dependencies(topten_host_test stand_in_${stand_in})
endforeach()

# The example as a game would run it, on a ranking of its own, with a time
# limit of a minute: starting topten under emulation on a busy machine can
# take longer than the default.
add_test(NAME host_example_setup
         COMMAND ${CMAKE_COMMAND} -E rm -f example-ranking.txt example-ranking.txt.sys)
add_test(NAME host_example
         COMMAND host_example $<TARGET_FILE_NAME:topten> example-ranking.txt Hanako 78400 60000)
set_tests_properties(host_example_setup PROPERTIES FIXTURES_SETUP host_example_ranking)
set_tests_properties(host_example PROPERTIES FIXTURES_REQUIRED host_example_ranking
                     PASS_REGULAR_EXPRESSION "place 1\r?\n 1  Hanako +78400")

if(WIN32)
  # Paths in the Japanese code page, where a backslash byte can be the second
  # half of a character (Wine takes the code page from LANG).
  foreach(program fileio_test topten_host_test)
    add_test(NAME ${program}_japanese_code_page
             COMMAND ${program} --gtest_filter=*JapaneseCodePage*)
    set_tests_properties(${program}_japanese_code_page PROPERTIES
      ENVIRONMENT "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8"
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endforeach()

  # Names convert alike whatever the system's code page (932 here, 1252 in
  # every other run).
  add_test(NAME topten_host_test_names_japanese_code_page
           COMMAND topten_host_test --gtest_filter=ToptenHostNames.*)
  set_tests_properties(topten_host_test_names_japanese_code_page PROPERTIES
    ENVIRONMENT "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8")

  # Several programs started at the same moment on a fresh Wine prefix, round
  # after round, all finish: none waits for the prefix's making forever.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Each prefix is made under emulation in the test VM, which takes
    # minutes: the rounds are run where Wine runs natively.
    set(wine_start_rounds 1)
  else()
    set(wine_start_rounds 5)
  endif()
  add_test(NAME wine_starts_together
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-wine-starts.sh ${TOPTEN_WINEARCH}
                   $<TARGET_FILE:topten> ${wine_start_rounds} 4)

  # Writes refused as root never sees them: a closed folder, a full disk.
  add_test(NAME fileio_test_restricted
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run-restricted.sh ${TOPTEN_WINEARCH}
                   $<TARGET_FILE:fileio_test> --gtest_filter=*NoNewFiles*:*DiskRefuses*)
  set_tests_properties(fileio_test_restricted PROPERTIES
    SKIP_RETURN_CODE 77 FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

  # The shipped program's headers, read with the cross toolchain's objdump.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(pe_format pei-i386)
  else()
    set(pe_format pei-x86-64)
  endif()
  add_test(NAME topten_exe_headers
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-pe.sh ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:topten> ${pe_format} ${PROJECT_VERSION}
                   ${TOPTEN_SOURCE_DATE_EPOCH} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(topten_exe_headers PROPERTIES LABELS "no-emulator")
  add_test(NAME topten_host_dll_headers
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-pe.sh ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:topten_host_dll> ${pe_format} ${PROJECT_VERSION}
                   ${TOPTEN_SOURCE_DATE_EPOCH} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # Exactly the calls topten_host.h declares, under their undecorated names.
  set(host_exports topten_check topten_check_utf8 topten_clean_name topten_enter
      topten_enter_cancel topten_enter_poll topten_enter_poll_failure topten_enter_start
      topten_enter_start_utf8 topten_enter_timed topten_enter_utf8 topten_failure_detail
      topten_failure_message topten_last_failure
      topten_name_from_utf8 topten_name_to_utf8 topten_path_beside_program
      topten_path_beside_program_utf8 topten_place_for topten_place_for_timed
      topten_place_for_utf8
      topten_ranking_path_utf8
      topten_read topten_read_timed topten_read_utf8 topten_status_text
      topten_version)
  string(JOIN " " host_exports ${host_exports})
  set_tests_properties(topten_host_dll_headers PROPERTIES LABELS "no-emulator"
                       ENVIRONMENT "PE_EXPORTS=${host_exports};LC_ALL=C")

  # The DLL as other languages use it: loaded by name, every export called
  # through GetProcAddress with the declared convention.
  topten_test(topten_host_dll_test host/topten_host_dll_test-win32.cpp)
  target_include_directories(topten_host_dll_test PRIVATE ${PROJECT_SOURCE_DIR}/host)
  add_dependencies(topten_host_dll_test topten_host_dll topten)
  # The example linked through the import library.
  # Every call through the import library, as a C game links it (on 32-bit
  # Windows by the decorated names the import library must define).
  add_executable(host_link_every_call host/topten_host_link_test.c)
  set_target_properties(host_link_every_call PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
  target_link_libraries(host_link_every_call PRIVATE topten_host_dll)
  add_test(NAME host_link_every_call COMMAND host_link_every_call)

  add_executable(host_example_dll host/example.c)
  target_link_libraries(host_example_dll PRIVATE topten_host_dll)
  add_test(NAME host_example_dll_setup
           COMMAND ${CMAKE_COMMAND} -E rm -f example-dll-ranking.txt example-dll-ranking.txt.sys)
  add_test(NAME host_example_dll
           COMMAND host_example_dll $<TARGET_FILE_NAME:topten> example-dll-ranking.txt Hanako 78400
                   60000)
  set_tests_properties(host_example_dll_setup PROPERTIES FIXTURES_SETUP host_example_dll_ranking)
  set_tests_properties(host_example_dll PROPERTIES FIXTURES_REQUIRED host_example_dll_ranking
                       PASS_REGULAR_EXPRESSION "place 1\r?\n 1  Hanako +78400")

  # A game with no C runtime that takes every call from the MinGW import
  # library: linking proves its names (on 32-bit the __stdcall ones, which
  # dlltool makes from the export list), running it that they reach the DLL.
  add_executable(topten_host_import_test host/topten_host_import_test.c)
  target_link_libraries(topten_host_import_test PRIVATE topten_host_dll kernel32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(entry _start)
  else()
    set(entry start)
  endif()
  target_compile_options(topten_host_import_test PRIVATE -ffreestanding -fno-builtin -Werror)
  target_link_options(topten_host_import_test PRIVATE -nostdlib -nostartfiles -Wl,-e,${entry})
  add_dependencies(topten_host_import_test topten)
  add_test(NAME topten_host_import_test_setup
           COMMAND ${CMAKE_COMMAND} -E rm -f import-ranking.txt import-ranking.txt.sys
                   import-ranking.txt.lock)
  add_test(NAME topten_host_import_test COMMAND topten_host_import_test)
  set_tests_properties(topten_host_import_test_setup PROPERTIES FIXTURES_SETUP import_ranking)
  set_tests_properties(topten_host_import_test PROPERTIES FIXTURES_REQUIRED import_ranking)

  # Paths in folders whose names one code page or the other lacks, under
  # the Western (1252) and the Japanese (932) code page.
  foreach(program fileio_test topten_test topten_host_test topten_host_dll_test)
    foreach(code_page 1252 932)
      if(code_page EQUAL 932)
        set(locale ja_JP.UTF-8)
      else()
        set(locale C.UTF-8)
      endif()
      add_test(NAME ${program}_unicode_paths_${code_page}
               COMMAND ${program} --gtest_filter=*UnicodePath*)
      set_tests_properties(${program}_unicode_paths_${code_page} PROPERTIES
        ENVIRONMENT "LANG=${locale};LC_ALL=${locale}"
        FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|0 tests from 0 test suites")
    endforeach()
  endforeach()
  # The ranking path's tests point the prefix's per-user data folder
  # (a registry setting) elsewhere for a moment: nothing else that reads it,
  # nor another of them, may run meanwhile.
  set_tests_properties(topten_host_test topten_host_test_unicode_paths_1252
                       topten_host_test_unicode_paths_932 PROPERTIES
                       RESOURCE_LOCK wine_user_data_folder)

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The release archive, which this build makes with the 64-bit one's files
    # (release-archive.cmake): its listing, sums and dates.
    add_test(NAME release_archive
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-archive.sh ${CMAKE_BINARY_DIR}
                     ${TOPTEN_ARCHIVE_NAME} ${TOPTEN_ARCHIVE_README}
                     ${TOPTEN_SOURCE_DATE_EPOCH} ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}
                     ${TOPTEN_ARCHIVE_PROTOCOL})
    set_tests_properties(release_archive PROPERTIES LABELS "no-emulator")
    # The archive's README walked as a newcomer would, from the archive alone:
    # its commands run exactly as written, the 64-bit games it builds run
    # under 64-bit Wine (in the prefix of the Visual C++ route's x64 test);
    # and every C block of README and PROTOCOL built with the library.
    set(wine64_runner ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh win64 ${CMAKE_BINARY_DIR}/wineprefix-x64)
    add_test(NAME release_archive_readme_newcomer
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-archive-readme.py
                     newcomer ${CMAKE_BINARY_DIR} ${TOPTEN_ARCHIVE_NAME} ${PROJECT_SOURCE_DIR}
                     ${CMAKE_BINARY_DIR}/wineprefix-x64 ${wine64_runner})
    add_test(NAME release_archive_readme_snippets
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-archive-readme.py
                     snippets ${CMAKE_BINARY_DIR} ${TOPTEN_ARCHIVE_NAME} ${CMAKE_C_COMPILER}
                     ${CMAKE_CXX_COMPILER} ${CMAKE_CROSSCOMPILING_EMULATOR})
    # The archive's CMake package: the README's CMake lines build the sample
    # game at both widths with MinGW, in the unpacked archive's folder.
    add_test(NAME release_archive_cmake_package
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-archive-readme.py
                     cmake ${CMAKE_BINARY_DIR} ${TOPTEN_ARCHIVE_NAME} ${PROJECT_SOURCE_DIR}
                     ${CMAKE_BINARY_DIR}/wineprefix-x64 objdump ${wine64_runner})
    # README's C# lines: the game built with the archive's Topten.dll.
    add_test(NAME release_archive_readme_csharp
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-archive-readme.py
                     csharp ${CMAKE_BINARY_DIR} ${TOPTEN_ARCHIVE_NAME})
    set_tests_properties(release_archive_readme_newcomer release_archive_readme_snippets
                         release_archive_cmake_package release_archive_readme_csharp
                         PROPERTIES DEPENDS release_archive)
    set_tests_properties(release_archive_cmake_package PROPERTIES
                         RESOURCE_LOCK wine_user_data_folder TIMEOUT 1800)
    # The game loop of the snippets keeps its ranking in the prefix's user
    # data folder too.
    set_tests_properties(release_archive_readme_newcomer release_archive_readme_snippets PROPERTIES
                         RESOURCE_LOCK wine_user_data_folder)
    include(cmake/pascal-windows.cmake)
    # The Visual C++ route: a program for its ABI, built by clang and lld-link
    # against the archive's topten_host.lib, run against the DLL of each
    # width (the 64-bit one under 64-bit Wine, in a prefix of its own).
    foreach(width x86 x64)
      if(width STREQUAL "x86")
        set(runner ${CMAKE_CROSSCOMPILING_EMULATOR})
      else()
        set(runner ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh win64 ${CMAKE_BINARY_DIR}/wineprefix-x64)
      endif()
      add_test(NAME release_archive_msvc_${width}
               COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-msvc-import.sh ${CMAKE_BINARY_DIR}
                       ${TOPTEN_ARCHIVE_NAME} ${width}
                       ${PROJECT_SOURCE_DIR}/host/topten_host_import_test.c ${runner})
      set_tests_properties(release_archive_msvc_${width} PROPERTIES DEPENDS release_archive)
    endforeach()
  endif()
endif()

# The sample game as a player meets it (examples/game_test.py): natively with
# its ranking under a scratch XDG_DATA_HOME, under Wine in the build's own
# prefix, with the library built in and through the DLL.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(WIN32)
  set(sample_game_prefix ${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME sample_game
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/game_test.py
                   --wine ${sample_game_prefix} $<TARGET_FILE:sample_game> $<TARGET_FILE:topten>
                   -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_test(NAME sample_game_dll
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/game_test.py
                   --wine ${sample_game_prefix} $<TARGET_FILE:sample_game_dll>
                   $<TARGET_FILE:topten> $<TARGET_FILE:topten_host_dll>
                   -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  # Both keep their ranking in the one prefix's per-user folder, which the
  # ranking path's tests point elsewhere for a moment.
  set_tests_properties(sample_game sample_game_dll PROPERTIES
                       RESOURCE_LOCK "sample_game_ranking;wine_user_data_folder")
else()
  add_test(NAME sample_game
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/game_test.py
                   $<TARGET_FILE:sample_game> $<TARGET_FILE:topten>)
endif()

if(NOT CMAKE_CROSSCOMPILING AND NOT TOPTEN_FUZZ)
  # The fuzz targets' checks over every input of the corpus, without
  # libFuzzer: what fuzzing once found stays fixed in every build.
  foreach(target merge_fuzz run_fuzz)
    add_executable(${target}_replay fuzz/${target}.cpp fuzz/replay_main-posix.cpp)
    target_link_libraries(${target}_replay PRIVATE topten_run)
    add_test(NAME ${target}_corpus COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus)
  endforeach()
  # The host library's targets, each over its own corpus.
  foreach(target name_from_utf8_fuzz name_to_utf8_fuzz read_fuzz)
    string(REGEX REPLACE "_fuzz$" "" corpus ${target})
    add_executable(${target}_replay fuzz/${target}.cpp fuzz/replay_main-posix.cpp)
    target_link_libraries(${target}_replay PRIVATE topten_host)
    target_include_directories(${target}_replay PRIVATE ${PROJECT_SOURCE_DIR})
    add_test(NAME ${target}_corpus
             COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus-${corpus})
  endforeach()
endif()

if(NOT CMAKE_CROSSCOMPILING AND NOT TOPTEN_SANITIZE AND NOT TOPTEN_FUZZ AND NOT TOPTEN_COVERAGE)
  # An interpreter loading the library could not run the sanitizers' runtime,
  # and a coverage build's library writes its counters (or complains that it
  # cannot) wherever it is loaded, also by the unprivileged user.
  include(cmake/python-tests.cmake)
endif()

if(NOT CMAKE_CROSSCOMPILING OR TOPTEN_EMULATED_TESTS)
  # Whole runs of topten checked byte for byte against the reference model
  # (testing/model/), on inputs Hypothesis builds by structure; the model's
  # own hand-worked cases first. Debian's Python, which has Hypothesis.
  # Under the sanitizers or an emulator every run of topten is several times
  # slower.
  if(TOPTEN_SANITIZE OR TOPTEN_EMULATED_TESTS)
    set(hypothesis_profile small)
  else()
    set(hypothesis_profile full)
  endif()
  set(model_binary ${TOPTEN_STARTED_TOPTEN})
  foreach(suite self_check command_line exchange)
    string(REPLACE "self_check" "model" file ${suite})
    add_test(NAME model_${suite}
             COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                     ${PROJECT_SOURCE_DIR}/testing/model/test_${file}.py)
    # The number of examples bounds the work; the time limit only guards
    # against a hang, far beyond a loaded machine's run.
    set_tests_properties(model_${suite} PROPERTIES
      ENVIRONMENT "TOPTEN_BINARY=${model_binary};TOPTEN_KEYWORD=${TOPTEN_KEYWORD};PYTHONDONTWRITEBYTECODE=1;TOPTEN_HYPOTHESIS_PROFILE=${hypothesis_profile}"
      TIMEOUT 5400)
  endforeach()

  # An entry killed at each of its system calls, the program's and the
  # library's, on every write path (fileio/write_paths_crash_test.py).
  add_test(NAME write_paths_crash
           COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/fileio/write_paths_crash_test.py)
  set_tests_properties(write_paths_crash PROPERTIES
    ENVIRONMENT "TOPTEN_BINARY=$<TARGET_FILE:topten>;HOST_CALLER=$<TARGET_FILE:host_caller>;TOPTEN_KEYWORD=${TOPTEN_KEYWORD};PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 5400)

  # The example game's output and exit status for each way an entry goes.
  add_test(NAME host_example_cases
           COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/host/example_test.py)
  set_tests_properties(host_example_cases PROPERTIES
    ENVIRONMENT "HOST_EXAMPLE=$<TARGET_FILE:host_example>;TOPTEN_BINARY=$<TARGET_FILE:topten>;PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 1800)

  # README's quick start: the demo, run as written from a fresh copy of the
  # checkout (the other command is the one CI runs).
  add_test(NAME readme_quick_start_demo
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/cmake/check-demo.py ${PROJECT_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/demo)
  set_tests_properties(readme_quick_start_demo PROPERTIES TIMEOUT 1800
                       ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

  # Every block of every document a release ships is taken by a test.
  add_test(NAME kit_documents_every_block_run
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/cmake/kit/check-every-block-claimed.py
                   ${PROJECT_SOURCE_DIR})
  set_tests_properties(kit_documents_every_block_run PROPERTIES
                       ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

  # Every section the header or a kit's README names is in that kit's README.
  add_test(NAME readme_sections_named_exist
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/cmake/check-readme-sections.py
                   ${PROJECT_SOURCE_DIR}/README-release.md ${PROJECT_SOURCE_DIR}/host/topten_host.h)
  set_tests_properties(readme_sections_named_exist PROPERTIES
                       ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

  # The names' Unicode tables are what Python's unicodedata gives.
  add_test(NAME host_name_tables
           COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/host/name_tables_test.py)
  set_tests_properties(host_name_tables PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

  # Configuring with a keyword that is not twelve lower-case letters must fail.
  add_test(NAME keyword_is_checked_at_configure
           COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/keyword-check
                   -G Ninja -DTOPTEN_TESTS=OFF -DTOPTEN_KEYWORD=RankingEntry)
  set_tests_properties(keyword_is_checked_at_configure PROPERTIES
    PASS_REGULAR_EXPRESSION "TOPTEN_KEYWORD must be exactly twelve lower-case ASCII letters")
endif()

# The host library names nothing of the C++ runtime, and a C game links its
# static archive with the C compiler alone and loads only the C library; the
# games so linked then play as the sample game does. (The sanitizers' and
# coverage builds add runtimes of their own.)
if(NOT TOPTEN_SANITIZE AND NOT TOPTEN_FUZZ AND NOT TOPTEN_COVERAGE)
  if(WIN32)
    set(host_binary $<TARGET_FILE:topten_host_dll>)
    set(c_games dynamic static)
  else()
    set(host_binary $<TARGET_FILE:topten_host_shared>)
    set(c_games dynamic)
  endif()
  add_test(NAME host_runtime_symbols
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-no-cxx-runtime.sh ${CMAKE_NM} ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:topten_host> ${host_binary})
  # The check itself sees a library that does use the runtime.
  add_library(cxx_runtime_user STATIC testing/cxx_runtime_user.cpp)
  add_test(NAME host_runtime_symbols_sees_the_runtime
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-no-cxx-runtime.sh ${CMAKE_NM} ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:cxx_runtime_user>)
  set_tests_properties(host_runtime_symbols_sees_the_runtime PROPERTIES LABELS "no-emulator"
                       PASS_REGULAR_EXPRESSION "cxx_runtime_user.a names the C\\+\\+ runtime:.*_Znw")
  set(c_link_dir ${CMAKE_BINARY_DIR}/c-link)
  add_test(NAME host_static_c_link
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-c-link.sh ${TOPTEN_PLATFORM} ${CMAKE_C_COMPILER}
                   ${CMAKE_OBJDUMP} $<TARGET_FILE:topten_host> ${PROJECT_SOURCE_DIR}/host
                   ${PROJECT_SOURCE_DIR}/examples/game.c ${c_link_dir})
  set_tests_properties(host_runtime_symbols host_static_c_link PROPERTIES LABELS "no-emulator")
  set_tests_properties(host_static_c_link PROPERTIES FIXTURES_SETUP c_linked_games)
  foreach(variant ${c_games})
    if(WIN32)
      add_test(NAME sample_game_c_${variant}
               COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/game_test.py
                       --wine ${sample_game_prefix} ${c_link_dir}/game-${variant}.exe
                       $<TARGET_FILE:topten> -- ${CMAKE_CROSSCOMPILING_EMULATOR})
      set_tests_properties(sample_game_c_${variant} PROPERTIES
                           RESOURCE_LOCK "sample_game_ranking;wine_user_data_folder")
    else()
      add_test(NAME sample_game_c_${variant}
               COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/game_test.py
                       ${c_link_dir}/game-${variant} ${TOPTEN_STARTED_TOPTEN}
                       -- ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    set_tests_properties(sample_game_c_${variant} PROPERTIES FIXTURES_REQUIRED c_linked_games)
  endforeach()
endif()

# The host library's file list, as README gives it, builds a game on its own.
add_test(NAME host_library_file_list
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-host-files.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${TOPTEN_PLATFORM}
                 ${CMAKE_BINARY_DIR}/host-file-list)
set_tests_properties(host_library_file_list PROPERTIES LABELS "no-emulator")

if(NOT CMAKE_CROSSCOMPILING)
  # The archive's C# and Delphi files and its README's Visual Basic
  # declarations match the header, call for call, and the records field by
  # field.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME host_declarations_match_the_header
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-declarations.py
                   ${PROJECT_SOURCE_DIR}/host/topten_host.h
                   ${PROJECT_SOURCE_DIR}/bindings/csharp/Topten.cs
                   ${PROJECT_SOURCE_DIR}/bindings/delphi/Topten.pas
                   ${PROJECT_SOURCE_DIR}/PROTOCOL-release.md)
  # The release READMEs for Windows and Linux from the one template.
  add_test(NAME make_readme
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-readme-test.py
                   ${PROJECT_SOURCE_DIR}/cmake/make-readme.py
                   ${PROJECT_SOURCE_DIR}/README-release.md)
endif()

if(TOPTEN_LINUX_RELEASE)
  include(cmake/kit-tests.cmake)
endif()
if(DEFINED TOPTEN_CSHARP_DLL)
  include(cmake/csharp-tests.cmake)
endif()
