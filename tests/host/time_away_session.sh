#!/bin/sh
# Runs inside xvfb-run: walker.bin was saved long ago. The window catches up the time away
# (its title says "(catching up)" meanwhile), then the program saves (Ctrl+S) as
# caught_up.state. Prints NAME=VALUE lines, with the wall seconds from the start until the
# walker was caught up. Arguments: the program, then the folder to run it in.
. "$(dirname "$0")/session_watch.sh"
started=$(wall_seconds)
start_walker_window "$1" "$2" 200 60
for attempt in $(seq 1 2000); do
  case "$(window_title)" in *"(catching up)"*) sleep 0.05 ;; *) break ;; esac
done
caught_up=$(wall_seconds)
echo "title=$(window_title)"
echo "seconds_to_caught_up=$(awk -v a="$started" -v b="$caught_up" 'BEGIN { printf "%.2f", b - a }')"
save_state_as walker.bin caught_up.state

xdotool key Escape
wait "$pid"
echo "status=$?"
