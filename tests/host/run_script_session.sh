#!/bin/sh
# Runs inside xvfb-run: ./run.sh with a relative walker path, started from a folder other than
# the checkout, on a machine without a sound device. Prints NAME=VALUE lines.
# Arguments: run.sh, the folder to run it in (holding sub/), then the build folder.
. "$(dirname "$0")/session_watch.sh"
run_script="$1"
cd "$2" || exit 2
BUILD_DIR="$3" SDL_AUDIODRIVER=no-such-driver "$run_script" sub/relative.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 240
# run.sh checks the packages and the build first.
wait_for_window "$pid" 180
xdotool windowfocus --sync "$window"
echo "title=$(wait_for_title relative.bin)"
xdotool key Escape
wait "$pid"
echo "status=$?"
