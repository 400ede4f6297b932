#!/bin/sh
# Runs inside xvfb-run: the demo walker at home with its display on. Clicks on the buttons
# under the screen: Centre opens the menu, Right moves its cursor, Walk and Run switch the
# motion as w and r do. Saves (Ctrl+S) after the clicks as NAME.state; prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in.
. "$(dirname "$0")/session_watch.sh"
start_walker_window "$1" "$2" 100
sleep 0.5

click_walker_button Centre
sleep 1
save_state_as walker.bin after_centre.state
click_walker_button Right
sleep 1
save_state_as walker.bin after_right.state

click_walker_button Walk
echo "title_walk=$(wait_for_title '(walking)')"
click_walker_button Run
echo "title_run=$(wait_for_title '(running)')"
click_walker_button Run
sleep 0.5
echo "title_still=$(window_title)"

xdotool key Escape
wait "$pid"
echo "status=$?"
