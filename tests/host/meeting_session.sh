#!/bin/sh
# Runs inside xvfb-run with a stand-in zenity on the PATH that answers the file dialog with
# $PWD/b.bin. The window runs a.bin; Infrared > Meet another walker… is first refused while
# another program holds b.bin's lock, then meets b.bin: Connect is chosen on a.bin only. While
# the window still runs, b.bin's lock must be free again. Prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in (holding PWROM.bin, a.bin and b.bin).
. "$(dirname "$0")/session_watch.sh"
walker_file=a.bin
. "$(dirname "$0")/infrared_watch.sh"
program="$1"
cd "$2" || exit 2
mkdir -p stand-in
cat >stand-in/zenity <<'STAND_IN'
#!/bin/sh
echo "$PWD/b.bin"
STAND_IN
chmod +x stand-in/zenity
PATH="$PWD/stand-in:$PATH"
export PATH

SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 8 a.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 240
wait_for_window "$pid"
xdotool windowfocus --sync "$window"

# Another program holds b.bin (this shell, on descriptor 9): the meeting is refused.
exec 9<b.bin
flock -n 9 || echo "lock_taken=no"
infrared $MEET
wait_for_line "b.bin is open in another Stepwalker" 20 refused
exec 9<&-

infrared $MEET
sleep 1
capture meeting_waits
choose_connect registered
sleep 1
capture meeting
wait_for_line "Met the walker in b.bin\|Didn't meet the walker in b.bin" 60 outcome
flock -n b.bin true && echo "lock_released=yes" || echo "lock_released=no"
capture met

xdotool key Escape
wait "$pid"
echo "status=$?"
