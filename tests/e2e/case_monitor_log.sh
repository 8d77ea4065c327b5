#!/usr/bin/env bash
# The MONITOR log as a technician uses it to hand a log to support. A relay
# between the program and the simulator (e2e-pty-tap) records every byte
# each side sent. The unit reports its signal ten times a second, so the log
# grows while the case works:
#  - with "Show times" on (each row then differs), the page follows the
#    newest line; scrolled up with the mouse wheel it stays put while lines
#    arrive; End brings it back to the bottom and it follows again; a page
#    left scrolled up and opened again shows the newest line;
#  - "Save log as…" from the context menu, times off again: the file holds
#    the header (version, port and device, date) and then exactly the lines
#    the simulator sent, as the line receiver cuts them, none missing up to
#    the save;
#  - saved again with "Show sent commands" on: the commands marked in it are
#    exactly the bytes the program sent, in order.
source "$(dirname "$0")/lib.sh"

: "${PTY_TAP:?PTY_TAP must name the e2e-pty-tap relay}"

start_display
# The simulator publishes its own port elsewhere: the chooser lists only the
# relay's.
mkdir -m 700 "$WORK/simports"
start_unit() {
  "$KESTRUNE_SIM" --publish-dir "$WORK/simports" --dump-state "$WORK/sim.dump" --demo \
    --csq-every 0.1 >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  wait_until "the simulator's device" 20 test -s "$WORK/sim.out"
}
start_unit
TAP_PID=""
TAP_LINK="$XDG_RUNTIME_DIR/kestrune-sim/sim-tap"
"$PTY_TAP" "$(head -n 1 "$WORK/sim.out")" "$XDG_RUNTIME_DIR/kestrune-sim" sim-tap \
  "$WORK/unit.bytes" "$WORK/program.bytes" >"$WORK/tap.out" 2>"$WORK/tap.err" &
TAP_PID=$!
# The relay ends with the case, after lib.sh's clean-up has taken its
# picture of the screen (without the relay the program reports a lost link).
trap 'status=$?; set +e; (exit "$status"); (on_exit); status=$?; stop_pid "$TAP_PID"; exit "$status"' EXIT
tap_published() {
  kill -0 "$TAP_PID" 2>/dev/null || fail "the relay ended: $(cat "$WORK/tap.err")"
  [ -L "$TAP_LINK" ] && [ -s "$WORK/tap.out" ]
}
wait_until "the relay's port" 20 tap_published
log "relay on $(head -n 1 "$WORK/tap.out") for the simulator on $(head -n 1 "$WORK/sim.out")"

start_app
choose_simulator_port
click_tab MONITOR

# Lines received so far: the carriage returns the simulator sent.
unit_lines() { LC_ALL=C tr -cd '\r' <"$WORK/unit.bytes" | wc -c; }
more_lines_than() { [ "$(unit_lines)" -gt "$1" ]; }
wait_for_lines() {  # wait_for_lines N: N more lines than now
  local target=$(( $(unit_lines) + $1 ))
  wait_until "$1 more lines from the unit" 30 more_lines_than $((target - 1))
}
wait_for_lines 80  # more than three pages

# The text part of the log, left of its scroll bar (whose thumb moves as
# lines arrive whether or not the view follows).
read -r MX MY MW MH <<<"$(control_box Monitor)"
log_sig() { region_sig $((MX + 2)) $((MY + 2)) $((MW - 24)) $((MH - 4)); }
follows() {  # the rows move on as lines arrive
  local before
  before=$(log_sig)
  poll_for 10 sig_differs "$before" log_sig
}
menu_key() {  # menu_key KEY: the Monitor's context menu, then the item's key
  MENU=""
  xdotool mousemove --window "$WIN" $((MX + 100)) $((MY + 100)) click 3
  wait_until "the context menu" 10 have_window MENU find_menu
  xdotool key "$1"
  park_pointer  # no tool tip of the log afterwards
  wait_until "the context menu to close" 10 window_gone "$MENU"
}
# The context menu: a window of the program other than the main window, and
# taller than a tool tip.
find_menu() {
  local id size
  for id in $(xdotool search --onlyvisible --classname vardolin 2>/dev/null); do
    [ "$id" = "$WIN" ] && continue
    size=$(window_size "$id")
    if [ -n "$size" ] && [ "${size#*x}" -ge 100 ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

menu_key t  # Show times: every row differs from every other
follows || fail "with times shown, the log does not follow the newest line"
log "the log follows the newest line"

# The rows after a scroll: once two looks, with lines arriving between them,
# show the same rows (the program takes the wheel in its own time).
settled_sig() {
  local first second
  first=$(log_sig)
  wait_for_lines 2
  second=$(log_sig)
  [ "$first" = "$second" ] && SETTLED=$second
}
scroll_up() {  # scroll_up NOTCHES: the mouse wheel over the log
  xdotool mousemove --window "$WIN" $((MX + 100)) $((MY + 100)) click --repeat "$1" 4
  SETTLED=""
  wait_until "the log to stay put after the wheel" 20 settled_sig
}

# Three notches of the wheel up: the rows stay where they are.
scroll_up 3
held=$SETTLED
wait_for_lines 10
[ "$(log_sig)" = "$held" ] || fail "scrolled up, the log moved when lines arrived"
log "scrolled up: the rows stay while lines arrive"

# End, with the log in focus: back to the bottom, following again.
click_at $((MX + 100)) $((MY + 100))
xdotool key End
poll_for 10 sig_differs "$held" log_sig || fail "End did not bring the log to its bottom"
follows || fail "back at the bottom, the log does not follow"
log "End: at the bottom and following again"

# Scrolled up, another page, back: the newest line again.
scroll_up 5
held=$SETTLED
click_tab PHONE
wait_for_lines 4
click_tab MONITOR
poll_for 10 sig_differs "$held" log_sig || fail "the page opened at the old place"
follows || fail "opened again, the log does not follow"
log "opened again: the newest line, following"

# ---- Save log as… ------------------------------------------------------------

menu_key t  # times off: the rows are the received lines only
save_log() {  # save_log PATH
  local before
  before=$(unit_lines)
  menu_key s
  wait_dialog '^Save log as$'
  xdotool key ctrl+a
  xdotool type --delay 15 -- "$1"
  xdotool key Return
  wait_until "the save dialog to close" 20 dialog_closed
  dismiss_leftover_popup
  wait_until "$1 written" 10 test -s "$1"
  SAVED_AFTER=$before  # lines the unit had sent before the save began
}

# The lines as the line receiver cuts them from the simulator's bytes: bytes
# below 32 dropped, except the carriage return, which ends a line.
received_lines() { LC_ALL=C tr -d '\000-\014\016-\037' <"$WORK/unit.bytes" | tr '\r' '\n'; }
# The commands as the program sent them: CR LF after each; byte 26 (none in
# this case) would show as ^Z.
sent_lines() { LC_ALL=C tr -d '\r' <"$WORK/program.bytes"; }
check_header() {  # check_header FILE ROWS-LINE
  local port_line
  [ "$(sed -n 1p "$1")" = "Vardolin 5.1.0 MONITOR log" ] || fail "$1: first line $(sed -n 1p "$1")"
  port_line=$(sed -n 2p "$1")
  [[ "$port_line" =~ ^Port:\ COM[0-9]+\ \("$TAP_LINK"\)$ ]] || fail "$1: port line '$port_line'"
  [[ "$(sed -n 3p "$1")" == "Saved: $(date +%Y-%m-%d) "* ]] || fail "$1: date line $(sed -n 3p "$1")"
  [ "$(sed -n 4p "$1")" = "$2" ] || fail "$1: rows line $(sed -n 4p "$1")"
  # Without a settings file the captions, and so the unit's bytes, are UTF-8.
  [ "$(sed -n 5p "$1")" = "Received bytes read as: UTF-8" ] ||
    fail "$1: code page line $(sed -n 5p "$1")"
  [ -z "$(sed -n 6p "$1")" ] || fail "$1: no blank line after the header"
}

save_log "$WORK/support.txt"
check_header "$WORK/support.txt" "Rows: received lines"
body_lines=$(sed '1,6d' "$WORK/support.txt" | wc -l)
[ "$body_lines" -ge "$SAVED_AFTER" ] ||
  fail "the saved log has $body_lines lines; the unit had sent $SAVED_AFTER before the save"
sed '1,6d' "$WORK/support.txt" >"$WORK/support.body"
received_lines | head -n "$body_lines" >"$WORK/expected.body"
cmp -s "$WORK/expected.body" "$WORK/support.body" ||
  fail "the saved log differs from what the simulator sent: $(diff "$WORK/expected.body" "$WORK/support.body" | head -n 6)"
log "support.txt: header and the $body_lines lines the simulator sent, in order"

menu_key m  # Show sent commands
save_log "$WORK/with-commands.txt"
check_header "$WORK/with-commands.txt" 'Rows: received lines, sent commands marked "→ "'
grep '^→ ' "$WORK/with-commands.txt" | sed 's/^→ //' >"$WORK/sent.body"
[ -s "$WORK/sent.body" ] || fail "no sent command in the saved log"
sent_lines | head -n "$(wc -l <"$WORK/sent.body")" >"$WORK/expected.sent"
cmp -s "$WORK/expected.sent" "$WORK/sent.body" ||
  fail "the sent commands differ from what the program sent: $(diff "$WORK/expected.sent" "$WORK/sent.body" | head -n 6)"
[ "$(head -n 1 "$WORK/sent.body")" = "ATE" ] || fail "the first command is not ATE"
grep -v '^→ ' "$WORK/with-commands.txt" | sed '1,6d' | head -n "$body_lines" >"$WORK/received.body"
cmp -s "$WORK/support.body" "$WORK/received.body" ||
  fail "with the commands shown, the received lines changed"
log "with-commands.txt: $(wc -l <"$WORK/sent.body") commands as the program sent them"

close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
