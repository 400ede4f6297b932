# Sourced by the window session scripts: a watchdog for the program under test, the wait for
# its window on the virtual display, and helpers that read what the program saved.

# A program that doesn't react ends after $2 seconds (default 40) instead of outliving the test.
watch_program() {
  (for tenth in $(seq 1 $((${2:-40} * 10))); do sleep 0.1; kill -0 "$1" 2>/dev/null || exit 0; done; kill "$1") &
}

# Sets $window to the program's window (found by its class: the title is UTF-8), or reports
# "window=none", stops program $1 and exits. Waits up to $2 seconds (default 20).
wait_for_window() {
  window=""
  for attempt in $(seq 1 $((${2:-20} * 10))); do
    window=$(xdotool search --onlyvisible --classname '^stepwalker$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  echo "window=none"
  kill "$1"
  exit 3
}

# The title of $window.
window_title() {
  xprop -id "$window" _NET_WM_NAME | sed -n 's/^[^"]*"\(.*\)"$/\1/p'
}

# Waits up to 20 s for the window's title to contain $1; prints the title.
wait_for_title() {
  for attempt in $(seq 1 200); do
    title=$(window_title)
    case "$title" in *"$1"*) break ;; esac
    sleep 0.1
  done
  echo "$title"
}

# Ctrl+S, then waits up to 20 s for the fresh save state of walker $1 and copies it to $2.
save_state_as() {
  rm -f "$1.state"
  xdotool key ctrl+s
  for attempt in $(seq 1 200); do
    [ -f "$1.state" ] && break
    sleep 0.1
  done
  cp "$1.state" "$2" 2>/dev/null || echo "missing_save=$2"
}

# Byte $2 of device RAM (an address from 0xF780 up) in save state $1, in decimal: the state
# holds RAM from offset 4.
ram_byte_of() {
  od -An -tu1 -j $((4 + $2 - 0xF780)) -N1 "$1" | tr -d ' '
}

# power_state of a save state: bits 3–4 of activity_flags, RAM 0xF7B6.
power_state_of() {
  echo $(($(ram_byte_of "$1" 0xF7B6) >> 3 & 3))
}

# screen_state of a save state: RAM 0xF7B1.
screen_state_of() {
  ram_byte_of "$1" 0xF7B1
}

# Saves states of walker $1 into $2, four times a second for up to $3 seconds, until the
# command that follows succeeds on the saved state (its path added last); returns 1 if it never
# does. A slow machine gets the time it needs, a stuck walker still fails the test.
save_states_until() {
  walker_file="$1"
  copy="$2"
  attempts=$(($3 * 4))
  shift 3
  for attempt in $(seq 1 "$attempts"); do
    save_state_as "$walker_file" "$copy"
    "$@" "$copy" && return 0
    sleep 0.25
  done
  return 1
}

# Whether save state $2 shows screen_state $1.
shows_screen_state() {
  [ "$(screen_state_of "$2")" = "$1" ]
}

# Whether save state $1 is connecting (main_mode 0x08D6, RAM 0xF7E0, a big-endian word) or
# has left the menu.
connect_taken() {
  [ "$(ram_byte_of "$1" 0xF7E0)" = 8 ] && [ "$(ram_byte_of "$1" 0xF7E1)" = 214 ] && return 0
  ! shows_screen_state 1 "$1"
}

# Saves states of walker $1 into $2 until its screen_state is $3, for up to $4 seconds (default 20).
wait_for_screen_state() {
  save_states_until "$1" "$2" "${4:-20}" shows_screen_state "$3"
}

# Wall-clock seconds with fractions.
wall_seconds() {
  date +%s.%N
}

# Opens the Emulation menu and chooses Reset walker... (menu positions in window pixels at the
# top left, where the menu bar's built-in font puts them whatever the window's size).
choose_reset_walker() {
  xdotool mousemove --window "$window" 80 8 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 90 112 click 1
  sleep 0.5
}

# Clicks the walker's button or toggle $1 (Left, Centre, Right, Walk, Run) under the screen:
# the row is centred, one line of buttons above the three lines of text at the bottom.
click_walker_button() {
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  width=${size%x*}
  height=${size#*x}
  case "$1" in
    Left) offset=-97 ;;
    Centre) offset=-43 ;;
    Right) offset=11 ;;
    Walk) offset=64 ;;
    Run) offset=104 ;;
  esac
  xdotool mousemove --window "$window" $((width / 2 + offset)) $((height - 65)) click 1
}

# Starts program $1 in folder $2 on walker.bin at --scale 2, with a watchdog of $3 seconds,
# and waits for its window ($window; up to $4 seconds, default 20) to take the keyboard.
# Sets $pid.
start_walker_window() {
  cd "$2" || exit 2
  SDL_AUDIODRIVER=dummy "$1" --rom PWROM.bin --scale 2 walker.bin >program.out 2>program.err &
  pid=$!
  watch_program "$pid" "$3"
  wait_for_window "$pid" "${4:-20}"
  xdotool windowfocus --sync "$window"
}
