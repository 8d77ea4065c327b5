# Shared part of the end-to-end cases: a private X server, the unit simulator,
# the real vardolin program copied into a private folder, and the technician's
# hands (xdotool: clicks at the window's designed places, keys, typing).
#
# Sourced by each case script. The ctest registration passes:
#   VARDOLIN       the built program
#   KESTRUNE_SIM   the unit simulator
#   WM_CLOSE       e2e-wm-close (the close request a window manager sends)
#   E2E_ARTEFACTS  folder for the screenshot and logs of a failed case
#
# Nothing here sleeps a fixed time to let something happen: every wait polls
# a condition (a window, a file, a line of the simulator's SIM dump, a part of
# the window's picture) against a deadline and fails with a message when the
# deadline passes.

set -euo pipefail

: "${VARDOLIN:?VARDOLIN must name the vardolin program}"
: "${KESTRUNE_SIM:?KESTRUNE_SIM must name the kestrune-sim program}"
: "${WM_CLOSE:?WM_CLOSE must name the e2e-wm-close helper}"
: "${E2E_ARTEFACTS:?E2E_ARTEFACTS must name the folder for failure artefacts}"

CASE_NAME=$(basename "$0" .sh)
CASE_START=$(date +%s.%N)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-e2e-${CASE_NAME}.XXXXXX")
XVFB_PID=""
SIM_PID=""
APP_PID=""
APP_STATUS=""
EXTRA_PIDS=()  # further processes of the case (more simulators), stopped at the end
WIN=""  # the main window, once shown

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (Debian: xvfb, xdotool, imagemagick; see scripts/install-deps)" >&2; exit 1; }
done

elapsed() { awk -v s="$CASE_START" -v n="$(date +%s.%N)" 'BEGIN { printf "%6.2f", n - s }'; }
log() { echo "[$(elapsed) s] $*"; }
fail() {
  echo "FAIL [$(elapsed) s]: $*" >&2
  exit 1
}

# ---- Clean-up and failure artefacts -----------------------------------------

stop_pid() {  # stop_pid PID: ends a process this case started, by its id
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

on_exit() {
  local status=$?
  local keep="$E2E_ARTEFACTS/$CASE_NAME"
  if [ "$status" -ne 0 ]; then
    mkdir -p "$keep"
    if [ -n "${DISPLAY:-}" ] && [ -n "$XVFB_PID" ]; then
      import -window root "$keep/screen.png" 2>/dev/null || true
      # Every named window with its map state and place: a window that is
      # there but not shown reads differently from one never made.
      if command -v xwininfo >/dev/null; then
        {
          echo "main window id of the case: ${WIN:-none}"
          local id
          for id in $(timeout 10 xdotool search --name . 2>/dev/null); do
            printf '%s "%s" %s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)" \
              "$(timeout 5 xwininfo -id "$id" 2>/dev/null |
                 awk -F': *' '/Map State|Absolute upper-left|Width|Height/ { printf "%s ", $2 }')"
          done
        } >"$keep/windows.txt" 2>&1 || true
      fi
    fi
    for f in "$WORK"/*.log "$WORK"/*.out "$WORK"/*.err "$WORK"/sim.dump "$WORK"/*.kvt \
             "$WORK"/prog/*.ini; do
      if [ -f "$f" ]; then cp "$f" "$keep/" 2>/dev/null || true; fi
    done
    if [ -s "$WORK/sim.dump" ]; then
      echo "The simulator's SIM at the failure:" >&2
      sed -n '/^\[phonebook\]/,$p' "$WORK/sim.dump" | grep -v '^$' | sed 's/^/  /' >&2
    fi
    # A program still running at the failure: where each of its threads
    # stands (kept as app.stacks when gdb is there).
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null && command -v gdb >/dev/null; then
      timeout 60 gdb -p "$APP_PID" -batch -ex "thread apply all bt" >"$keep/app.stacks" 2>&1 || true
      echo "vardolin was still running; its threads' stacks: $keep/app.stacks" >&2
      # The top of each stack in the case's own output too, which outlives
      # the build folder.
      awk '/^Thread / { print; n = 0; next } /^#[0-9]/ && n < 16 { print "  " $0; n++ }' \
        "$keep/app.stacks" | cut -c1-200 | head -n 80 >&2 || true
    fi
    if [ -s "$WORK/app.err" ]; then
      echo "vardolin's error output (last lines):" >&2
      tail -n 20 "$WORK/app.err" | sed 's/^/  /' >&2
    fi
    echo "Artefacts of the failed case: $keep" >&2
  else
    rm -rf "$keep"
  fi
  stop_pid "$APP_PID"
  stop_pid "$SIM_PID"
  local pid
  for pid in "${EXTRA_PIDS[@]}"; do stop_pid "$pid"; done
  stop_pid "$XVFB_PID"
  rm -rf "$WORK"
  exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT TERM

# wait_until DESCRIPTION SECONDS COMMAND...: polls COMMAND until it succeeds;
# fails the case when SECONDS times E2E_WAIT_SCALE (default 6) pass first.
# SECONDS is what the wait takes on a quiet machine at the most; the factor
# leaves room for a loaded one (a sanitizer build beside a package build),
# and costs nothing when the condition comes. Waits that expect nothing to
# happen use poll_for with their own time and are not stretched.
wait_until() {
  local what=$1 seconds=$2
  shift 2
  local scale=${E2E_WAIT_SCALE:-6}
  [[ $scale =~ ^[1-9][0-9]?$ ]] || scale=6
  seconds=$((seconds * scale))
  poll_for "$seconds" "$@" || fail "timed out after ${seconds} s waiting for: $what"
}
# poll_for SECONDS COMMAND...: polls COMMAND; 1 when SECONDS pass first.
poll_for() {
  local seconds=$1
  shift
  local deadline
  deadline=$(awk -v n="$(date +%s.%N)" -v s="$seconds" 'BEGIN { printf "%.3f", n + s }')
  until "$@"; do
    awk -v n="$(date +%s.%N)" -v d="$deadline" 'BEGIN { exit !(n > d) }' && return 1
    sleep 0.05
  done
  return 0
}

# ---- The private desktop ----------------------------------------------------

# Starts Xvfb on a free display number (it reports the number it took) and
# gives the case a private home, configuration and runtime folder, so that
# the port chooser lists only this case's simulator and no settings file of
# another run is seen.
start_display() {
  mkdir -p "$WORK/home/.config" "$WORK/runtime"
  chmod 700 "$WORK/runtime"
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime"
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
  unset WAYLAND_DISPLAY SESSION_MANAGER QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS || true
  # A case may ask for another screen (E2E_SCREEN, as Xvfb takes it) and a
  # scale of the program's (E2E_SCALE, Qt's QT_SCALE_FACTOR).
  if [ -n "${E2E_SCALE:-}" ]; then export QT_SCALE_FACTOR=$E2E_SCALE; fi
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
    3>"$WORK/display.num" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_until "Xvfb to report its display" 20 test -s "$WORK/display.num"
  DISPLAY=":$(tr -d '[:space:]' <"$WORK/display.num")"
  export DISPLAY
  log "X server on $DISPLAY"
}

# start_sim OPTIONS...: the unit simulator on a pseudo-terminal, publishing
# its port in this case's runtime folder and dumping its SIM to $WORK/sim.dump.
start_sim() {
  "$KESTRUNE_SIM" --dump-state "$WORK/sim.dump" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  wait_until "the simulator to publish its port" 20 sim_published
  log "simulator on $(head -n 1 "$WORK/sim.out"), options: $*"
}
sim_published() {
  kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator ended: $(cat "$WORK/sim.err")"
  [ -s "$WORK/sim.out" ] && [ -s "$WORK/sim.dump" ] &&
    compgen -G "$XDG_RUNTIME_DIR/kestrune-sim/sim-*" >/dev/null
}

# The program's folder: the settings file is the program's own path with
# ".ini", so each case runs its own copy.
PROG_DIR="$WORK/prog"
APP="$PROG_DIR/vardolin"
export SETTINGS="$PROG_DIR/vardolin.ini"

start_app() {
  mkdir -p "$PROG_DIR"
  cp "$VARDOLIN" "$APP"
  ASAN_OPTIONS=detect_leaks=0 "$APP" >"$WORK/app.out" 2>"$WORK/app.err" &
  APP_PID=$!
  # A new program has no main window yet. The id of the last one must not
  # stay: the X server hands a new client the ids of one that has gone, and
  # a window of this start (its port chooser) may get the id the last main
  # window had, which the searches for other windows leave out.
  WIN=""
  log "vardolin started (pid $APP_PID)"
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }

app_ended() {
  app_running && return 1
  if [ -z "$APP_STATUS" ]; then
    local status=0
    wait "$APP_PID" || status=$?
    APP_STATUS=$status
  fi
  return 0
}

# wait_app_end SECONDS: waits for the program to end; its exit status is
# then in APP_STATUS.
wait_app_end() {
  wait_until "vardolin to end" "$1" app_ended
  log "vardolin ended with status $APP_STATUS"
  APP_PID=""
}

# ---- Windows ----------------------------------------------------------------

# visible_windows REGEX: ids of the mapped windows whose title matches.
visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

window_size() {  # window_size ID -> "WIDTHxHEIGHT"
  xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry:/ { print $2 }'
}
window_position() {  # window_position ID -> "X,Y"
  xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Position:/ { print $2 }'
}

# The main window is the visible "Vardolin" window of the designed client
# size; the error boxes carry the same title but another size.
find_main_window() {
  local id
  for id in $(visible_windows '^Vardolin$'); do
    if [ "$(window_size "$id")" = "511x371" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
# find_other_window REGEX: a visible window with a matching title that is not
# the main window (dialogs and message boxes).
find_other_window() {
  local id
  for id in $(visible_windows "$1"); do
    if [ "$id" != "$WIN" ] && [ "$(window_size "$id")" != "511x371" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
have_window() {  # have_window VARNAME FINDER ARGS...: stores the found id
  local var=$1 id
  shift
  if app_ended; then
    fail "vardolin ended unexpectedly with status $APP_STATUS; stderr: $(cat "$WORK/app.err")"
  fi
  id=$("$@") || return 1
  printf -v "$var" '%s' "$id"
}

# wait_dialog REGEX [SECONDS]: sets DIALOG to the dialog's window id and gives
# it the keyboard focus.
wait_dialog() {
  DIALOG=""
  wait_until "a window titled /$1/" "${2:-20}" have_window DIALOG find_other_window "$1"
  focus_window "$DIALOG"
}

# Without a window manager nobody hands out the keyboard focus; the case
# gives it to the window it is about to type into, as clicking it would.
focus_window() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until "the keyboard focus on window $1" 10 focus_is "$1"
}
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# choose_simulator_port: answers the port chooser. The chooser lists the
# machine's serial devices first and the simulator ports after them; this
# case's runtime folder holds only its own simulator, so End picks it
# whatever serial devices the machine has. Return presses OK, the default
# button.
choose_simulator_port() {
  wait_dialog '^Select Port$'
  log "port chooser shown (window $DIALOG)"
  xdotool key End
  xdotool key Return
  WIN=""
  wait_until "the main window" 20 have_window WIN find_main_window
  focus_window "$WIN"
  log "main window shown at $(window_position "$WIN") (window $WIN)"
}

# close_main_window: the close request of the window's close box.
close_main_window() {
  "$WM_CLOSE" "$WIN" || fail "could not send the close request"
}

# ---- The window's controls --------------------------------------------------
#
# Designed places (x y width height) inside each control's parent, and the
# parents' origins inside the window's client area. The pages of both page
# controls begin 2 pixels right of and 24 pixels below their page control's
# corner (the frame and the row of tabs of the toolkit's style).
PAGE_DX=2
PAGE_DY=24
declare -A ORIGIN=(
  [window]="0 0"
  [page]="$((8 + PAGE_DX)) $((16 + PAGE_DY))"               # PHONE, SMS, MONITOR
  [inner]="$((8 + PAGE_DX + 0 + PAGE_DX)) $((16 + PAGE_DY + 8 + PAGE_DY))"  # EMERGENCY, SERVICE
)
declare -A CONTROL=(
  [Moni]="window 488 324 17 17"
  [SaveToPC]="window 88 320 75 25"
  [LoadToPC]="window 8 320 73 25"
  [LoadPHONE]="page 392 24 75 25"
  [SavePhone]="page 392 56 75 25"
  [ButtonDeletePhone]="page 392 88 75 25"
  [TreeView1]="page 208 0 177 265"
  [ButtonLoadSMS]="page 392 24 75 25"
  [ButtonSaveSMS]="page 392 56 75 25"
  [ButtonDeleteSMS]="page 392 88 75 25"
  [SMSs]="page $((8 + 8)) $((176 + 16)) 441 65"
  [Monitor]="page 0 0 473 265"
  [Credit]="inner 64 200 121 21"
)
for k in 1 2 3 4 5 6 7 8; do
  CONTROL[MASTER$k]="inner 64 $((8 + 24 * (k - 1))) 121 21"
  CONTROL[TEST$k]="inner 64 $((8 + 24 * (k - 1))) 121 21"
done
SMS_TEXT_EDITS=(SMSText1 SMSText2 SMStext3 SMStext4 SMStext5 SMSText6)
for k in 1 2 3 4 5 6; do
  CONTROL[SMSPhone$k]="page 72 $((24 * k)) 97 21"
  CONTROL[${SMS_TEXT_EDITS[k - 1]}]="page 168 $((24 * k)) 217 21"
done
# The tabs are placed by the toolkit after their captions; these points lie
# in the left part of each tab, inside it for any usual font.
declare -A TAB=(
  [PHONE]="24 27" [SMS]="82 27" [MONITOR]="132 27"
  [EMERGENCY]="30 59" [SERVICE]="118 59"
)

# control_box NAME -> "X Y W H" in the window's client area.
control_box() {
  local place=${CONTROL[$1]:?unknown control $1}
  local parent x y w h ox oy
  read -r parent x y w h <<<"$place"
  read -r ox oy <<<"${ORIGIN[$parent]}"
  echo "$((ox + x)) $((oy + y)) $w $h"
}

click_at() {  # click_at X Y: a left click at a point of the main window
  xdotool mousemove --window "$WIN" "$1" "$2" click 1
}
# park_pointer: the pointer to the bare strip above the tabs, where it
# highlights nothing (buttons and tabs are drawn lighter under it).
park_pointer() { xdotool mousemove --window "$WIN" 300 6; }
click() {  # click NAME: a left click in the middle of a control
  local x y w h
  read -r x y w h <<<"$(control_box "$1")"
  click_at $((x + w / 2)) $((y + h / 2))
}
click_tab() {
  local x y
  read -r x y <<<"${TAB[$1]:?unknown tab $1}"
  click_at "$x" "$y"
}
# type_into NAME TEXT: clicks into an edit, selects its text and types TEXT
# over it, key by key as a technician does (an empty TEXT clears the edit).
type_into() {
  focus_is "$WIN" || focus_window "$WIN"
  click "$1"
  xdotool key ctrl+a
  if [ -n "$2" ]; then
    xdotool type --delay 15 -- "$2"
  else
    xdotool key BackSpace
  fi
}

# click_until DESCRIPTION SECONDS NAME COMMAND...: clicks NAME until COMMAND
# succeeds, giving each click SECONDS to show its effect. Only for buttons
# that may be pressed again without harm: a device button does nothing while
# the link is busy (for instance with the unit's answer to a supervision
# question that the case cannot see coming), and the technician then simply
# presses it again.
click_until() {
  local what=$1 seconds=$2 name=$3
  shift 3
  local try
  for try in 1 2 3 4 5; do
    click "$name"
    if poll_for "$seconds" "$@"; then return 0; fi
    log "no effect of $name yet (press $try)"
  done
  fail "$what: no effect after 5 presses of $name"
}
# choose_file BUTTON TITLE PATH: opens a file dialog with BUTTON, types PATH
# into its name field (over the name it may offer) and presses Return.
choose_file() {
  click "$1"
  wait_dialog "$2"
  xdotool key ctrl+a
  xdotool type --delay 15 -- "$3"
  xdotool key Return
  wait_until "the dialog /$2/ to close" 20 dialog_closed
  dismiss_leftover_popup
  focus_window "$WIN"
}
# Under a bare X server the file dialog's name completion list stays on the
# screen when Return accepts a name it has completed, and the next click
# only closes it. The case closes it as a technician would, with Escape,
# and says so in its log.
dismiss_leftover_popup() {
  local id
  for id in $(xdotool search --onlyvisible --classname vardolin 2>/dev/null); do
    [ "$id" = "$WIN" ] && continue
    log "NOTE: a window $(window_size "$id") of vardolin stayed open after the dialog; Escape"
    xdotool key Escape
    wait_until "the leftover window $id to close" 10 window_gone "$id"
  done
}
window_gone() { ! xdotool search --onlyvisible --classname vardolin 2>/dev/null | grep -qx "$1"; }
dialog_closed() { ! xdotool search --onlyvisible --name "." 2>/dev/null | grep -qx "$DIALOG"; }

# ---- What the window shows --------------------------------------------------

# region_sig X Y W H: a signature of the pixels of a part of the main window.
region_sig() {
  import -window "$WIN" -crop "${3}x${4}+${1}+${2}" +repage -format '%#' info: 2>/dev/null
}
# panel_shows_value PANEL: panel 0 of the status bar shows an operator
# behind "Operator:", panel 1 a number behind "SMS centrum:" (dark text
# pixels where the designed captions end).
panel_shows_value() {
  local darkest
  case $1 in
    0) darkest=$(region_gray_min 90 352 160 16) ;;
    1) darkest=$(region_gray_min 360 352 84 16) ;;
  esac
  [ -n "$darkest" ] && awk -v m="$darkest" 'BEGIN { exit !(m < 0.5) }'
}
# edit_has_text NAME: the edit shows characters (dark pixels beyond the
# place of the caret of an empty edit).
edit_has_text() {
  local x y w h mean
  read -r x y w h <<<"$(control_box "$1")"
  mean=$(region_gray_mean $((x + 8)) $((y + 4)) $((w - 14)) $((h - 8))) || return 1
  awk -v m="$mean" 'BEGIN { exit !(m < 0.97) }'
}
edit_empty() { ! edit_has_text "$1"; }
# moni_checked: the check box shows its tick (measured: about 0.85 mean grey
# with the tick, 0.93 without, whether or not the pointer is over it).
moni_checked() {
  local x y w h mean
  read -r x y w h <<<"$(control_box Moni)"
  mean=$(region_gray_mean "$x" "$y" "$w" "$h") || return 1
  awk -v m="$mean" 'BEGIN { exit !(m < 0.89) }'
}
moni_unchecked() { ! moni_checked; }
region_gray_min() {
  import -window "$WIN" -crop "${3}x${4}+${1}+${2}" +repage -colorspace Gray \
    -format '%[fx:minima]' info: 2>/dev/null
}
region_gray_mean() {
  import -window "$WIN" -crop "${3}x${4}+${1}+${2}" +repage -colorspace Gray \
    -format '%[fx:mean]' info: 2>/dev/null
}
sig_differs() {  # sig_differs OLD COMMAND...: the signature is not OLD any more
  local old=$1
  shift
  local now
  now=$("$@") || return 1
  [ -n "$now" ] && [ "$now" != "$old" ]
}

# uncheck_moni: switches the supervision to a unit that reports its signal
# by itself (no questions from the timer).
uncheck_moni() {
  moni_checked || fail "Moni is not checked at start"
  click Moni
  wait_until "Moni unchecked" 10 moni_unchecked
}

# wait_for_operator: the supervision has asked the unit for its network
# operator and the status bar shows it; the link is then quiet until the
# next supervision question.
wait_for_operator() {
  wait_until "the operator in the status bar" 40 panel_shows_value 0
  log "status bar shows the operator"
}
# Load PBook's read ends with the question for the SMS centre (its first
# answer fills panel 1): click_until LoadPHONE ... loaded_phonebook.
loaded_phonebook() { panel_shows_value 1; }

# ---- The simulator's SIM ----------------------------------------------------

# sim_section NAME: the lines of one section of the SIM dump, without the
# section header and blank lines.
sim_section() {
  awk -v want="[$1]" '
    /^\[/ { inside = ($0 == want); next }
    inside && NF > 0 { print }' "$WORK/sim.dump"
}
# sim_section_is NAME EXPECTED: the section holds exactly EXPECTED.
sim_section_is() { [ "$(sim_section "$1")" = "$2" ]; }
sim_section_differs() { ! sim_section_is "$1" "$2"; }
