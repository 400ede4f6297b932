#!/bin/sh
# Runs inside xvfb-run: starts the program's window on the virtual display, checks its title
# and size, presses w (walking), Down (the centre button) and Escape with xdotool, and waits
# for the program to end. Prints what it saw as NAME=VALUE lines for the test to check.
# Arguments: the program, then the folder to run it in (holding PWROM.bin).
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
# A program that doesn't react ends after 40 s instead of outliving the test.
(for tenth in $(seq 1 400); do sleep 0.1; kill -0 "$pid" 2>/dev/null || exit 0; done; kill "$pid") &

window=""
for attempt in $(seq 1 200); do
  window=$(xdotool search --onlyvisible --name '^Stepwalker' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "window=none"; kill "$pid"; exit 3; }

echo "title_at_start=$(xdotool getwindowname "$window")"
echo "size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
xdotool windowfocus --sync "$window"
xdotool key w
# The title follows the motion mode within a pass; give a loaded machine a few seconds.
for attempt in $(seq 1 50); do
  title=$(xdotool getwindowname "$window")
  [ "$title" != "Stepwalker" ] && break
  sleep 0.1
done
echo "title_walking=$title"
xdotool key Down
sleep 0.3
xdotool key Escape
wait "$pid"
status=$?
echo "status=$status"
