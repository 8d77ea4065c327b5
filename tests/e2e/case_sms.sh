#!/usr/bin/env bash
# The six SMS slots as a technician fills them: recipient and text typed into
# each row of the SMS page (the text filter adds the leading blank and drops
# the characters it does not allow), Save SMSs; the SIM's messages 1 to 6 are
# then exactly these, the message stored at 7 untouched, and the list that
# ends the save fills the rows again. Delele SMSs removes 1 to 6 and leaves 7.
#
# As in the phonebook case, the unit reports its signal by itself and Moni is
# unchecked, so that nothing but the sequences talks to the unit.
source "$(dirname "$0")/lib.sh"

start_display
cat >"$WORK/unit.sim" <<'EOF'
[sim]
centre = "+420600000100"
[phonebook]
1 = "+420601234567","MASTER1"
[messages]
2 = "+420609999999"," Old text at two"
7 = "+420607777777"," Stays at seven","REC READ","24/05/01,10:15:00+08"
EOF
start_sim --sim "$WORK/unit.sim" --csq-every 1
start_app
choose_simulator_port
uncheck_moni
wait_for_operator

click_tab SMS
recipients=(+420601111111 +420602222222 +420603333333 +420604444444 +420605555555 +420606666666)
typed=('Credit check' 'Lift1: stopped' 'Lift2 stopped (door)' 'Input1 alarm!'
       'Input2 "low" 50%' 'Input3 <off> [ok], a/b-c+d?')
stored=(' Credit check' ' Lift1 stopped' ' Lift2 stopped (door)' ' Input1 alarm!'
        ' Input2 low 50%' ' Input3 <off> [ok], a/b-c+d?')
for k in 1 2 3 4 5 6; do
  type_into "SMSPhone$k" "${recipients[k - 1]}"
  type_into "${SMS_TEXT_EDITS[k - 1]}" "${typed[k - 1]}"
done
log "six slots typed"

click ButtonSaveSMS
expected=""
for k in 1 2 3 4 5 6; do
  expected+="$k = \"${recipients[k - 1]}\",\"${stored[k - 1]}\""$'\n'
done
expected+='7 = "+420607777777"," Stays at seven","REC READ","24/05/01,10:15:00+08"'
wait_until "messages 1 to 6 as typed, 7 kept" 40 sim_section_is messages "$expected"
log "SIM messages after Save SMSs: $(sim_section messages | tr '\n' ' ')"

# The write phase empties the rows and lists the SIM: the rows fill again.
for name in SMSPhone1 SMSText1 SMSPhone6 SMSText6; do
  wait_until "$name filled again by the list after the save" 20 edit_has_text "$name"
done

only_seven='7 = "+420607777777"," Stays at seven","REC READ","24/05/01,10:15:00+08"'
click_until "Delele SMSs" 5 ButtonDeleteSMS sim_section_is messages "$only_seven"
log "SIM messages after Delele SMSs: $(sim_section messages | tr '\n' ' ')"
for name in SMSPhone1 SMSText1 SMSPhone6 SMSText6; do
  wait_until "$name emptied by Delele SMSs" 10 edit_empty "$name"
done

close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
