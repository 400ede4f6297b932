#!/bin/sh
# Runs inside xvfb-run: the walker in walker.bin runs silent for six seconds, then Return opens
# its menu (with a beep) and, a second later, Escape ends the run. The sound goes to the file
# sound.raw (16-bit samples at 48000 Hz), which the sound device rewrites each time it opens.
# Prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in (holding PWROM.bin and walker.bin).
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 120
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
sleep 6
xdotool key Return
sleep 1.5
xdotool key Return
sleep 1
xdotool key Escape
wait "$pid"
echo "status=$?"
