# Shipped binaries and archives that anyone can rebuild bit for bit from the same
# commit, in any folder and at any time.
#
# The one time stamp a binary and the release archive carry is
# SOURCE_DATE_EPOCH (seconds since 1970, UTC): in a build that another
# drives (the archive's 64-bit half), that build's; else taken from the
# environment when set, else from the time of the last commit, else (a
# source tree without git) the fixed TOPTEN_FALLBACK_EPOCH.
set(TOPTEN_FALLBACK_EPOCH 1704067200)  # 2024-01-01 00:00:00 UTC

if(DEFINED TOPTEN_DRIVING_BUILD_EPOCH)
  set(TOPTEN_SOURCE_DATE_EPOCH "${TOPTEN_DRIVING_BUILD_EPOCH}")
  set(epoch_origin "the build that drives this one")
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TOPTEN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(epoch_origin "the environment")
else()
  set(TOPTEN_SOURCE_DATE_EPOCH ${TOPTEN_FALLBACK_EPOCH})
  set(epoch_origin "the fixed fallback (no git checkout)")
  find_program(TOPTEN_GIT git)
  if(TOPTEN_GIT)
    # Only this project's own checkout counts, not a repository that merely
    # holds an unpacked source tree somewhere below it.
    execute_process(COMMAND ${TOPTEN_GIT} rev-parse --show-toplevel --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dirs OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_failed ERROR_QUIET)
    if(NOT git_failed)
      string(REPLACE "\n" ";" git_dirs "${git_dirs}")
      list(GET git_dirs 0 git_top)
      list(GET git_dirs 1 git_dir)
      file(REAL_PATH ${git_top} git_top)
      file(REAL_PATH ${PROJECT_SOURCE_DIR} source_dir)
      if(git_top STREQUAL source_dir)
        execute_process(COMMAND ${TOPTEN_GIT} log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE git_failed ERROR_QUIET)
        if(NOT git_failed AND commit_time MATCHES "^[0-9]+$")
          set(TOPTEN_SOURCE_DATE_EPOCH ${commit_time})
          set(epoch_origin "the last commit")
        endif()
        # A new commit or checkout configures again, so the time follows it.
        if(EXISTS ${git_dir}/logs/HEAD)
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
        endif()
      endif()
    endif()
  endif()
endif()
# The archive's ZIP time fields start in 1980.
if(NOT TOPTEN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" OR TOPTEN_SOURCE_DATE_EPOCH LESS 315532800
   OR TOPTEN_SOURCE_DATE_EPOCH GREATER 4102444799)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds between 1980 and 2099, "
                      "got '${TOPTEN_SOURCE_DATE_EPOCH}'")
endif()
message(STATUS "SOURCE_DATE_EPOCH ${TOPTEN_SOURCE_DATE_EPOCH}, from ${epoch_origin}")

# No build folder in any output: sources and generated files are named
# relative to their tree (this covers __FILE__ and any debug information).
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
# The debug information names the build folder as the compiler's working
# folder, relative to the sources: a half built elsewhere for another build
# (csharp.cmake) names the folder of the preset it stands for, so that its
# stripped files are that preset's byte for byte (their build ID hashes it).
if(TOPTEN_BUILD_FOLDER_NAMED)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=${TOPTEN_BUILD_FOLDER_NAMED}>")
endif()

# Marks a program or DLL as shipped in the release archive: stripped of every
# symbol and debug section, linked with SOURCE_DATE_EPOCH set (MinGW's ld
# writes it as the PE time stamp, whatever the environment of whoever runs
# the build), and listed for release-archive.cmake.
function(topten_ship_binary target)
  target_link_options(${target} PRIVATE -s)
  set(launcher ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TOPTEN_SOURCE_DATE_EPOCH})
  set_target_properties(${target} PROPERTIES C_LINKER_LAUNCHER "${launcher}"
                                             CXX_LINKER_LAUNCHER "${launcher}")
  set_property(GLOBAL APPEND PROPERTY TOPTEN_SHIPPED_BINARIES ${target})
endfunction()
