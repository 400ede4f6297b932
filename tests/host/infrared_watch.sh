# Sourced by the window sessions of the Infrared menu, after session_watch.sh: its menu items,
# the outcome lines the program prints, the walker's own Connect, and what a save state holds.
# The walker's file is $walker_file (default walker.bin).
walker_file=${walker_file:-walker.bin}

# The Infrared menu's title and its items' rows, in window pixels.
INFRARED_X=165 MENU_Y=8 ITEM_X=180
REGISTER=55 SEND_ON_A_WALK=72 BRING_BACK=89 READ=106 MEET=178
infrared() {
  xdotool mousemove --window "$window" $INFRARED_X $MENU_Y click 1
  sleep 0.4
  xdotool mousemove --window "$window" $ITEM_X "$1" click 1
  sleep 0.6
}

capture() {
  xwd -id "$window" -silent >"$1.xwd"
}

# Waits up to $2 seconds (default 60) for program.out to hold a line that begins with $1, and
# prints it as $3=LINE (or $3=none).
wait_for_line() {
  line=""
  for attempt in $(seq 1 $((${2:-60} * 10))); do
    line=$(grep -m 1 "^$1" program.out)
    [ -n "$line" ] && break
    sleep 0.1
  done
  echo "$3=${line:-none}"
}

# main_mode of a save state: the big-endian word at RAM 0xF7E0, offset 4 + 0x60.
main_mode_of() {
  od -An -tx1 -j 100 -N2 "$1" | tr -d ' '
}

# The byte at RAM address $2 of save state $1 (RAM 0xF780 is at offset 4).
ram_byte_of() {
  od -An -tu1 -j $((4 + $2 - 0xF780)) -N1 "$1" | tr -d ' '
}

# Saves as $1 until the condition $2 holds of it (up to 20 s); prints $1=reached or not_reached.
wait_for_state() {
  for attempt in $(seq 1 40); do
    save_state_as "$walker_file" "$1"
    eval "$2" && { echo "$1=reached"; return; }
    sleep 0.4
  done
  echo "$1=not_reached"
}

# Connect on the walker, as its user chooses it: a walker whose display is off is woken first;
# on a registered walker's home Return opens the menu on Connect and Return again chooses it,
# a blank one connects with its first Return.
choose_connect() {
  save_state_as "$walker_file" before_connect.state
  if [ "$(power_state_of before_connect.state)" != 2 ]; then
    xdotool key Return
    sleep 1.5
  fi
  xdotool key Return
  if [ "$1" = registered ]; then
    sleep 0.8
    xdotool key Return
  fi
}
