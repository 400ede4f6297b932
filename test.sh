#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite, the web page's browser
# test included (its toolchain and browser are installed and the page built first).
# ./test.sh --native, or STEPWALKER_NATIVE=1, leaves the page out for a quicker run.
set -e
cd "$(dirname "$0")"
native="${STEPWALKER_NATIVE:-}"
for argument in "$@"; do
  case "$argument" in
    --native) native=1 ;;
    *) echo "usage: ./test.sh [--native]" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh
# Before the build's configure step, which registers the page's test only where Node.js is.
[ -n "$native" ] || ./web/install-deps.sh
./scripts/build.sh
[ -n "$native" ] || ./web/build.sh
cd "${BUILD_DIR:-build}"
if [ -n "$native" ]; then
  ctest --output-on-failure -j "$(nproc)" -E '^web_page$'
  exit
fi
ctest -N -R '^web_page$' | grep -q 'Total Tests: 1' || { echo "test.sh: the page's test is not registered" >&2; exit 1; }
# A page test that can't run fails instead of skipping.
STEPWALKER_REQUIRE_PAGE=1 ctest --output-on-failure -j "$(nproc)"
