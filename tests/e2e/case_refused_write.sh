#!/usr/bin/env bash
# The unit refuses one phonebook write: the simulator answers the third
# entry write (MASTER3) with ERROR. The refusal ends that step at once: the
# save goes on with the next entry, reads the phonebook back, and the report
# box names MASTER3 with the unit's error result. The SIM then holds every
# entry but the refused one, and the program closes normally.
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "xclip is needed to read the report box (apt-get install xclip)"

start_display
start_sim --demo --error-on 'AT+CPBW@3'
start_app
choose_simulator_port
moni_checked || fail "Moni is not checked at start"
# The first "AT+CREG?" goes out 9 ticks after start; its answer refills the
# synchro bar and leads to the operator question.
wait_for_operator
click_until "Load PBook" 5 LoadPHONE loaded_phonebook
wait_until "MASTER3 filled from the SIM" 10 edit_has_text MASTER3
log "phonebook loaded"

click SavePhone
# No other answer is needed to move the save on: the report opens long
# before the supervision's next question (about 35 s after the last refill).
wait_dialog '^Vardolin$' 30
log "report box shown"
expected='1 = "+420601234567","MASTER1"
2 = "112","MASTER2"
3 = "+420603456789","TEST1"
4 = "+420604567890","TEST2"
5 = "*101#","CRED"'
sim_section_is phonebook "$expected" ||
  fail "the SIM does not hold every entry but MASTER3: $(sim_section phonebook)"

# The report's text has the keyboard: select it all and copy it, as a
# technician does to pass it on to support.
focus_window "$DIALOG"
xdotool key ctrl+a ctrl+c
report_has() { xclip -o -selection clipboard 2>/dev/null | grep -qF "$1"; }
wait_until "the report on the clipboard" 10 report_has "MASTER3"
report=$(xclip -o -selection clipboard)
log "report: $(echo "$report" | tr '\n' ' ')"
echo "$report" | grep -qF 'MASTER3: sent, and refused by the unit: ERROR' ||
  fail "the report does not name MASTER3 with the unit's error"
[ "$(echo "$report" | grep -c 'refused by the unit')" -eq 1 ] ||
  fail "the report names other entries than MASTER3"
xdotool key Escape
wait_until "the report box to close" 10 dialog_closed
log "SIM phonebook: $(sim_section phonebook | tr '\n' ' ')"

app_running || fail "vardolin ended after the save"
close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
[ -s "$SETTINGS" ] || fail "the settings file was not written at close"
