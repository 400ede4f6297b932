#!/bin/sh
# Runs inside xvfb-run: a blank walker in the window with the infrared link open (--ir, the
# third argument). A tap of Return starts its connection, again every 4 s until the test's
# peer has connected and read it and written peer_done. Prints NAME=VALUE lines.
# Arguments: the program, the folder to run it in, the --ir value.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 --ir "$3" walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 100
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
sleep 0.5
# Return starts a connection; one that ends unmet (about 3 s) is started again.
for attempt in $(seq 1 30); do
  [ -f peer_done ] && break
  xdotool key Return
  for tenth in $(seq 1 40); do
    [ -f peer_done ] && break
    sleep 0.1
  done
done
echo "peer_done=$([ -f peer_done ] && echo yes || echo no)"
xdotool key Escape
wait "$pid"
echo "status=$?"
