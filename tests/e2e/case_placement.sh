#!/usr/bin/env bash
# Any screen: on a 1280 x 800 screen under a window manager, at the scales
# 1.5 and 2 (QT_SCALE_FACTOR), the window opens with its whole frame on the
# screen, also from a place saved near the screen's corner (1100,700, the
# place a larger screen or a smaller scale left) and from the top-left
# corner. Positions are the frame's own, in the screen's pixels.
source "$(dirname "$0")/lib.sh"

command -v openbox >/dev/null ||
  fail "openbox is missing (Debian: openbox; see scripts/install-deps)"
for tool in xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: x11-utils)"
done

WM_PID=""
trap 'status=$?; set +e; stop_pid "$WM_PID"; (exit "$status"); on_exit' EXIT

export E2E_SCREEN=1280x800x24
SCREEN_W=1280
SCREEN_H=800

frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}
framed() {
  local left right top bottom
  read -r left right top bottom <<<"$(frame_extents "$WIN")"
  [ -n "${top:-}" ] && [ "$top" -gt 0 ]
}
# frame_box -> "LEFT TOP RIGHT BOTTOM" of the whole frame on the screen.
frame_box() {
  local left right top bottom x y w h
  read -r left right top bottom <<<"$(frame_extents "$WIN")"
  local info
  info=$(xwininfo -id "$WIN")
  x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
  w=$(awk '/Width:/ { print $2 }' <<<"$info")
  h=$(awk '/Height:/ { print $2 }' <<<"$info")
  echo "$((x - left)) $((y - top)) $((x + w + right)) $((y + h + bottom))"
}
on_the_screen() {
  local l t r b
  read -r l t r b <<<"$(frame_box)"
  [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$SCREEN_W" ] && [ "$b" -le "$SCREEN_H" ]
}
# The main window at a scale is the visible "Vardolin" window that is not a
# dialog: the client area is 511 x 371 times the scale.
main_at_scale() {
  local id want
  want="$(awk -v s="$E2E_SCALE" 'BEGIN { printf "%dx%d", 511 * s + 0.5, 371 * s + 0.5 }')"
  for id in $(visible_windows '^Vardolin$'); do
    [ "$(window_size "$id")" = "$want" ] && { echo "$id"; return 0; }
  done
  return 1
}

for scale in 1.5 2; do
  export E2E_SCALE=$scale
  start_display
  openbox --sm-disable >"$WORK/wm.log" 2>&1 &
  WM_PID=$!
  wm_running() {
    kill -0 "$WM_PID" 2>/dev/null || fail "openbox ended: $(cat "$WORK/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  }
  wait_until "openbox to manage the screen" 20 wm_running
  start_sim --demo
  for saved in "1100 700" "0 0"; do
    read -r left top <<<"$saved"
    mkdir -p "$PROG_DIR"
    printf '%s\r\n' '[Form]' "Top=$top" "Left=$left" >"$SETTINGS"
    APP_STATUS=""
    start_app
    wait_dialog '^Select Port$'
    xdotool key End
    xdotool key Return
    WIN=""
    wait_until "the main window at scale $scale" 20 have_window WIN main_at_scale
    wait_until "openbox to frame the window" 20 framed
    wait_until "the whole frame on the $SCREEN_W x $SCREEN_H screen (now $(frame_box))" 10 on_the_screen
    log "scale $scale, saved at $left,$top: the frame spans $(frame_box)"
    "$WM_CLOSE" "$WIN" || fail "could not send the close request"
    wait_app_end 30
    [ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
  done
  stop_pid "$SIM_PID"
  SIM_PID=""
  stop_pid "$WM_PID"
  WM_PID=""
  stop_pid "$XVFB_PID"
  XVFB_PID=""
done
