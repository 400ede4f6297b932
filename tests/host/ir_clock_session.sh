#!/bin/sh
# Runs inside xvfb-run: the demo walker in walker.bin in the window with --ir towards the peer.
# Return opens the menu on Connect and Return connects; stepwalker-peer sets the clock. Then,
# with the connection over, Return opens the menu again: the state is saved just before the
# press and a second after it. Prints NAME=VALUE lines.
# Arguments: the program, the folder (holding PWROM.bin and walker.bin), the peer program,
# the walker's UDP port and the peer's.
. "$(dirname "$0")/session_watch.sh"
program="$1"
cd "$2" || exit 2
peer="$3"
walker_port="$4"
peer_port="$5"
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 2 --ir "$walker_port:127.0.0.1:$peer_port" walker.bin \
  >program.out 2>program.err &
pid=$!
watch_program "$pid" 150
wait_for_window "$pid"
xdotool windowfocus --sync "$window"

"$peer" --listen "$peer_port" --walker "127.0.0.1:$walker_port" --timeout 60 sync-clock >peer.out 2>peer.err &
peer_pid=$!
xdotool key Return
sleep 1
xdotool key Return
wait "$peer_pid"
echo "peer_status=$?"

sleep 1
save_state_as walker.bin before_press.state
xdotool key Return
sleep 1
save_state_as walker.bin after_press.state

xdotool key Escape
wait "$pid"
echo "status=$?"
