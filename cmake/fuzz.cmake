# libFuzzer targets. Everything in this build carries the address and
# undefined-behaviour sanitizers and the fuzzer's coverage hooks.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TOPTEN_FUZZ needs clang (use the fuzz preset)")
endif()
foreach(target merge_fuzz run_fuzz)
  add_executable(${target} fuzz/${target}.cpp)
  target_link_libraries(${target} PRIVATE topten_run)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
# The host library's own inputs: typed names, stored names, ranking files.
foreach(target name_from_utf8_fuzz name_to_utf8_fuzz read_fuzz)
  add_executable(${target} fuzz/${target}.cpp)
  target_link_libraries(${target} PRIVATE topten_host)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
