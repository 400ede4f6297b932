#!/bin/sh
# Runs inside xvfb-run: the demo walker in walker.bin in the window with --ir towards the peer.
# Return opens the menu on Connect and Return connects; stepwalker-peer sets the clock. Then,
# once the walker is home again, Return opens the menu: the state is saved just before the
# press and a second after the walker has taken it. Each step waits for the walker's screen
# rather than for a fixed time, so a slow machine passes and a frozen screen still fails.
# Prints NAME=VALUE lines.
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
watch_program "$pid" 170
wait_for_window "$pid"
xdotool windowfocus --sync "$window"

"$peer" --listen "$peer_port" --walker "127.0.0.1:$walker_port" --timeout 60 sync-clock >peer.out 2>peer.err &
peer_pid=$!
xdotool key Return
wait_for_screen_state walker.bin menu.state 1
# A second tap within the first one's shortest press (0.1 s of device time) would be the same
# press: the taps are a second apart, and a tap a busy machine lost is made again.
for tap in 1 2 3; do
  sleep 1
  xdotool key Return
  save_states_until walker.bin connecting.state 5 connect_taken && break
done
wait "$peer_pid"
echo "peer_status=$?"

wait_for_screen_state walker.bin before_press.state 0
xdotool key Return
wait_for_screen_state walker.bin menu_again.state 1
sleep 1
save_state_as walker.bin after_press.state

xdotool key Escape
wait "$pid"
echo "status=$?"
