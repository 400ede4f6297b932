#!/bin/sh
# Kills the program with SIGKILL at random instants during its saves, RUNS times (default 300),
# and checks after every kill that the EEPROM file and the state file are each a whole old or
# a whole new file, and that a state left beside an EEPROM image it wasn't saved with is one
# the next start ignores. The test suite runs a short version of the same test.
#
#   scripts/kill-test.sh [RUNS]        (after a build; BUILD_DIR defaults to build)
set -e
cd "$(dirname "$0")/.."
STEPWALKER_KILL_RUNS="${1:-300}" exec "${BUILD_DIR:-build}/tests/tests_host" --gtest_filter='KilledDuringSave.*'
