#!/bin/sh
# Runs inside xvfb-run: the window on a read-only walker. The start warns in a box titled
# "Can't save here"; Ctrl+S shows "Not saved"; a walker dropped on the window asks "Open
# without saving?" (Escape keeps this one); Escape asks "Quit without saving?" (Escape keeps
# running, and asks nothing more; the next Escape and Return quit). Then a second run, on a new
# walker, is ended by SIGHUP. Prints NAME=VALUE lines.
# Arguments: the program, the folder to run it in (PWROM.bin, walker.bin read-only, second.bin),
# then the drop_file helper.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
drop_file="$3"

# The id of the box titled $1, waiting up to $2 tenths of a second (default 200); empty if none.
find_box() {
  box=""
  for attempt in $(seq 1 "${2:-200}"); do
    box=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" 'index($0, name) { print $1; exit }')
    [ -n "$box" ] && return 0
    sleep 0.1
  done
  return 1
}

# Answers the box titled $1 with key $2 and waits for it to go; prints NAME=shown or none.
answer_box() {
  if find_box "$1"; then
    echo "$3=shown"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key "$2"
    for attempt in $(seq 1 100); do
      xwininfo -id "$box" >/dev/null 2>&1 || break
      sleep 0.1
    done
  else
    echo "$3=none"
  fi
}

SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 120
wait_for_window "$pid"
answer_box "Can't save here" Return start_box

xdotool windowfocus --sync "$window"
xdotool key ctrl+s
answer_box "Not saved" Return save_box

"$drop_file" "$window" "$PWD/second.bin"
answer_box "Open without saving?" Escape open_box
sleep 0.5
echo "title_after_open_declined=$(window_title)"

xdotool windowfocus --sync "$window"
xdotool key Escape
answer_box "Quit without saving?" Escape quit_box
find_box "Quit without saving?" 15 && echo "asked_again=yes" || echo "asked_again=no"
echo "alive_after_keep_running=$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
xdotool windowfocus --sync "$window"
xdotool key Escape
answer_box "Quit without saving?" Return quit_again_box
wait "$pid"
echo "status=$?"

SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 fresh.bin >fresh.out 2>fresh.err &
pid=$!
# Should the window not come, the test's output says what the program said.
trap 'echo "fresh_err=$(tr "\n" " " <fresh.err)"' EXIT
watch_program "$pid" 90
wait_for_window "$pid" 60
sleep 0.5
kill -HUP "$pid"
wait "$pid"
echo "hangup_status=$?"
