#!/bin/sh
# Installs what is missing, builds, and starts the emulator. With no arguments it opens the
# demo walker, copied once into the user data folder so that its progress survives rebuilds.
set -e
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
if [ "$#" -eq 0 ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/stepwalker"
  mkdir -p "$data_dir"
  if [ -f build/demo-walker.bin ] && [ ! -e "$data_dir/demo-walker.bin" ]; then
    cp build/demo-walker.bin "$data_dir/demo-walker.bin"
  fi
  exec ./build/stepwalker --rom build/PWROM.bin "$data_dir/demo-walker.bin"
fi
exec ./build/stepwalker --rom build/PWROM.bin "$@"
