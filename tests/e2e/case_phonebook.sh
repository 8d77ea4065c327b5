#!/usr/bin/env bash
# The phonebook as a technician edits it: Load PBook fills the fields from
# the SIM; MASTER1 is typed over (the blank and the letter typed with it are
# dropped by the field's filter), MASTER2 is cleared, MASTER8 and TEST8 are
# filled in; Save PBook purges the SIM phonebook and writes it anew. The SIM
# then holds exactly the named entries that the fields show, in step order,
# and nothing else of the old phonebook (its "IO" entry is gone).
#
# The unit here reports its signal by itself every second and Moni is
# unchecked (the set-up for units with newer software): the synchro bar
# stays full, the device buttons stay usable and the supervision asks the
# unit nothing while the sequences run.
source "$(dirname "$0")/lib.sh"

start_display
start_sim --demo --csq-every 1
start_app
choose_simulator_port

uncheck_moni
wait_for_operator

# Load PBook; its read ends with the SMS centre query, whose answer in the
# status bar marks the end of the load.
click_until "Load PBook" 5 LoadPHONE loaded_phonebook
wait_until "MASTER1 filled from the SIM" 10 edit_has_text MASTER1
log "phonebook loaded"

type_into MASTER1 '+420 601 x2'
type_into MASTER2 ''
type_into MASTER8 '+420777888999'
click_tab SERVICE
type_into TEST8 '*99#'
click_tab EMERGENCY

click SavePhone
# The fields as they now read: the demo's MASTER3, TEST1, TEST2 and CRED
# untouched, MASTER1 as the filter left the typing.
expected='1 = "+4206012","MASTER1"
2 = "+420602345678","MASTER3"
3 = "+420777888999","MASTER8"
4 = "+420603456789","TEST1"
5 = "+420604567890","TEST2"
6 = "*99#","TEST8"
7 = "*101#","CRED"'
wait_until "the SIM phonebook as the fields show it" 40 sim_section_is phonebook "$expected"
log "SIM phonebook rewritten: $(sim_section phonebook | tr '\n' ' ')"

close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
