#!/bin/sh
# Runs inside xvfb-run (screen 1024x768) with a small window manager, so that fullscreen
# works as on a desktop. The walker is paused so its screen holds still; F12 takes a
# screenshot, then the window is captured with xwd as NAME.png and NAME.xwd: at the start
# (--scale 2), resized to 700x500, in fullscreen (F11) and back (Alt+Enter). Prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in (holding PWROM.bin and walker.bin).
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
evilwm >/dev/null 2>&1 &
manager=$!
sleep 0.5
pictures="$HOME/Pictures"
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 120
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
xdotool key p

# Waits up to 20 s for the window to be $1 (WIDTHxHEIGHT).
wait_for_size() {
  for attempt in $(seq 1 200); do
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$size" = "$1" ] && break
    sleep 0.1
  done
  echo "$size"
}

# F12, then waits for the new PNG and copies it to $1.png; then captures the window into
# $1.xwd once two captures in a row agree (the window has painted).
pictures_list() {
  ls "$pictures" 2>/dev/null | grep '\.png$'
}
shot() {
  pictures_list >pictures.before
  xdotool key F12
  newest=""
  for attempt in $(seq 1 200); do
    pictures_list >pictures.after
    newest=$(comm -13 pictures.before pictures.after | head -n 1)
    [ -n "$newest" ] && break
    sleep 0.1
  done
  [ -n "$newest" ] && cp "$pictures/$newest" "$1.png"
  echo "$1_name=$newest"
  xwd -id "$window" -silent >"$1.xwd"
  for attempt in $(seq 1 40); do
    sleep 0.3
    xwd -id "$window" -silent >"$1.again.xwd"
    cmp -s "$1.xwd" "$1.again.xwd" && break
    mv "$1.again.xwd" "$1.xwd"
  done
}

shot start
xdotool windowmove "$window" 0 0 windowsize "$window" 700 500
echo "resized_size=$(wait_for_size 700x500)"
shot resized
xdotool key F11
echo "fullscreen_size=$(wait_for_size 1024x768)"
shot fullscreen
xdotool key alt+Return
echo "windowed_size=$(wait_for_size 700x500)"
shot windowed

xdotool key Escape
wait "$pid"
echo "status=$?"
kill "$manager" 2>/dev/null
