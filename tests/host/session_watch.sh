# Sourced by the window session scripts: a watchdog for the program under test and the wait
# for its window on the virtual display.

# A program that doesn't react ends after 40 s instead of outliving the test.
watch_program() {
  (for tenth in $(seq 1 400); do sleep 0.1; kill -0 "$1" 2>/dev/null || exit 0; done; kill "$1") &
}

# Sets $window to the program's window, or reports "window=none", stops program $1 and exits.
wait_for_window() {
  window=""
  for attempt in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name '^Stepwalker' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  echo "window=none"
  kill "$1"
  exit 3
}
