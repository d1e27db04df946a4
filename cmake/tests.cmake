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
  testing/process-${TOPTEN_PLATFORM}.cpp)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_support PUBLIC GTest::gtest)
if(NOT WIN32)
  # Preloaded into topten by the fault tests to kill it at a chosen write.
  add_library(fault_shim MODULE testing/fault_shim-posix.cpp)
  target_link_libraries(fault_shim PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(test_support PRIVATE TOPTEN_FAULT_SHIM="$<TARGET_FILE:fault_shim>")
endif()

function(topten_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE topten_run test_support GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # One ctest entry per program: every test start under Wine costs time.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

topten_test(ranking_test ranking/ranking_test.cpp)
topten_test(fileio_test fileio/fileio_test.cpp fileio/fileio_test-${TOPTEN_PLATFORM}.cpp)
topten_test(run_test app/run_test.cpp)
if(WIN32)
  topten_test(topten_test app/topten_test.cpp app/topten_sharing_test-win32.cpp)
else()
  topten_test(topten_test app/topten_test.cpp app/topten_tail_test-posix.cpp
              app/topten_faults_test-posix.cpp)
  add_dependencies(topten_test fault_shim)
endif()
add_dependencies(topten_test topten)

# The host library against the real program, and stand-ins for a program
# that never finishes and one that leaves no place.
add_executable(stand_in_sleeps testing/stand_in.cpp)
target_compile_definitions(stand_in_sleeps PRIVATE STAND_IN_SLEEPS)
add_executable(stand_in_does_nothing testing/stand_in.cpp)
if(WIN32)
  topten_test(topten_host_test host/topten_host_test.cpp host/topten_host_test-win32.cpp)
else()
  topten_test(topten_host_test host/topten_host_test.cpp)
endif()
target_link_libraries(topten_host_test PRIVATE topten_host)
add_dependencies(topten_host_test topten stand_in_sleeps stand_in_does_nothing)

# The example as a game would run it, on a ranking of its own.
add_test(NAME host_example_setup
         COMMAND ${CMAKE_COMMAND} -E rm -f example-ranking.txt example-ranking.txt.sys)
add_test(NAME host_example
         COMMAND host_example $<TARGET_FILE_NAME:topten> example-ranking.txt Hanako 78400)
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

  # The shipped program's headers, read with the cross toolchain's objdump.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(pe_format pei-i386)
  else()
    set(pe_format pei-x86-64)
  endif()
  add_test(NAME topten_exe_headers
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-pe.sh ${CMAKE_OBJDUMP}
                   $<TARGET_FILE:topten> ${pe_format} ${PROJECT_VERSION})
  set_tests_properties(topten_exe_headers PROPERTIES LABELS "no-emulator")

  add_test(NAME release_archive
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-archive.sh ${CMAKE_BINARY_DIR}
                   topten-${PROJECT_VERSION}-${TOPTEN_ARCHIVE_PLATFORM})
  set_tests_properties(release_archive PROPERTIES LABELS "no-emulator")
endif()

if(NOT CMAKE_CROSSCOMPILING AND NOT TOPTEN_FUZZ)
  # The fuzz targets' checks over every input of the corpus, without
  # libFuzzer: what fuzzing once found stays fixed in every build.
  foreach(target merge_fuzz run_fuzz)
    add_executable(${target}_replay fuzz/${target}.cpp fuzz/replay_main-posix.cpp)
    target_link_libraries(${target}_replay PRIVATE topten_run)
    add_test(NAME ${target}_corpus COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus)
  endforeach()
endif()

if(NOT CMAKE_CROSSCOMPILING)
  # Whole runs of topten checked byte for byte against the reference model
  # (testing/model/), on inputs Hypothesis builds by structure; the model's
  # own hand-worked cases first. Debian's Python, which has Hypothesis.
  foreach(suite self_check command_line exchange)
    string(REPLACE "self_check" "model" file ${suite})
    add_test(NAME model_${suite}
             COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                     ${PROJECT_SOURCE_DIR}/testing/model/test_${file}.py)
    set_tests_properties(model_${suite} PROPERTIES
      ENVIRONMENT "TOPTEN_BINARY=$<TARGET_FILE:topten>;TOPTEN_KEYWORD=${TOPTEN_KEYWORD};PYTHONDONTWRITEBYTECODE=1"
      TIMEOUT 600)
  endforeach()

  # Configuring with a keyword that is not twelve lower-case letters must fail.
  add_test(NAME keyword_is_checked_at_configure
           COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/keyword-check
                   -G Ninja -DTOPTEN_TESTS=OFF -DTOPTEN_KEYWORD=RankingEntry)
  set_tests_properties(keyword_is_checked_at_configure PROPERTIES
    PASS_REGULAR_EXPRESSION "TOPTEN_KEYWORD must be exactly twelve lower-case ASCII letters")
endif()
