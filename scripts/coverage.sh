#!/bin/sh
# Line and branch coverage of app/, fileio/, ranking/ and the host library
# (host/) by the native tests (GCC --coverage, gcovr). A report, not a gate:
# prints the summary and the lines and branches no test takes, and writes
# build/coverage/report.html.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh native coverage
cmake --preset coverage >/dev/null
cmake --build --preset coverage
find build/coverage -name '*.gcda' -delete
# A run under a file-size limit cannot write its counters either; libgcov's
# complaint would otherwise count as output from topten.
GCOV_ERROR_FILE=/dev/null ctest --preset coverage >build/coverage/ctest.log 2>&1 || { cat build/coverage/ctest.log; exit 1; }
tail -n 3 build/coverage/ctest.log
set -- --root . --object-directory build/coverage \
  --filter 'app/' --filter 'fileio/' --filter 'ranking/' --filter 'host/' --exclude '.*_test.*' \
  --exclude-unreachable-branches --exclude-throw-branches
# Counters are searched for in this build only: the Windows builds' Wine
# prefixes link to / itself.
set -- "$@" build/coverage
gcovr "$@" --html-details build/coverage/report.html >/dev/null
gcovr "$@" --branches --txt
gcovr "$@" --txt
