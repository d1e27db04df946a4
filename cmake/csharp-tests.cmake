# Topten.dll and its NuGet package (csharp.cmake): natively, the library's
# tests under Mono against the native library, the real program and the
# stand-ins, and the package installed by Debian's nuget with the sample game
# built against it; in the Windows build, the same tests compiled for each
# width (no .NET runtime runs under Wine here).
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  return()  # Linux of another processor: Mono here runs no program of it
elseif(CMAKE_CROSSCOMPILING)
  foreach(platform x86 x64)
    foreach(program bindings/csharp/library_test.cs examples/game.cs)
      get_filename_component(name ${program} NAME_WE)
      add_test(NAME csharp_${name}_compiles_${platform}
               COMMAND ${TOPTEN_MCS} -nologo -warnaserror -platform:${platform}
                       -r:Facades/netstandard.dll -r:${TOPTEN_CSHARP_DLL}
                       -out:${TOPTEN_CSHARP_DIR}/${name}-${platform}.exe
                       ${PROJECT_SOURCE_DIR}/${program})
      set_tests_properties(csharp_${name}_compiles_${platform} PROPERTIES LABELS "no-emulator")
    endforeach()
  endforeach()
  return()
endif()
add_test(NAME csharp_library
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/bindings/csharp/run_library_test.py
                 ${TOPTEN_CSHARP_DLL} $<TARGET_FILE:topten_host_shared> $<TARGET_FILE:topten>
                 $<TARGET_FILE_DIR:stand_in_sleeps> ${PROJECT_VERSION})
set_tests_properties(csharp_library PROPERTIES TIMEOUT 1800)
add_test(NAME csharp_package
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check-nupkg.py ${TOPTEN_NUPKG}
                 ${TOPTEN_CSHARP_DLL} ${TOPTEN_SOURCE_DATE_EPOCH} ${PROJECT_VERSION}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(csharp_package PROPERTIES TIMEOUT 1800 LABELS "kit;release")
# The Linux README's C# lines, run as written from the unpacked archive.
add_test(NAME linux_readme_csharp
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/kit/check-readme-csharp.py
                 ${PROJECT_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.tar.gz
                 "${PROJECT_BINARY_DIR}/kit Zoë ランキング/readme csharp" ${PROJECT_SOURCE_DIR})
set_tests_properties(linux_readme_csharp PROPERTIES FIXTURES_REQUIRED linux_archive_unpacked
                     LABELS "kit;release" TIMEOUT 900)
