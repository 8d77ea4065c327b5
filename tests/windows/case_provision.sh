#!/usr/bin/env bash
# vardolin-provision.exe under wine against two kestrune-sim on COM5 and
# COM6, the second refusing its third phonebook write: COM5 verifies, COM6
# fails naming MASTER3, the exit status is 1, the CSV report has a row per
# unit, and each simulator's SIM holds what the data file says (less the
# refused entry).
set -euo pipefail
: "${WINDOWS_FOLDER:?}" "${KESTRUNE_SIM:?}"
source "$(dirname "$0")/wine_com.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-wine-provision.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$dir"/output.txt "$dir"/report.csv "$dir"/sim*.out; do
    [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

printf '%s\r\n' +420601000001 +420601000002 +420601000003 '' '' '' '' '' \
  112 +420602000002 '' '' '' '' '' '' \
  +420603000001 ' Credit check' +420603000002 ' Lift 1 stuck' +420603000003 ' Lift 2 stuck' \
  +420603000004 ' Input 1' +420603000005 ' Input 2' +420603000006 ' Input 3' '*100#' >"$dir/unit.kvt"

mkdir -m 700 "$dir/ports"
devices=()
for unit in 1 2; do
  faults=()
  [ "$unit" = 2 ] && faults=(--error-on AT+CPBW@3)
  "$KESTRUNE_SIM" --publish-dir "$dir/ports" --port-name "unit$unit" \
    --dump-state "$dir/unit$unit.state" "${faults[@]}" >"$dir/sim$unit.out" 2>&1 &
  pids+=($!)
done
for unit in 1 2; do
  for _ in $(seq 1 2400); do
    [ -s "$dir/sim$unit.out" ] && [ -L "$dir/ports/unit$unit" ] && break
    sleep 0.05
  done
  [ -L "$dir/ports/unit$unit" ] || fail "kestrune-sim unit$unit did not start"
  devices+=("$(head -n 1 "$dir/sim$unit.out")")
done
map_com_ports 5 "${devices[0]}" 6 "${devices[1]}"

cp -r "$WINDOWS_FOLDER" "$dir/Vardolin"
status=0
(cd "$dir" && env -u WINEPATH wine "$dir/Vardolin/vardolin-provision.exe" --data unit.kvt \
   --timeout 60 --report report.csv COM5 COM6) >"$dir/output.txt" 2>&1 || status=$?
tr -d '\r' <"$dir/output.txt" >"$dir/output.lf"
cat "$dir/output.lf"
[ "$status" = 1 ] || fail "exit status $status, expected 1 (a unit failed)"
grep -q '^2 units: 1 verified, 1 failed, 0 interrupted\.$' "$dir/output.lf" ||
  fail "the summary line is missing"
grep -q 'COM6.*failed: MASTER3 refused: ERROR' "$dir/output.lf" || fail "COM6 does not fail on MASTER3"
grep -q 'COM5.*verified' "$dir/output.lf" || fail "COM5 did not verify"

[ -s "$dir/report.csv" ] || fail "no report"
[ "$(tr -d '\r' <"$dir/report.csv" | wc -l)" -eq 3 ] || fail "the report has not one row per unit"
# The rows are written as the units end, in either order: port, result and
# reason are the 3rd, 13th and 14th columns.
tr -d '\r' <"$dir/report.csv" | awk -F, 'NR > 1 && $3 == "COM5" && $13 == "verified" { five = 1 }
  NR > 1 && $3 == "COM6" && $13 == "failed" && $14 == "MASTER3 refused: ERROR" { six = 1 }
  END { exit !(five && six) }' ||
  fail "the report's rows are not COM5 verified, COM6 failed on MASTER3"

# What the units hold: the dumps are written as the SIMs change.
grep -q '"+420601000003","MASTER3"' "$dir/unit1.state" || fail "unit 1 lacks MASTER3"
! grep -q '"+420601000003","MASTER3"' "$dir/unit2.state" || fail "unit 2 holds the refused MASTER3"
grep -q '"+420602000002","TEST2"' "$dir/unit2.state" || fail "unit 2 lacks TEST2"
echo "vardolin-provision.exe: COM5 verified, COM6 failed on MASTER3 as the unit refused it"
