#!/usr/bin/env bash
# Takes the README pictures under Xvfb, the way the end-to-end cases drive
# the program: the port chooser, and the three pages with the demo SIM loaded
# from kestrune-sim. Writes DOCS_DIR/port-chooser.png, window-phone.png,
# window-sms.png and window-monitor.png.
#
#   cmake --build <build> --target e2e-screenshots
source "$(dirname "$0")/lib.sh"
: "${DOCS_DIR:?DOCS_DIR must name the folder for the pictures}"
mkdir -p "$DOCS_DIR"

start_display
# The unit reports its signal by itself, so the meter shows it from the start.
start_sim --demo --csq-every 1
start_app

wait_dialog '^Select Port$'
xdotool key End  # the simulator's port, listed after the machine's serial ports
park_dialog_pointer() { xdotool mousemove --window "$DIALOG" 5 5; }
park_dialog_pointer
import -window "$DIALOG" "$DOCS_DIR/port-chooser.png"
xdotool key Return
wait_until "the main window" 20 have_window WIN find_main_window
focus_window "$WIN"
wait_for_operator

click_until "Load PBook" 5 LoadPHONE loaded_phonebook
wait_until "MASTER1 loaded" 10 edit_has_text MASTER1
park_pointer
import -window "$WIN" "$DOCS_DIR/window-phone.png"

click_tab SMS
click_until "Load SMSs" 5 ButtonLoadSMS edit_has_text SMSText1
park_pointer
import -window "$WIN" "$DOCS_DIR/window-sms.png"

sms_page=$(region_sig 8 40 481 273)
click_tab MONITOR
park_pointer
wait_until "the MONITOR page shown" 10 sig_differs "$sms_page" region_sig 8 40 481 273
# The log opens at its first line; show the latest ones, as the technician
# scrolls down to them.
monitor_top=$(region_sig 8 40 481 273)
click Monitor
xdotool key ctrl+End
park_pointer
wait_until "the end of the log shown" 10 sig_differs "$monitor_top" region_sig 8 40 481 273
import -window "$WIN" "$DOCS_DIR/window-monitor.png"

close_main_window
wait_app_end 30
log "pictures written to $DOCS_DIR"
