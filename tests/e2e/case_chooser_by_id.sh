#!/usr/bin/env bash
# A USB serial adapter picked by its /dev/serial/by-id name. The by-id folder
# is the case's own (VARDOLIN_SERIAL_BY_ID_DIR); its link leads to a second
# simulator that the chooser would not list otherwise, standing for the
# adapter. The chooser preselects the adapter over the running simulator,
# OK opens it through its by-id name, and when the adapter is pulled and
# plugged in again under another device node, the program opens it again by
# that name, and nothing else.
source "$(dirname "$0")/lib.sh"

BY_ID_NAME=usb-Kestrune_USB_Cable_KC000123-if00-port0

# start_adapter N: a simulator published outside the runtime folder, and the
# by-id link to its device, made as udev makes it when the cable is plugged.
start_adapter() {
  "$KESTRUNE_SIM" --publish-dir "$WORK/hidden" --port-name "adapter$1" \
    >"$WORK/adapter$1.out" 2>"$WORK/adapter$1.err" &
  EXTRA_PIDS+=($!)
  ADAPTER_PID=$!
  wait_until "the adapter's simulator $1" 20 test -s "$WORK/adapter$1.out"
  ADAPTER_DEVICE=$(head -n 1 "$WORK/adapter$1.out")
  ln -sfn "$ADAPTER_DEVICE" "$WORK/by-id/$BY_ID_NAME"
  log "adapter $1 on $ADAPTER_DEVICE as $BY_ID_NAME"
}

# holds DEVICE: vardolin has DEVICE open.
holds() {
  local fd
  for fd in /proc/"$APP_PID"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}
# holds_only DEVICE: that one, neither the simulator's nor the adapter's old
# device (unless the system gave the same node again).
holds_only() {
  holds "$1" && ! holds "$SIM_DEVICE" && { [ "$1" = "$OLD_DEVICE" ] || ! holds "$OLD_DEVICE"; }
}

start_display
start_sim --demo
SIM_DEVICE=$(head -n 1 "$WORK/sim.out")
mkdir -p "$WORK/by-id"
start_adapter 1
OLD_DEVICE=none
export VARDOLIN_SERIAL_BY_ID_DIR="$WORK/by-id"
start_app

wait_dialog '^Select Port$'
log "port chooser shown; OK on the preselected entry"
xdotool key Return
WIN=""
wait_until "the main window" 20 have_window WIN find_main_window
wait_until "vardolin to hold the adapter's device" 20 holds "$ADAPTER_DEVICE"
holds "$SIM_DEVICE" && fail "vardolin holds the simulator's device as well"
log "vardolin opened the adapter"

# Pulled: the device goes, udev removes the link. The program says so once.
OLD_DEVICE=$ADAPTER_DEVICE
kill -KILL "$ADAPTER_PID"
rm -f "$WORK/by-id/$BY_ID_NAME"
wait_dialog '^Vardolin$'
log "the loss is reported"
xdotool key Return
wait_until "the box to close" 10 dialog_closed

# Plugged in again: a new device node, the same by-id name.
start_adapter 2
[ "$ADAPTER_DEVICE" != "$OLD_DEVICE" ] || log "NOTE: the new adapter got the old device node"
wait_until "vardolin to reopen the adapter by its by-id name" 20 holds_only "$ADAPTER_DEVICE"
log "vardolin reopened the adapter"
app_running || fail "vardolin ended"
close_main_window
wait_app_end 30
[ "$APP_STATUS" -eq 0 ] || fail "vardolin ended with status $APP_STATUS"
