#!/usr/bin/env bash
# vardolin.exe under wine with COM5 leading to a kestrune-sim that refuses
# the third phonebook write: the chooser lists COM5 and the case chooses it,
# Load PBook fills the fields, Save PBook goes on past the refusal, the SIM
# holds every entry but MASTER3, the report box names MASTER3 with the
# unit's error, and the close writes the settings file beside vardolin.exe.
source "$(dirname "$0")/wine_lib.sh"
command -v xclip >/dev/null || fail "xclip is needed to read the report box (apt-get install xclip)"

start_display
start_sim --demo --error-on 'AT+CPBW@3'
start_app
choose_simulator_port
moni_checked || fail "Moni is not checked at start"
wait_for_operator
click_until "Load PBook" 5 LoadPHONE loaded_phonebook
wait_until "MASTER3 filled from the SIM" 10 edit_has_text MASTER3
log "phonebook loaded"

click SavePhone
wait_dialog '^Vardolin$' 30
log "report box shown"
expected='1 = "+420601234567","MASTER1"
2 = "112","MASTER2"
3 = "+420603456789","TEST1"
4 = "+420604567890","TEST2"
5 = "*101#","CRED"'
wait_until "the SIM to hold every entry but MASTER3" 10 sim_section_is phonebook "$expected"

focus_window "$DIALOG"
xdotool key ctrl+a ctrl+c
report_has() { xclip -o -selection clipboard 2>/dev/null | grep -qF "$1"; }
wait_until "the report on the clipboard" 10 report_has "MASTER3"
report=$(xclip -o -selection clipboard)
log "report: $(echo "$report" | tr '\r\n' '  ')"
echo "$report" | grep -qF 'MASTER3: sent, and refused by the unit: ERROR' ||
  fail "the report does not name MASTER3 with the unit's error"
[ "$(echo "$report" | grep -c 'refused by the unit')" -eq 1 ] ||
  fail "the report names other entries than MASTER3"
xdotool key Escape
wait_until "the report box to close" 10 dialog_closed

app_running || fail "vardolin.exe ended after the save"
close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin.exe ended with status $APP_STATUS"
[ -s "$SETTINGS" ] || fail "the settings file was not written beside vardolin.exe"
grep -q '^Load PBook=Load PBook' "$SETTINGS" || fail "the settings file lacks its captions"
log "settings file beside vardolin.exe: $(wc -l <"$SETTINGS") lines"
