#!/bin/sh
# Runs inside xvfb-run: the walker in walker.bin starts asleep. A tap of Return wakes it; w
# walks; Tab held fast-forwards; P pauses and P resumes. After each step the program saves
# (Ctrl+S) and the save state is kept as NAME.state for the test to read. Prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in (holding PWROM.bin and walker.bin).
. "$(dirname "$0")/session_watch.sh"
start_walker_window "$1" "$2" 150

save_state_as walker.bin before_tap.state
xdotool key Return
# A tap is a few milliseconds long; the display comes on within a second of device time.
woke=no
for attempt in $(seq 1 40); do
  save_state_as walker.bin after_tap.state
  [ "$(power_state_of after_tap.state)" = 2 ] && { woke=yes; break; }
  sleep 0.25
done
echo "woke=$woke"

xdotool key w
save_state_as walker.bin before_fast.state
wall_before=$(wall_seconds)
xdotool keydown Tab
sleep 3
xdotool keyup Tab
save_state_as walker.bin after_fast.state
wall_after=$(wall_seconds)
echo "fast_wall_seconds=$(awk -v a="$wall_before" -v b="$wall_after" 'BEGIN { printf "%.3f", b - a }')"

xdotool key p
save_state_as walker.bin paused_first.state
sleep 2
save_state_as walker.bin paused_second.state
xdotool key p
xdotool keydown Tab
sleep 2
xdotool keyup Tab
save_state_as walker.bin resumed.state

xdotool key Escape
wait "$pid"
echo "status=$?"
