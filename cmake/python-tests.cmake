# The Python binding (bindings/python) against the native shared library, the
# real program and the stand-ins. Debian's interpreter, which has pytest;
# another python3 earlier on PATH may not.
find_program(TOPTEN_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOPTEN_SYSTEM_PYTHON)
  add_test(NAME python_binding
           COMMAND ${TOPTEN_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider
                   bindings/python/test_topten_host.py
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(python_binding PROPERTIES
    TIMEOUT 1800
    ENVIRONMENT "TOPTEN_HOST_LIBRARY=$<TARGET_FILE:topten_host_shared>;TOPTEN_PROGRAM=$<TARGET_FILE:topten>;TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>;PYTHONDONTWRITEBYTECODE=1")

  # Sequences of host library calls on one exchange file, against the
  # reference model (testing/model/), with the real program and the stand-ins.
  add_test(NAME model_host_machine
           COMMAND ${TOPTEN_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/testing/model/test_host_machine.py)
  set_tests_properties(model_host_machine PROPERTIES
    TIMEOUT 3600
    ENVIRONMENT "TOPTEN_HOST_LIBRARY=$<TARGET_FILE:topten_host_shared>;TOPTEN_BINARY=$<TARGET_FILE:topten>;TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>;PYTHONDONTWRITEBYTECODE=1")

  # Random rankings read and entered through the library, against the real
  # program given the same request on a copy.
  add_test(NAME model_host_reading
           COMMAND ${TOPTEN_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/testing/model/test_host_reading.py)
  set_tests_properties(model_host_reading PROPERTIES
    TIMEOUT 3600
    ENVIRONMENT "TOPTEN_HOST_LIBRARY=$<TARGET_FILE:topten_host_shared>;TOPTEN_BINARY=$<TARGET_FILE:topten>;TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>;PYTHONDONTWRITEBYTECODE=1")

  # The Windows README's Python blocks, run as written against the native
  # library and program, and the package from the native wheel.
  add_test(NAME release_readme_python_sample
           COMMAND ${TOPTEN_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/check-readme-python.py
                   ${PROJECT_SOURCE_DIR}/README-release.md ${PROJECT_SOURCE_DIR}/cmake/make-readme.py
                   ${PROJECT_SOURCE_DIR}/bindings/python/topten_host.py
                   $<TARGET_FILE:topten_host_shared> $<TARGET_FILE:topten> ${TOPTEN_WHEEL_DIR})
else()
  # Missing, the binding's tests fail rather than vanish from the run.
  message(WARNING "/usr/bin/python3 not found: python_binding will fail "
                  "(scripts/install-deps.sh native installs it with pytest)")
  add_test(NAME python_binding COMMAND ${CMAKE_COMMAND} -E false)
  add_test(NAME model_host_machine COMMAND ${CMAKE_COMMAND} -E false)
  add_test(NAME model_host_reading COMMAND ${CMAKE_COMMAND} -E false)
  add_test(NAME release_readme_python_sample COMMAND ${CMAKE_COMMAND} -E false)
endif()

# The archive's C# and Delphi files, exactly as they ship, compiled (Mono's
# mcs, Free Pascal) and run against the native library and the real
# program: every function, the
# records' layout included. Visual Basic has no compiler in Debian; its
# declarations are only checked (host_declarations_match_the_header).
find_program(TOPTEN_MCS mcs)
find_program(TOPTEN_FPC fpc)
foreach(language csharp pascal)
  if(language STREQUAL "csharp")
    set(compiler ${TOPTEN_MCS})
    set(declarations ${PROJECT_SOURCE_DIR}/bindings/csharp/Topten.cs)
  else()
    set(compiler ${TOPTEN_FPC})
    set(declarations ${PROJECT_SOURCE_DIR}/bindings/delphi/Topten.pas)
  endif()
  if(TOPTEN_SYSTEM_PYTHON AND compiler)
    add_test(NAME declarations_${language}
             COMMAND ${TOPTEN_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/bindings/run_declarations.py
                     ${language} ${declarations}
                     $<TARGET_FILE:topten_host_shared> $<TARGET_FILE:topten>)
    set_tests_properties(declarations_${language} PROPERTIES TIMEOUT 1800)
  else()
    # Missing, the test fails rather than vanishes from the run.
    message(WARNING "mcs or fpc not found: declarations_${language} will fail "
                    "(scripts/install-deps.sh native installs them)")
    add_test(NAME declarations_${language} COMMAND ${CMAKE_COMMAND} -E false)
  endif()
endforeach()
