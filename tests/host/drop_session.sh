#!/bin/sh
# Runs inside xvfb-run: the window opens first.bin, fast-forwards a little, then a folder and
# then second.bin are dropped on it (through XDND, by the drop_file helper). Prints NAME=VALUE
# lines; keeps first.bin.state as it was just after the drop in first_at_drop.state.
# Arguments: the program, the folder to run it in (holding PWROM.bin, first.bin, second.bin),
# then the drop_file helper.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
drop_file="$3"
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 first.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 120
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
echo "title_first=$(wait_for_title first.bin)"
xdotool keydown Tab
sleep 1
xdotool keyup Tab

mkdir -p a-folder
"$drop_file" "$window" "$PWD/a-folder"
echo "folder_drop=$?"
sleep 1
echo "title_after_folder=$(window_title)"
echo "first_saved_before_drop=$([ -f first.bin.state ] && echo yes || echo no)"

"$drop_file" "$window" "$PWD/second.bin"
echo "file_drop=$?"
echo "title_second=$(wait_for_title second.bin)"
cp first.bin.state first_at_drop.state 2>/dev/null

xdotool key Escape
wait "$pid"
echo "status=$?"
