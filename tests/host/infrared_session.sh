#!/bin/sh
# Runs inside xvfb-run: a blank walker is registered (owner JUNIPER), sent on a walk (route 5
# with pal 7, chosen in the chooser), walks, and is read back, all from the Infrared menu with no
# other program running; after the read the program saves and the files are kept as read.bin
# and read.bin.state. Then a registration is cut off halfway with Escape: the walker's state is
# kept as cut.state once the peer talks to it, as after_cut.state once it has given up, and as
# walked.state after it walked on. Last the walk is brought back. The window is captured as
# NAME.xwd along the way. Prints NAME=VALUE lines.
# Arguments: the program, then the folder to run it in (holding PWROM.bin).
. "$(dirname "$0")/session_watch.sh"
. "$(dirname "$0")/infrared_watch.sh"
program="$1"
cd "$2" || exit 2
SDL_AUDIODRIVER=dummy "$program" --rom PWROM.bin --scale 8 walker.bin >program.out 2>program.err &
pid=$!
watch_program "$pid" 300
wait_for_window "$pid"
xdotool windowfocus --sync "$window"

infrared $REGISTER
xdotool type --delay 60 JUNIPER
capture register_dialog
xdotool key Return
sleep 1
capture waiting_for_connect
choose_connect blank
wait_for_line "registered the walker" 60 registered

infrared $SEND_ON_A_WALK
xdotool mousemove --window "$window" 200 330 click 1  # route 5
sleep 0.3
xdotool mousemove --window "$window" 560 450 click 1  # pal 7
sleep 0.5
capture chooser
xdotool key Return
sleep 1
choose_connect blank
wait_for_line "sent a walk" 60 sent
sleep 12  # the arrival runs its course
capture arrived

xdotool key w
sleep 15
xdotool key w
infrared $READ
choose_connect registered
wait_for_line "registered walker of" 60 read
save_state_as walker.bin read.bin.state
cp walker.bin read.bin

# A registration, cut off once the peer talks to the walker: Escape stops it, and the walker
# gives up the connection by itself, says so, and walks on.
infrared $REGISTER
xdotool key Return
sleep 1
choose_connect registered
for attempt in $(seq 1 100); do
  save_state_as walker.bin cut.state
  [ "$(main_mode_of cut.state)" = 08d6 ] && [ "$(ram_byte_of cut.state 0xF8BE)" -ge 3 ] && break
  sleep 0.1
done
xdotool key Escape
wait_for_line "Stopped register" 10 stopped
wait_for_state after_cut.state "[ \"\$(ram_byte_of after_cut.state 0xF7B1)\" = 14 ]"  # the link broke off
xdotool key Return
wait_for_state home.state "[ \"\$(ram_byte_of home.state 0xF7B1)\" = 0 ]"
xdotool key w
sleep 6
xdotool key w
save_state_as walker.bin walked.state

infrared $BRING_BACK
choose_connect registered
wait_for_line "the walk ended" 60 brought_back
capture brought_back

xdotool key Escape
wait "$pid"
echo "status=$?"
