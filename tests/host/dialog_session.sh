#!/bin/sh
# Runs inside xvfb-run with a stand-in zenity on the PATH that logs its arguments one per line
# (a line "--" ends each call) and answers by the dialog's title. Run 1: the ROM dialog is
# cancelled. Run 2: the ROM and then the EEPROM are chosen in dialogs, the window opens and
# Escape closes it. Prints NAME=VALUE lines for the test to check.
# Arguments: the program, then the folder to run it in (holding rom-copy.bin).
program="$1"
cd "$2" || exit 2
mkdir -p stand-in
cat >stand-in/zenity <<'STAND_IN'
#!/bin/sh
for argument in "$0" "$@"; do printf '%s\n' "$argument"; done >>"$DIALOG_LOG"
echo "--" >>"$DIALOG_LOG"
case "$*" in
  *"Choose the walker's ROM dump"*) [ -n "$DIALOG_ROM" ] || exit 1; echo "$DIALOG_ROM" ;;
  *"Open a Stepwalker EEPROM"*) echo "$DIALOG_EEPROM" ;;
  *) exit 1 ;;
esac
STAND_IN
chmod +x stand-in/zenity
PATH="$PWD/stand-in:$PATH"
DIALOG_LOG="$PWD/dialog.log"
export PATH DIALOG_LOG

DIALOG_ROM="" "$program" >cancelled.out 2>cancelled.err
echo "cancelled_status=$?"

DIALOG_ROM="$PWD/rom-copy.bin" DIALOG_EEPROM="$PWD/chosen.bin" SDL_AUDIODRIVER=dummy "$program" >chosen.out 2>chosen.err &
pid=$!
# A program that doesn't react ends after 40 s instead of outliving the test.
(for tenth in $(seq 1 400); do sleep 0.1; kill -0 "$pid" 2>/dev/null || exit 0; done; kill "$pid") &
window=""
for attempt in $(seq 1 200); do
  window=$(xdotool search --onlyvisible --name '^Stepwalker' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "window=none"; kill "$pid"; exit 3; }
xdotool windowfocus --sync "$window"
xdotool key Escape
wait "$pid"
status=$?
echo "chosen_status=$status"
