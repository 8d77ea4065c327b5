#!/usr/bin/env bash
# The data file through the program's own dialogs: all 29 values loaded from
# a SIM that fills every field, saved with Save (the name typed without an
# extension gets ".kvt"); the file holds the 29 values in their fixed order,
# each ended by CR LF, the credit code last. Then four fields are changed and
# saved to a second file (those four lines differ, no other), the first file
# is loaded back with Load, and a third save is byte for byte the first:
# every field came back as it was.
source "$(dirname "$0")/lib.sh"

start_display
masters=() tests=() phones=() texts=()
for k in 1 2 3 4 5 6 7 8; do
  masters+=("+42070000000$k")
  tests+=("+42071000000$k")
done
for k in 1 2 3 4 5 6; do phones+=("+42072000000$k"); done
texts=('Credit check' 'Lift1 stopped' 'Lift2 stopped' 'Input1 alarm (door)' 'Input2 alarm 50%'
       'Input3 <off> [ok], a/b-c+d?')
{
  echo '[sim]'
  echo 'centre = "+420600000100"'
  echo '[phonebook]'
  for k in 1 2 3 4 5 6 7 8; do
    echo "$k = \"${masters[k - 1]}\",\"MASTER$k\""
    echo "$((k + 8)) = \"${tests[k - 1]}\",\"TEST$k\""
  done
  echo '17 = "*101#","CRED"'
  echo '18 = "1","IO"'
  echo '[messages]'
  for k in 1 2 3 4 5 6; do echo "$k = \"${phones[k - 1]}\",\"${texts[k - 1]}\""; done
} >"$WORK/unit.sim"
start_sim --sim "$WORK/unit.sim" --csq-every 1
start_app
choose_simulator_port
uncheck_moni
wait_for_operator

click_until "Load PBook" 5 LoadPHONE loaded_phonebook
for name in MASTER1 MASTER8; do wait_until "$name loaded" 10 edit_has_text "$name"; done
click_tab SMS
click_until "Load SMSs" 5 ButtonLoadSMS edit_has_text SMSText6
log "all values loaded from the SIM"

# The 29 lines as the fields now hold them: the texts got their leading blank.
expected_lines=("${masters[@]}" "${tests[@]}")
for k in 1 2 3 4 5 6; do expected_lines+=("${phones[k - 1]}" " ${texts[k - 1]}"); done
expected_lines+=('*101#')
printf '%s\r\n' "${expected_lines[@]}" >"$WORK/expected.kvt"

choose_file SaveToPC '^Save As$' "$WORK/first"
wait_until "first.kvt written" 10 test -s "$WORK/first.kvt"
cmp "$WORK/expected.kvt" "$WORK/first.kvt" ||
  fail "first.kvt differs from the 29 values: $(diff <(tr -d '\r' <"$WORK/expected.kvt") <(tr -d '\r' <"$WORK/first.kvt"))"
log "first.kvt: the 29 values in order, CR LF"

# Change four values: SMSText1 and SMSPhone6 on the SMS page, MASTER1 on the
# EMERGENCY page and the credit code on the SERVICE page.
type_into SMSText1 'Changed'
type_into SMSPhone6 ''
click_tab PHONE
type_into MASTER1 '+111'
click_tab SERVICE
type_into Credit '#55'
choose_file SaveToPC '^Save As$' "$WORK/second.kvt"
wait_until "second.kvt written" 10 test -s "$WORK/second.kvt"
changed=$(diff <(tr -d '\r' <"$WORK/first.kvt") <(tr -d '\r' <"$WORK/second.kvt") | grep '^[0-9]' | tr '\n' ' ' || true)
[ "$changed" = "1c1 18c18 27c27 29c29 " ] || fail "second.kvt differs from first.kvt in lines: $changed"
[ "$(sed -n '1p;18p;27p;29p' "$WORK/second.kvt" | tr -d '\r' | tr '\n' '|')" = "+111| Changed||#55|" ] ||
  fail "second.kvt holds the wrong changed values"
log "second.kvt: lines 1, 18, 27 and 29 changed"

choose_file LoadToPC '^Open$' "$WORK/first.kvt"
choose_file SaveToPC '^Save As$' "$WORK/third.kvt"
wait_until "third.kvt written" 10 test -s "$WORK/third.kvt"
cmp "$WORK/first.kvt" "$WORK/third.kvt" ||
  fail "after loading first.kvt the fields differ: $(diff <(tr -d '\r' <"$WORK/first.kvt") <(tr -d '\r' <"$WORK/third.kvt"))"
log "third.kvt equals first.kvt byte for byte"

close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
