#!/usr/bin/env bash
# Runs a Windows test program under wine with kestrune-sim units on COM5 to
# COM10 of the COM cases' prefix, each with a fault of its own:
#   COM5 clean, COM6 --split, COM7 --latency 300, COM8 --silent-on AT+CSQ,
#   COM9 --garbage, COM10 clean and stopped when the program asks
# (VARDOLIN_SIM_CONTROL: a folder where the file "stop-10" asks it).
#
#   with_simulators.sh PROGRAM.exe [ARGS...]
set -euo pipefail
: "${KESTRUNE_SIM:?}"
source "$(dirname "$0")/wine_com.sh"
program=${1:?usage: with_simulators.sh PROGRAM.exe [ARGS...]}
shift

dir=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-wine-serial.XXXXXX")
declare -A sim_pid=()
watcher=""
cleanup() {
  local pid
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  for pid in "${sim_pid[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/ports" "$dir/control"

declare -A faults=(
  [5]="" [6]="--split" [7]="--latency 300" [8]="--silent-on AT+CSQ" [9]="--garbage" [10]=""
)
mapping=()
for com in 5 6 7 8 9 10; do
  # shellcheck disable=SC2086 # the faults are words
  "$KESTRUNE_SIM" --demo --publish-dir "$dir/ports" --port-name "com$com" ${faults[$com]} \
    >"$dir/sim$com.out" 2>"$dir/sim$com.err" &
  sim_pid[$com]=$!
done
for com in 5 6 7 8 9 10; do
  for _ in $(seq 1 2400); do
    [ -s "$dir/sim$com.out" ] && [ -L "$dir/ports/com$com" ] && break
    sleep 0.05
  done
  [ -L "$dir/ports/com$com" ] || { echo "FAIL: kestrune-sim for COM$com did not start" >&2; exit 1; }
  mapping+=("$com" "$(head -n 1 "$dir/sim$com.out")")
done
map_com_ports "${mapping[@]}"
echo "COM ports: ${mapping[*]}"

# Stops the simulator of COM10 when the program asks for it.
(
  until [ -e "$dir/control/stop-10" ]; do sleep 0.05; done
  kill "${sim_pid[10]}"
) &
watcher=$!

export VARDOLIN_SIM_CONTROL
VARDOLIN_SIM_CONTROL=$(winepath -w "$dir/control" 2>/dev/null)
export QT_QPA_PLATFORM=offscreen
status=0
"$WINE_RUN" "$program" "$@" || status=$?
exit "$status"
