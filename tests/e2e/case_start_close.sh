#!/usr/bin/env bash
# Start as a technician does: the port chooser, the simulator's port chosen
# with the keyboard, the window at the place stored in the settings file;
# closing the window writes the settings file back with all 62 keys, in
# order, and keeps what the program does not know.
source "$(dirname "$0")/lib.sh"

start_display
start_sim --demo

mkdir -p "$PROG_DIR"
# A partial settings file beside the program: the position, one caption and
# a section of the technician's own.
printf '%s\r\n' '[Form]' 'Top=150' 'Left=120' '[Language]' 'Load PBook=Nacist' \
  '[Notes]' 'unit=lift 4, Brno' >"$SETTINGS"
start_app
choose_simulator_port

# Without a window manager there is no frame: the outer corner is the
# client area's corner.
[ "$(window_position "$WIN")" = "120,150" ] ||
  fail "window at $(window_position "$WIN"), expected 120,150 from the settings file"
[ "$(window_size "$WIN")" = "511x371" ] || fail "window size $(window_size "$WIN")"

# Move the window as the technician drags it; the new place is written.
xdotool windowmove --sync "$WIN" 64 48
wait_until "the window at 64,48" 10 test "$(window_position "$WIN")" = "64,48"
close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS after the close"
[ -z "$(visible_windows '^Vardolin$')" ] || fail "a Vardolin window is still shown"

expected_keys=(
  '[Form]' Top Left
  '[Language]' 'Load PBook' Language MASTER1 MASTER2 MASTER3 MASTER4 MASTER5 MASTER6 MASTER7 MASTER8
  TEST1 TEST2 TEST3 TEST4 TEST5 TEST6 TEST7 TEST8 CRED.CODE 'SMS credit:' 'SMS Lift1:'
  'SMS Lift2:' 'SMS input1:' 'SMS input2:' 'SMS input3:' 'Phone:' 'Text:' 'Signal quality'
  'PhoneBook in Kestrune SIM' 'Save PBook' 'Delete PNum.' 'Load SMSs' 'Save SMSs'
  'Delele SMSs' 'SMSs in GSM Sentavo SIM' Load Save EMERGENCY SERVICE PHONE SMS MONITOR
  '[Notes]' unit
  '[Help]' LoadToPC SaveToPC SMeter 'SMeter Monitor' CountDown Indicator
  'Phone number in international format.' CRED.CODE LoadPBook 'Save PBook' 'Delete PNum'
  'Number Tree' 'SMS Text' 'SMS Monitor' 'Load SMSs' 'Save SMSs' 'Delele SMSs' Monitor
)
# Section headers and key names as the file holds them, one a line. Keys
# already in the file keep their places; missing ones follow at the end of
# their section, and the missing section "Help" at the end of the file.
actual_keys=$(tr -d '\r' <"$SETTINGS" | awk '/^\[/ { print; next } index($0, "=") { print substr($0, 1, index($0, "=") - 1) }')
if [ "$actual_keys" != "$(printf '%s\n' "${expected_keys[@]}")" ]; then
  diff <(printf '%s\n' "${expected_keys[@]}") <(echo "$actual_keys") >&2 || true
  fail "the settings file does not hold the expected sections and keys (diff above)"
fi
count=$(tr -d '\r' <"$SETTINGS" | awk '
  /^\[/ { section = $0; next }
  index($0, "=") && section != "[Notes]" { n++ }
  END { print n }')
[ "$count" -eq 62 ] || fail "$count program keys in the settings file, expected 62"

value_of() {  # value_of SECTION KEY
  tr -d '\r' <"$SETTINGS" | awk -v s="[$1]" -v k="$2" '
    /^\[/ { inside = ($0 == s); next }
    inside && index($0, "=") && substr($0, 1, index($0, "=") - 1) == k {
      print substr($0, index($0, "=") + 1); exit }'
}
[ "$(value_of Form Top)" = 48 ] || fail "Top written as '$(value_of Form Top)', expected 48"
[ "$(value_of Form Left)" = 64 ] || fail "Left written as '$(value_of Form Left)', expected 64"
[ "$(value_of Language 'Load PBook')" = Nacist ] || fail "the caption read was not written back"
[ "$(value_of Language Language)" = English ] || fail "Language written as '$(value_of Language Language)'"
[ "$(value_of Help CRED.CODE)" = 'code to assure credit level' ] || fail "hint of Credit"
[ "$(value_of Notes unit)" = 'lift 4, Brno' ] || fail "the technician's own section was lost"
log "settings file: 62 keys in order, position 64,48, unknown section kept"
