# The wheels' tests (python-wheel.cmake). Each wheel's files as pip takes
# them for its platform; natively the package installed from its wheel into
# fresh venvs, offline: entering a result with nothing else set, its own
# tests, the pygame sample played headless, and the archive README's Python
# quick start as written. Debian's interpreter, which has pip, venv, pytest,
# mypy and pygame. Every path holds a space and non-ASCII characters.
find_program(TOPTEN_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(check_wheel ${PROJECT_SOURCE_DIR}/cmake/check-wheel.py)
set(run_installed ${PROJECT_SOURCE_DIR}/bindings/python/run_installed.py)
set(python_root "${PROJECT_BINARY_DIR}/python Zoë ランキング")

if(WIN32)
  # No Windows Python here: the files are checked, not loaded.
  add_test(NAME python_wheel_win32
           COMMAND ${TOPTEN_SYSTEM_PYTHON} ${check_wheel} ${TOPTEN_WHEEL_WIN32} win32 i386
                   ${TOPTEN_SOURCE_DATE_EPOCH} ${TOPTEN_WHEEL_SOURCE}
                   $<TARGET_FILE:topten_host_dll> $<TARGET_FILE:topten>)
  add_test(NAME python_wheel_win_amd64
           COMMAND ${TOPTEN_SYSTEM_PYTHON} ${check_wheel} ${TOPTEN_WHEEL_WIN_AMD64} win_amd64 x86-64
                   ${TOPTEN_SOURCE_DATE_EPOCH} ${TOPTEN_WHEEL_SOURCE}
                   ${TOPTEN_X64_DIR}/topten_host.dll ${TOPTEN_X64_DIR}/topten.exe)
  set_tests_properties(python_wheel_win32 python_wheel_win_amd64 PROPERTIES LABELS "no-emulator")
  return()
endif()

# The binaries as the release archive holds them, stripped (kit-tests.cmake
# unpacks it there).
set(unpacked "${PROJECT_BINARY_DIR}/kit Zoë ランキング/unpacked/${TOPTEN_ARCHIVE_NAME}")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(machine aarch64)
else()
  set(machine x86-64)
endif()
add_test(NAME python_wheel_linux
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${check_wheel} ${TOPTEN_WHEEL_DIR} - ${machine}
                 ${PROJECT_BINARY_DIR}/linux-archive-epoch.txt ${TOPTEN_WHEEL_SOURCE}
                 ${unpacked}/lib/libtopten_host.so.${PROJECT_VERSION} ${unpacked}/bin/topten)
set_tests_properties(python_wheel_linux PROPERTIES FIXTURES_REQUIRED linux_archive_unpacked
                     LABELS "kit;release")

# The wheel script on each kind of binary, and what it refuses.
add_test(NAME make_wheel
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/make-wheel-test.py
                 ${PROJECT_SOURCE_DIR}/cmake/make-wheel.py ${TOPTEN_WHEEL_SOURCE}
                 ${PROJECT_SOURCE_DIR}/LICENSE $<TARGET_FILE:topten_host_shared>
                 $<TARGET_FILE:topten> ${CMAKE_OBJDUMP} ${CMAKE_SYSTEM_PROCESSOR})

if(CMAKE_CROSSCOMPILING)
  return()  # another machine's wheel: its files are checked, not loaded
endif()

# The Linux README's Python quick start, run as written from the archive.
add_test(NAME linux_readme_python_quick_start
         COMMAND ${TOPTEN_SYSTEM_PYTHON}
                 ${PROJECT_SOURCE_DIR}/cmake/kit/check-readme-python-quick-start.py
                 ${PROJECT_BINARY_DIR}/${TOPTEN_ARCHIVE_NAME}.tar.gz "${python_root}/readme")
set_tests_properties(linux_readme_python_quick_start PROPERTIES
                     FIXTURES_REQUIRED linux_archive_unpacked LABELS "kit;release" TIMEOUT 600)

# A venv with the wheel alone: a result entered with no file, variable or
# path set (HOME is the test's own, as a player's would be).
set(offline_home "${python_root}/home")
add_test(NAME python_wheel_offline_entry
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${run_installed} "${python_root}/offline venv"
                 ${TOPTEN_WHEEL_DIR} HOME=${offline_home} XDG_DATA_HOME=
                 -- {python} -c
                 "import topten; r = topten.Ranking.for_game('Zoë'); p = r.enter('花子', 78400); print(p, r.read()[0]); assert p == 1, p")
set_tests_properties(python_wheel_offline_entry PROPERTIES
  PASS_REGULAR_EXPRESSION "^1 Entry\\(place=1, name='花子', score=78400, score_text='78400'\\)")
add_test(NAME python_wheel_offline_entry_setup
         COMMAND ${CMAKE_COMMAND} -E rm -rf ${offline_home})
set_tests_properties(python_wheel_offline_entry_setup PROPERTIES
                     FIXTURES_SETUP python_offline_home)
set_tests_properties(python_wheel_offline_entry PROPERTIES FIXTURES_REQUIRED python_offline_home)

# The package's tests, against the installed wheel (the venv also sees
# Debian's pytest, never the source tree); then the low-level module's own
# tests on the installed topten.lowlevel, with the wheel's library and
# program.
add_test(NAME python_package
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${run_installed} --system-site-packages
                 "${python_root}/test venv" ${TOPTEN_WHEEL_DIR}
                 TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>
                 TOPTEN_EXPECTED_VERSION=${PROJECT_VERSION}
                 -- {python} -m pytest -q -p no:cacheprovider --import-mode=importlib
                 ${TOPTEN_WHEEL_SOURCE}/tests)
add_test(NAME python_package_lowlevel
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${run_installed} --system-site-packages
                 "${python_root}/lowlevel venv" ${TOPTEN_WHEEL_DIR}
                 TOPTEN_STAND_INS=$<TARGET_FILE_DIR:stand_in_sleeps>
                 TOPTEN_LOWLEVEL_FROM_PACKAGE=1
                 -- {python} -m pytest -q -p no:cacheprovider --import-mode=importlib
                 ${TOPTEN_WHEEL_SOURCE}/test_topten_host.py)
set_tests_properties(python_package python_package_lowlevel PROPERTIES TIMEOUT 1800)

# The pygame sample, played headless from the installed wheel.
add_test(NAME python_pygame_sample
         COMMAND ${TOPTEN_SYSTEM_PYTHON} ${run_installed} --system-site-packages
                 "${python_root}/pygame venv" ${TOPTEN_WHEEL_DIR}
                 "XDG_DATA_HOME=${python_root}/pygame data" SDL_VIDEODRIVER=dummy
                 SDL_AUDIODRIVER=dummy
                 -- {python} ${PROJECT_SOURCE_DIR}/examples/pygame_game_test.py)
add_test(NAME python_pygame_sample_setup
         COMMAND ${CMAKE_COMMAND} -E rm -rf "${python_root}/pygame data")
set_tests_properties(python_pygame_sample_setup PROPERTIES FIXTURES_SETUP python_pygame_data)
set_tests_properties(python_pygame_sample PROPERTIES FIXTURES_REQUIRED python_pygame_data
                     TIMEOUT 900)

# The package and the sample, type-checked as strictly as mypy can.
find_program(TOPTEN_MYPY mypy PATHS /usr/bin NO_DEFAULT_PATH)
if(TOPTEN_MYPY)
  add_test(NAME python_mypy_strict
           COMMAND ${TOPTEN_MYPY} --strict --cache-dir ${python_root}/mypy-cache
                   ${TOPTEN_WHEEL_SOURCE}/topten ${PROJECT_SOURCE_DIR}/examples/pygame_game.py)
  set_tests_properties(python_mypy_strict PROPERTIES
                       ENVIRONMENT "MYPYPATH=${TOPTEN_WHEEL_SOURCE}")
else()
  message(WARNING "mypy not found: python_mypy_strict will fail "
                  "(scripts/install-deps.sh native installs it)")
  add_test(NAME python_mypy_strict COMMAND ${CMAKE_COMMAND} -E false)
endif()
