#!/usr/bin/env bash
# Every dialog in the technician's language: with a shipped translation as
# the settings file (E2E_LANGUAGE: cs, de or pl) the program's own texts
# come in that language too. The port chooser's title, the error box of a
# cancelled start, and the report of a Save PBook whose third write the unit
# refuses (the entry named by the window's caption, the unit's own result,
# what to do) and Qt's own file dialog are checked for the translation's
# words; the close writes the settings file back with the translation's own
# line ends.
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "xclip is needed to read the boxes (apt-get install xclip)"
: "${E2E_LANGUAGE:?E2E_LANGUAGE must name the language (cs, de, pl)}"
: "${VARDOLIN_QM_DIR:?VARDOLIN_QM_DIR must name the folder of the built translations}"
: "${VARDOLIN_TRANSLATIONS:?VARDOLIN_TRANSLATIONS must name the shipped translations}"

case $E2E_LANGUAGE in
  cs)
    chooser='Výběr portu'
    no_port='Nebyl vybrán žádný sériový port.'
    refused='MASTER3: odesláno, jednotka odmítla: ERROR'
    what_to_do='Co dělat:'
    open_title='Otevřít'  # Qt's own file dialog, from Qt's translation
    ;;
  de)
    chooser='Schnittstelle wählen'
    no_port='Es wurde keine serielle Schnittstelle gewählt.'
    refused='MASTER3: gesendet, vom Gerät abgelehnt: ERROR'
    what_to_do='Was zu tun ist:'
    open_title='Öffnen'
    ;;
  pl)
    chooser='Wybór portu'
    no_port='Nie wybrano portu szeregowego.'
    refused='MASTER3: wysłano, urządzenie odmówiło: ERROR'
    what_to_do='Co zrobić:'
    open_title='Otwórz'
    ;;
  *) fail "no words known for the language $E2E_LANGUAGE" ;;
esac

# The program's folder as installed: the translation copied over the
# settings file, the built translations beside the program.
mkdir -p "$PROG_DIR/translations"
cp "$VARDOLIN_QM_DIR/vardolin_$E2E_LANGUAGE.qm" "$PROG_DIR/translations/"
cp "$VARDOLIN_TRANSLATIONS/vardolin-$E2E_LANGUAGE.ini" "$SETTINGS"
grep -q $'\r' "$SETTINGS" && fail "the shipped translation has CR LF line ends; the check below needs LF"

clipboard_has() { xclip -o -selection clipboard 2>/dev/null | grep -qF "$1"; }
# copy_box TEXT: the box that has the keyboard copied (Ctrl+C; a text field
# after Ctrl+A), until the clipboard holds TEXT.
copy_box() {
  focus_window "$DIALOG"
  xdotool key ctrl+a ctrl+c
  wait_until "the box's text on the clipboard" 10 clipboard_has "$1"
}

start_display
start_sim --demo --error-on 'AT+CPBW@3'

# A cancelled start: the chooser and the error box in the language.
start_app
wait_dialog "^$chooser\$"
log "port chooser shown as \"$chooser\""
xdotool key Escape
wait_dialog '^Vardolin$'
copy_box "$no_port"
log "error box: $(xclip -o -selection clipboard | tr '\n' ' ')"
xdotool key Return
wait_app_end 30
[ "$APP_STATUS" -ne 0 ] || fail "vardolin ended with status 0 after a cancelled start"

# A start with the simulator, and a report.
APP_STATUS=""
start_app
wait_dialog "^$chooser\$"
xdotool key End
xdotool key Return
WIN=""
wait_until "the main window" 20 have_window WIN find_main_window
focus_window "$WIN"
wait_for_operator
click_until "Load PBook" 5 LoadPHONE loaded_phonebook
wait_until "MASTER3 filled from the SIM" 10 edit_has_text MASTER3
click SavePhone
wait_dialog '^Vardolin$' 30
copy_box "$refused"
report=$(xclip -o -selection clipboard)
log "report: $(echo "$report" | tr '\n' ' ')"
echo "$report" | grep -qF "$what_to_do" || fail "the report does not say \"$what_to_do\""
echo "$report" | grep -q 'sent\|refused\|What to do' && fail "the report holds English words"
xdotool key Escape
wait_until "the report box to close" 10 dialog_closed

# Qt's own file dialog speaks the language too.
focus_window "$WIN"
click LoadToPC
wait_dialog "^$open_title\$"
log "the data file's dialog shown as \"$open_title\""
xdotool key Escape
wait_until "the file dialog to close" 10 dialog_closed

close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
grep -q '^Top=' "$SETTINGS" || fail "the close did not write the window's place"
grep -q $'\r' "$SETTINGS" && fail "the close added CR LF lines to a file with LF line ends"
log "settings file written back with LF line ends"
