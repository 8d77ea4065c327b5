# The end-to-end cases of tests/e2e/lib.sh for the Windows program: the same
# private X server, simulator, hands and checks, with vardolin.exe started
# from a copy of the Windows folder (the zip's contents) under wine, and the
# simulator's pseudo-terminal as the prefix's COM5.
#
#   WINDOWS_FOLDER   the Windows program's folder (windows-package/Vardolin)
#   and what tests/e2e/lib.sh and tests/windows/wine_com.sh need.

: "${WINDOWS_FOLDER:?WINDOWS_FOLDER must name the folder of the Windows program}"
export VARDOLIN="$WINDOWS_FOLDER/vardolin.exe"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_com.sh"
command -v wine >/dev/null || fail "wine is missing (Debian: wine)"

SIM_COM=5

# start_sim OPTIONS...: the simulator, then its pseudo-terminal as COM5.
eval "$(declare -f start_sim | sed '1s/start_sim/lib_start_sim/')"
start_sim() {
  lib_start_sim "$@"
  local device
  device=$(head -n 1 "$WORK/sim.out")
  [[ $device =~ ^/dev/pts/[0-9]+$ ]] || fail "the simulator named no terminal: $device"
  map_com_ports "$SIM_COM" "$device"
  log "COM$SIM_COM of the wine prefix is $device"
}

# The program's folder: a copy of the whole Windows folder, as a technician
# unzips it, so that the settings file lies beside vardolin.exe and every
# DLL must come from the folder (no WINEPATH).
APP="$PROG_DIR/vardolin.exe"
export SETTINGS="$PROG_DIR/vardolin.ini"
start_app() {
  rm -rf "$PROG_DIR"
  cp -r "$WINDOWS_FOLDER" "$PROG_DIR"
  (cd "$PROG_DIR" && exec env -u WINEPATH wine "$APP") >"$WORK/app.out" 2>"$WORK/app.err" &
  APP_PID=$!
  WIN=""
  log "vardolin.exe started under wine (pid $APP_PID)"
}

# Wine hands a window the pointer's clicks once the pointer has moved over
# it: the move and the click are two steps.
click_at() {
  xdotool mousemove --window "$WIN" "$1" "$2"
  xdotool click 1
}
