# The .NET library and its NuGet package, for the release archives:
#   csharp/Topten.dll, Topten.xml   the library (.NET Standard 2.0) and its
#                                   documentation, compiled by Mono's mcs
#   csharp/Topten.<version>.nupkg   the package: the library, and the host
#                                   library and program of each platform
#                                   under runtimes/<platform>/native/
# Included by the build that makes an archive, the 32-bit Windows one and
# the native Linux one; each builds the other platforms' native files in a
# half of its own, with the same sources, build type and time, so both
# make the same package. Halves make neither.
if(DEFINED TOPTEN_DRIVING_BUILD_EPOCH)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(TOPTEN_MCS mcs)
# Compiled against mscorlib of the oldest .NET Framework that carries .NET
# Standard 2.0, then referred to netstandard (csharp-netstandard.py), which
# Mono's facade lists.
set(TOPTEN_MONO_MSCORLIB /usr/lib/mono/4.6.1-api/mscorlib.dll CACHE FILEPATH
    "Mono's .NET Framework 4.6.1 reference mscorlib.dll")
set(TOPTEN_NETSTANDARD_FACADE /usr/lib/mono/4.5/Facades/netstandard.dll CACHE FILEPATH
    "Mono's netstandard.dll facade")
if(NOT TOPTEN_MCS OR NOT EXISTS ${TOPTEN_MONO_MSCORLIB} OR NOT EXISTS ${TOPTEN_NETSTANDARD_FACADE})
  message(FATAL_ERROR "Topten.dll needs Mono's mcs and reference assemblies "
                      "(scripts/install-deps.sh installs mono-devel)")
endif()

set(TOPTEN_CSHARP_DIR ${PROJECT_BINARY_DIR}/csharp)
set(TOPTEN_CSHARP_DLL ${TOPTEN_CSHARP_DIR}/Topten.dll)
set(TOPTEN_CSHARP_XML ${TOPTEN_CSHARP_DIR}/Topten.xml)
set(TOPTEN_NUPKG ${TOPTEN_CSHARP_DIR}/Topten.${PROJECT_VERSION}.nupkg)
configure_file(${PROJECT_SOURCE_DIR}/bindings/csharp/Version.cs.in ${TOPTEN_CSHARP_DIR}/Version.cs
               @ONLY)
# In a fixed order, named relative to their folder: mcs's output depends only
# on what it is given.
set(csharp_sources AssemblyInfo.cs Topten.cs Status.cs Text.cs ToptenException.cs PlayerName.cs
    RankingLine.cs Ranking.cs PendingEntry.cs)
list(TRANSFORM csharp_sources PREPEND ${PROJECT_SOURCE_DIR}/bindings/csharp/
     OUTPUT_VARIABLE csharp_paths)
add_custom_command(
  OUTPUT ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOPTEN_CSHARP_DIR}/mcs
  COMMAND ${TOPTEN_MCS} -nologo -target:library -nostdlib -r:${TOPTEN_MONO_MSCORLIB} -debug-
          -optimize+ -warnaserror -doc:${TOPTEN_CSHARP_DIR}/mcs/Topten.xml
          -out:${TOPTEN_CSHARP_DIR}/mcs/Topten.dll ${csharp_sources} ${TOPTEN_CSHARP_DIR}/Version.cs
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/csharp-netstandard.py
          ${TOPTEN_CSHARP_DIR}/mcs/Topten.dll ${TOPTEN_CSHARP_DLL} ${TOPTEN_NETSTANDARD_FACADE}
  COMMAND ${CMAKE_COMMAND} -E copy ${TOPTEN_CSHARP_DIR}/mcs/Topten.xml ${TOPTEN_CSHARP_XML}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/csharp
  DEPENDS ${csharp_paths} ${TOPTEN_CSHARP_DIR}/Version.cs
          ${PROJECT_SOURCE_DIR}/cmake/csharp-netstandard.py
  COMMENT "Topten.dll (.NET Standard 2.0)"
  VERBATIM)
add_custom_target(topten_csharp ALL DEPENDS ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML})

# The package is made where its Linux files are built, x86-64; a Linux
# archive of another processor carries the library alone, for Mono there.
if(NOT WIN32 AND NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  install(FILES ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/csharp)
  install(FILES examples/game.cs DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  if(TARGET package)
    add_dependencies(package topten_csharp)
  endif()
  return()
endif()

# The other platforms' native files, each from a half of this build
# (half_arguments: more settings for the half).
include(ExternalProject)
function(topten_native_half name toolchain build_type)
  if(toolchain)
    set(toolchain_arg -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain})
    set(targets topten topten_host_dll)
  else()
    set(toolchain_arg "")
    set(targets topten topten_host_shared)
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${name}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS ${toolchain_arg} -DCMAKE_BUILD_TYPE=${build_type} -DTOPTEN_TESTS=OFF
               -DTOPTEN_KEYWORD=${TOPTEN_KEYWORD}
               -DTOPTEN_DRIVING_BUILD_EPOCH=${TOPTEN_SOURCE_DATE_EPOCH} ${half_arguments}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${targets}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ARGN}
    INSTALL_COMMAND "")
endfunction()

find_program(TOPTEN_HOST_STRIP strip)
set(native ${TOPTEN_CSHARP_DIR}/native)
set(so libtopten_host.so.${PROJECT_VERSION})
if(WIN32)
  # This build is win-x86; its 64-bit half (release-archive.cmake) win-x64;
  # the Linux files come from a half built as the native preset builds them
  # and stripped as the Linux archive's are.
  set(linux_half ${PROJECT_BINARY_DIR}/topten_linux_half)
  set(half_arguments -DTOPTEN_BUILD_FOLDER_NAMED=build/native)
  topten_native_half(topten_linux_half "" RelWithDebInfo ${linux_half}/topten ${linux_half}/${so})
  set(x86_program $<TARGET_FILE:topten>)
  set(x86_library $<TARGET_FILE:topten_host_dll>)
  set(x64_library ${TOPTEN_X64_DIR}/topten_host.dll)
  set(linux_program ${linux_half}/topten)
  set(linux_library ${linux_half}/${so})
  set(native_targets topten topten_host_dll topten_x64 topten_linux_half)
else()
  foreach(compiler i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix)
    find_program(TOPTEN_HAS_${compiler} ${compiler})
    if(NOT TOPTEN_HAS_${compiler})
      message(FATAL_ERROR "The NuGet package's Windows files need ${compiler} "
                          "(scripts/install-deps.sh native installs it)")
    endif()
  endforeach()
  foreach(width x86 x64)
    if(width STREQUAL x86)
      set(toolchain mingw-i686.cmake)
    else()
      set(toolchain mingw-x86_64.cmake)
    endif()
    set(half ${PROJECT_BINARY_DIR}/topten_windows_${width}_half)
    topten_native_half(topten_windows_${width}_half ${toolchain} Release
                       ${half}/topten.exe ${half}/topten_host.dll)
    set(${width}_library ${half}/topten_host.dll)
  endforeach()
  set(x86_program ${PROJECT_BINARY_DIR}/topten_windows_x86_half/topten.exe)
  set(linux_program $<TARGET_FILE:topten>)
  set(linux_library $<TARGET_FILE:topten_host_shared>)
  set(native_targets topten topten_host_shared topten_windows_x86_half topten_windows_x64_half)
endif()

# What each platform's folder holds: its host library, and the program. On
# both Windows platforms the program is the 32-bit topten.exe, the one the
# Windows archive ships with a game of either width: it runs on every
# Windows, and a game shares only files with it, never memory.
set(package_files
    LICENSE=${PROJECT_SOURCE_DIR}/LICENSE
    README.md=${PROJECT_SOURCE_DIR}/bindings/csharp/README.md
    lib/netstandard2.0/Topten.dll=${TOPTEN_CSHARP_DLL}
    lib/netstandard2.0/Topten.xml=${TOPTEN_CSHARP_XML}
    runtimes/win-x86/native/topten_host.dll=${x86_library}
    runtimes/win-x86/native/topten.exe=${x86_program}
    runtimes/win-x64/native/topten_host.dll=${x64_library}
    runtimes/win-x64/native/topten.exe=${x86_program}
    runtimes/linux-x64/native/libtopten_host.so=${native}/libtopten_host.so
    runtimes/linux-x64/native/topten=${native}/topten)
add_custom_command(
  OUTPUT ${TOPTEN_NUPKG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${native}
  COMMAND ${TOPTEN_HOST_STRIP} -o ${native}/topten ${linux_program}
  COMMAND ${TOPTEN_HOST_STRIP} -o ${native}/libtopten_host.so ${linux_library}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-nupkg.py ${TOPTEN_NUPKG}
          ${TOPTEN_SOURCE_DATE_EPOCH} ${PROJECT_VERSION} ${package_files}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-nupkg.py ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/bindings/csharp/README.md ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML}
          ${x86_program} ${x86_library} ${x64_library} ${linux_program} ${linux_library}
          ${native_targets}
  COMMENT "NuGet package Topten.${PROJECT_VERSION}.nupkg"
  VERBATIM)
add_custom_target(topten_nupkg ALL DEPENDS ${TOPTEN_NUPKG})

# The archives' entries: in the Windows archive's bindings/, beside
# Topten.cs; in the Linux tree's share/topten/csharp/.
set(TOPTEN_CSHARP_ARCHIVE_ENTRIES bindings/Topten.dll=${TOPTEN_CSHARP_DLL}
    bindings/Topten.xml=${TOPTEN_CSHARP_XML}
    bindings/Topten.${PROJECT_VERSION}.nupkg=${TOPTEN_NUPKG})
set(TOPTEN_CSHARP_ARCHIVE_INPUTS ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML} ${TOPTEN_NUPKG})
list(APPEND TOPTEN_CSHARP_ARCHIVE_ENTRIES examples/game.cs=${PROJECT_SOURCE_DIR}/examples/game.cs)
list(APPEND TOPTEN_CSHARP_ARCHIVE_INPUTS ${PROJECT_SOURCE_DIR}/examples/game.cs)
if(NOT WIN32)
  install(FILES ${TOPTEN_CSHARP_DLL} ${TOPTEN_CSHARP_XML} ${TOPTEN_NUPKG}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/topten/csharp)
  install(FILES examples/game.cs DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
if(TARGET package AND NOT WIN32)
  add_dependencies(package topten_csharp topten_nupkg)
endif()
