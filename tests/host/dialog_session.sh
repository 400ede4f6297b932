#!/bin/sh
# Runs inside xvfb-run with a stand-in zenity on the PATH that logs its arguments one per line
# (a line "--" ends each call) and answers by the dialog's title. Run 1: the ROM dialog is
# cancelled. Run 2: the ROM and then the EEPROM are chosen in dialogs, the window opens and
# Escape closes it. Prints NAME=VALUE lines for the test to check.
# Arguments: the program, then the folder to run it in (holding rom-copy.bin).
. "$(dirname "$0")/session_watch.sh"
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
watch_program "$pid"
wait_for_window "$pid"
xdotool windowfocus --sync "$window"
xdotool key Escape
wait "$pid"
status=$?
echo "chosen_status=$status"
