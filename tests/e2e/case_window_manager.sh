#!/usr/bin/env bash
# Under a real window manager (openbox, with title bars and frames): the
# position in the settings file is the window's outer corner, the corner of
# the frame the window manager draws. Ten starts, each closed through the
# window manager (Alt+F4), leave it where it was: a window that crept down by
# its title bar on every run would show here. A window dragged by its title
# bar is saved where its frame was dropped, and a saved place off the screen
# opens the window on the screen.
source "$(dirname "$0")/lib.sh"

command -v openbox >/dev/null ||
  fail "openbox is missing (Debian: openbox; see scripts/install-deps)"
for tool in xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: x11-utils)"
done

WM_PID=""
# The window manager goes before lib.sh's clean-up, which keeps the status.
# Errors must not end the trap early (set -e holds in it too): the clean-up
# stops the program, the simulator and the X server and keeps the artefacts.
trap 'status=$?; set +e; stop_pid "$WM_PID"; (exit "$status"); on_exit' EXIT

start_display
openbox --sm-disable >"$WORK/wm.log" 2>&1 &
WM_PID=$!
wm_running() {
  kill -0 "$WM_PID" 2>/dev/null || fail "openbox ended: $(cat "$WORK/wm.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until "openbox to manage the screen" 20 wm_running
log "openbox running"
start_sim --demo

# frame_extents ID -> "LEFT RIGHT TOP BOTTOM", once the window manager has
# framed the window.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}
framed() {
  local left right top bottom
  read -r left right top bottom <<<"$(frame_extents "$WIN")"
  [ -n "${top:-}" ] && [ "$top" -gt 0 ]  # a title bar
}
# outer_corner -> "X,Y" of the frame: the window's own corner on the screen
# less the frame's left and top parts.
outer_corner() {
  local left right top bottom x y
  read -r left right top bottom <<<"$(frame_extents "$WIN")"
  x=$(xwininfo -id "$WIN" | awk '/Absolute upper-left X:/ { print $4 }')
  y=$(xwininfo -id "$WIN" | awk '/Absolute upper-left Y:/ { print $4 }')
  echo "$((x - left)),$((y - top))"
}
saved_position() {  # "Left,Top" as the settings file holds them
  local top left
  top=$(tr -d '\r' <"$SETTINGS" | sed -n 's/^Top=//p')
  left=$(tr -d '\r' <"$SETTINGS" | sed -n 's/^Left=//p')
  echo "$left,$top"
}
corner_is() { [ "$(outer_corner)" = "$1" ]; }

# open_window: a start as the technician makes it, up to the framed window.
open_window() {
  start_app
  choose_simulator_port
  wait_until "openbox to frame the window" 20 framed
}
# close_through_wm: Alt+F4, the window manager's close.
close_through_wm() {
  focus_is "$WIN" || focus_window "$WIN"
  xdotool key alt+F4
  wait_app_end 30
  [ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS after the close"
}

mkdir -p "$PROG_DIR"
printf '%s\r\n' '[Form]' 'Top=150' 'Left=120' >"$SETTINGS"
expected="120,150"
for run in 1 2 3 4 5 6 7 8 9 10; do
  open_window
  read -r left right top bottom <<<"$(frame_extents "$WIN")"
  corner=$(outer_corner)
  [ "$corner" = "$expected" ] ||
    fail "run $run: the frame's corner is at $corner, the settings file said $expected (frame $left $right $top $bottom)"
  if [ "$run" -eq 4 ]; then
    # Dragged by the title bar, 37 pixels right and 23 down.
    IFS=, read -r x y <<<"$corner"
    xdotool mousemove $((x + 200)) $((y + top / 2)) mousedown 1
    xdotool mousemove $((x + 220)) $((y + top / 2 + 10))
    xdotool mousemove $((x + 237)) $((y + top / 2 + 23)) mouseup 1
    expected="$((x + 37)),$((y + 23))"
    wait_until "the window dragged to $expected" 10 corner_is "$expected"
    log "run $run: dragged to $expected"
  fi
  close_through_wm
  [ "$(saved_position)" = "$expected" ] ||
    fail "run $run: closed with the frame at $expected, saved $(saved_position)"
  log "run $run: frame at $corner, saved $(saved_position)"
done

# A place beyond the 1024 x 768 screen: the window opens on it, at the
# default distance from its corner (a quarter of the screen at most).
printf '%s\r\n' '[Form]' 'Top=5000' 'Left=9000' >"$SETTINGS"
open_window
[ "$(outer_corner)" = "200,192" ] ||
  fail "a place off the screen opened the window with its frame at $(outer_corner), expected 200,192"
close_through_wm
[ "$(saved_position)" = "200,192" ] || fail "saved $(saved_position) after the window opened at 200,192"
log "a place off the screen opened the window at 200,192"
