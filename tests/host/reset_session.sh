#!/bin/sh
# Runs inside xvfb-run: walker.bin is stuck on the motion test. Emulation > Reset walker...
# asks first: Escape keeps the walker as it is, Return resets it. The program saves (Ctrl+S)
# after each step, kept as NAME.state for the test to read; window.xwd shows the walker reset.
# Prints NAME=VALUE lines. Arguments: the program, then the folder to run it in.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 100
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
save_state_as walker.bin stuck.state

choose_reset_walker
xwd -id "$window" -silent >question.xwd
xdotool key Escape
sleep 0.5
save_state_as walker.bin cancelled.state

choose_reset_walker
xdotool key Return
sleep 1
save_state_as walker.bin reset.state
xwd -id "$window" -silent >window.xwd

xdotool key Escape
wait "$pid"
echo "status=$?"
