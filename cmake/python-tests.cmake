# The Python binding (bindings/python) against the native shared library, the
# real program and the stand-ins. Debian's interpreter, which has pytest;
# another python3 earlier on PATH may not.
find_program(TOPTEN_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOPTEN_SYSTEM_PYTHON)
  add_test(NAME python_binding
           COMMAND ${TOPTEN_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider bindings/python
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(python_binding PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "TOPTEN_HOST_LIBRARY=$<TARGET_FILE:topten_host_shared>;TOPTEN_PROGRAM=$<TARGET_FILE:topten>;TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>;PYTHONDONTWRITEBYTECODE=1")

  # Sequences of host library calls on one exchange file, against the
  # reference model (testing/model/), with the real program and the stand-ins.
  add_test(NAME model_host_machine
           COMMAND ${TOPTEN_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider
                   ${PROJECT_SOURCE_DIR}/testing/model/test_host_machine.py)
  set_tests_properties(model_host_machine PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "TOPTEN_HOST_LIBRARY=$<TARGET_FILE:topten_host_shared>;TOPTEN_BINARY=$<TARGET_FILE:topten>;TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>;PYTHONDONTWRITEBYTECODE=1")
else()
  # Missing, the binding's tests fail rather than vanish from the run.
  message(WARNING "/usr/bin/python3 not found: python_binding will fail "
                  "(scripts/install-deps.sh native installs it with pytest)")
  add_test(NAME python_binding COMMAND ${CMAKE_COMMAND} -E false)
  add_test(NAME model_host_machine COMMAND ${CMAKE_COMMAND} -E false)
endif()
