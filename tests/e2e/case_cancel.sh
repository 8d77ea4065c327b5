#!/usr/bin/env bash
# Cancel in the port chooser (Escape): an error box titled "Vardolin" says
# that no port was opened; once it is closed the program ends without ever
# showing its window, and the settings file is not written.
source "$(dirname "$0")/lib.sh"

start_display
start_sim --demo
start_app
wait_dialog '^Select Port$'
log "port chooser shown"
xdotool key Escape

wait_dialog '^Vardolin$'
box=$DIALOG
log "error box shown: $(window_size "$box")"
find_main_window >/dev/null && fail "the main window is shown behind the error box"
app_running || fail "vardolin ended before the error box was closed"
# The box's OK button is its default button.
xdotool key Return
wait_app_end 30
[ "$APP_STATUS" -ne 0 ] || fail "vardolin ended with status 0 after a cancelled start"
[ -z "$(visible_windows '.')" ] || fail "windows left on the screen: $(visible_windows '.')"
[ ! -e "$SETTINGS" ] || fail "the settings file was written: $(cat "$SETTINGS")"
# Neither beside the program nor in the per-user place used when the
# program's folder is read-only.
written=$(find "$PROG_DIR" "$HOME" -name '*.ini')
[ -z "$written" ] || fail "settings file written: $written"
log "no window, no settings file"
