#!/usr/bin/env bash
# The unit refuses one phonebook write: the simulator answers the third
# entry write (MASTER3) with ERROR. The save waits there, since only "OK"
# moves it; the window keeps answering meanwhile. The sequence goes on at the
# next "OK" the unit sends for any reason. No button can provide one here:
# Load PBook would end the write, Delete PNum. is refused while it runs, the
# SMS buttons wait for the link, and Save and Load touch no link. The one
# that comes is the answer to the supervision's "AT+CREG?", which the timer
# sends with Moni checked once the synchro bar has been empty for 9 ticks,
# about 35 s after the last refill. The SIM then holds every entry but the
# refused one, and the program closes normally.
source "$(dirname "$0")/lib.sh"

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
stalled='1 = "+420601234567","MASTER1"
2 = "112","MASTER2"'
wait_until "MASTER1 and MASTER2 written, MASTER3 refused" 30 sim_section_is phonebook "$stalled"
stall_start=$(date +%s.%N)
log "MASTER3 refused; the save waits"

# The window answers while the save waits: the pages change on a click.
park_pointer
phone_page=$(region_sig 8 40 481 273)
click_tab SMS
park_pointer
wait_until "the SMS page shown" 10 sig_differs "$phone_page" region_sig 8 40 481 273
sms_page=$(region_sig 8 40 481 273)
click_tab PHONE
park_pointer
wait_until "the PHONE page shown again" 10 sig_differs "$sms_page" region_sig 8 40 481 273
wait_until "MASTER3 shown again" 10 edit_has_text MASTER3
app_running || fail "vardolin ended during the stall"
sim_section_is phonebook "$stalled" || fail "the save moved on without an OK: $(sim_section phonebook)"
log "window answers during the stall"

wait_until "the save to go on" 90 sim_section_differs phonebook "$stalled"
stall=$(awk -v s="$stall_start" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }')
log "the save went on after a stall of $stall s"
# Moving on at the ERROR itself would have reached TEST1 (steps 4 to 8 are
# empty fields, answered "AT") about 1.5 s later; the supervision's OK comes
# 20 s or more after the stall began.
awk -v d="$stall" 'BEGIN { exit !(d >= 10) }' || fail "the save went on after only $stall s"

expected='1 = "+420601234567","MASTER1"
2 = "112","MASTER2"
3 = "+420603456789","TEST1"
4 = "+420604567890","TEST2"
5 = "*101#","CRED"'
wait_until "every entry but MASTER3 written" 30 sim_section_is phonebook "$expected"
log "SIM phonebook: $(sim_section phonebook | tr '\n' ' ')"

app_running || fail "vardolin ended after the save"
close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
[ -s "$SETTINGS" ] || fail "the settings file was not written at close"
