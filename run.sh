#!/bin/sh
# Installs what is missing, builds what the program needs to start (the program, our ROM and
# the demo walker), and starts it. Paths given to it are taken from the folder it is run in.
# With no arguments it opens the demo walker, copied once into the user data folder so that
# its progress survives rebuilds. BUILD_DIR picks another build folder (default: build).
set -e
checkout="$(cd "$(dirname "$0")" && pwd)"
build_dir="${BUILD_DIR:-$checkout/build}"
case "$build_dir" in /*) ;; *) build_dir="$checkout/$build_dir" ;; esac
"$checkout/scripts/install-deps.sh"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$checkout" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build_dir" -j "$(nproc)" --target stepwalker generate_rom generate_pack
if [ "$#" -eq 0 ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/stepwalker"
  mkdir -p "$data_dir"
  if [ -f "$build_dir/demo-walker.bin" ] && [ ! -e "$data_dir/demo-walker.bin" ]; then
    cp "$build_dir/demo-walker.bin" "$data_dir/demo-walker.bin"
  fi
  exec "$build_dir/stepwalker" --rom "$build_dir/PWROM.bin" "$data_dir/demo-walker.bin"
fi
exec "$build_dir/stepwalker" --rom "$build_dir/PWROM.bin" "$@"
