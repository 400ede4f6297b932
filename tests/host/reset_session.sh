#!/bin/sh
# Runs inside xvfb-run: walker.bin is stuck on the motion test. Emulation > Reset walker...
# asks first: Escape keeps the walker as it is, Return resets it. The program saves (Ctrl+S)
# after each step, kept as NAME.state for the test to read.
# Prints NAME=VALUE lines. Arguments: the program, then the folder to run it in.
. "$(dirname "$0")/session_watch.sh"
start_walker_window "$1" "$2" 100
save_state_as walker.bin stuck.state

choose_reset_walker
xdotool key Escape
sleep 0.5
save_state_as walker.bin cancelled.state

choose_reset_walker
xdotool key Return
sleep 1
save_state_as walker.bin reset.state

xdotool key Escape
wait "$pid"
echo "status=$?"
