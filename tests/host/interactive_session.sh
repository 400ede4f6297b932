#!/bin/sh
# Runs inside xvfb-run: starts the program's window on the virtual display, checks its title
# and size, presses w (walking), Down (the centre button) and Escape with xdotool, and waits
# for the program to end. Prints what it saw as NAME=VALUE lines for the test to check.
# Arguments: the program, then the folder to run it in (holding PWROM.bin).
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid"
wait_for_window "$pid"

echo "title_at_start=$(wait_for_title walker.bin)"
echo "size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
xdotool windowfocus --sync "$window"
xdotool key w
# The title follows the motion mode within a pass; give a loaded machine a few seconds.
echo "title_walking=$(wait_for_title '(walking)')"
xdotool key Down
sleep 0.3
xdotool key Escape
wait "$pid"
status=$?
echo "status=$status"
