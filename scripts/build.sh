#!/bin/sh
# Configures and builds into $BUILD_DIR (default: build) with extra CMake arguments in $CMAKE_ARGS.
set -e
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" $CMAKE_ARGS
cmake --build "$build_dir" -j "$(nproc)"
