#!/bin/sh
# Runs inside xvfb-run: starts the program's window on the virtual display, checks its title
# and size, presses w (walking), Down (the centre button), opens the File menu and closes it
# with Escape, then presses Escape with xdotool, and waits for the program to end. Prints
# what it saw as NAME=VALUE lines for the test to check.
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

# Escape in an open menu closes the menu and leaves the program running. Paused, the window
# holds still, so a capture that differs from the first shows the menu open.
xdotool key p
sleep 0.5
xwd -id "$window" -silent >closed.xwd
xdotool mousemove --window "$window" 20 8 click 1
for attempt in $(seq 1 200); do
  xwd -id "$window" -silent >now.xwd
  cmp -s closed.xwd now.xwd || break
  sleep 0.1
done
echo "menu_opened=$(cmp -s closed.xwd now.xwd && echo no || echo yes)"
xdotool mousemove --window "$window" 150 100 key Escape
sleep 1
echo "alive_after_escape_in_menu=$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
xdotool key Escape
wait "$pid"
status=$?
echo "status=$status"
