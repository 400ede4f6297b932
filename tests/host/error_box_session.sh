#!/bin/sh
# Runs inside xvfb-run: an interactive start with a wrong ROM shows the error box captioned
# "Stepwalker"; Return presses its button and the program ends. Prints NAME=VALUE lines.
# Arguments: the program, the folder to run it in, then the program's arguments
# (by default --rom short.bin walker.bin, with short.bin in the folder).
# xdotool doesn't see the box by its name, so xwininfo finds it in the window tree.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
shift 2
[ $# -eq 0 ] && set -- --rom short.bin walker.bin
"$program" "$@" >box.out 2>box.err &
pid=$!
watch_program "$pid"
box=""
for attempt in $(seq 1 200); do
  box=$(xwininfo -root -tree 2>/dev/null | awk '/"Stepwalker"/ { print $1; exit }')
  [ -n "$box" ] && break
  sleep 0.1
done
echo "box=${box:+shown}"
if [ -n "$box" ]; then
  xdotool windowfocus --sync "$box"
  xdotool key Return
fi
wait "$pid"
status=$?
echo "status=$status"
