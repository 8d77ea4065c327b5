#!/usr/bin/env bash
# End to end, as a technician runs it: three kestrune-sim units, one of them
# refusing its third phonebook write, provisioned from one data file with
# --all-simulators; the CSV report (its rows in unit order: they are written
# as the units end) is compared as a whole with the expected one (times,
# device paths, COM numbers, the temporary folder and the program's version
# replaced by placeholders), and the exit status must say that a unit failed.
#
#   e2e_three_units.sh <expected report>
# with VARDOLIN_PROVISION and KESTRUNE_SIM naming the built programs.
set -euo pipefail
expected=${1:?usage: e2e_three_units.sh <expected report>}
: "${VARDOLIN_PROVISION:?}" "${KESTRUNE_SIM:?}"

dir=$(mktemp -d "${TMPDIR:-/tmp}/provision-e2e.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The data file, as the window saves it: 29 lines ending in CR LF.
printf '%s\r\n' +420601000001 +420601000002 +420601000003 '' '' '' '' '' \
  112 +420602000002 '' '' '' '' '' '' \
  +420603000001 ' Credit check' +420603000002 ' Lift 1 stuck' +420603000003 ' Lift 2 stuck' \
  +420603000004 ' Input 1' +420603000005 ' Input 2' +420603000006 ' Input 3' '*100#' >"$dir/unit.kvt"

for unit in 1 2 3; do
  faults=()
  [ "$unit" = 2 ] && faults=(--error-on AT+CPBW@3)
  "$KESTRUNE_SIM" --publish-dir "$dir/ports" --port-name "unit$unit" \
    --dump-state "$dir/unit$unit.state" "${faults[@]}" >"$dir/sim$unit.out" 2>&1 &
  pids+=($!)
done
# Each simulator prints its device once its port is published (two minutes
# at the most: the machine may be busy with a sanitizer build).
for unit in 1 2 3; do
  for _ in $(seq 1 2400); do
    [ -s "$dir/sim$unit.out" ] && [ -L "$dir/ports/unit$unit" ] && break
    sleep 0.05
  done
  [ -L "$dir/ports/unit$unit" ] || fail "kestrune-sim unit$unit did not start: $(cat "$dir/sim$unit.out")"
done

status=0
# A generous time limit: none of these units falls silent, and a loaded
# machine must not make one look so.
"$VARDOLIN_PROVISION" --data "$dir/unit.kvt" --simulator-folder "$dir/ports" \
  --timeout 60 --all-simulators --report "$dir/report.csv" >"$dir/output.txt" 2>&1 || status=$?
cat "$dir/output.txt"
[ "$status" = 1 ] || fail "exit status $status, expected 1 (a unit failed)"
grep -q '^3 units: 2 verified, 1 failed, 0 interrupted\.$' "$dir/output.txt" ||
  fail "the summary line is missing"
[ -s "$dir/report.csv" ] || fail "no report"

# Every line of the report ends in CR LF.
lines=$(wc -l <"$dir/report.csv")
crlf=$(grep -c $'\r$' "$dir/report.csv" || true)
[ "$lines" = 4 ] && [ "$crlf" = 4 ] || fail "expected 4 lines ending in CR LF, got $lines ($crlf)"

# What changes from run to run becomes a placeholder: the folder, the
# devices, the COM numbers (the machine's own serial ports come first), the
# times, the version. No cell of this report holds a comma.
normalised=$(tr -d '\r' <"$dir/report.csv" | awk -F, -v dir="$dir" 'BEGIN { OFS = "," }
  NF != 46 { print "bad field count " NF ": " $0; next }
  NR > 1 {
    sub(/^COM[0-9]+$/, "COM<n>", $3)
    sub(/^\/dev\/pts\/[0-9]+$/, "<device>", $4)
    sub("^" dir, "<dir>", $7)
    sub("^" dir, "<dir>", $19)
    for (i = 15; i <= 16; ++i) if ($i ~ /^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9][0-9][0-9]Z$/) $i = "<time>"
    if ($17 ~ /^[0-9]+\.[0-9][0-9][0-9]$/) $17 = "<seconds>"
    if ($21 ~ /^[0-9]+\.[0-9]+\.[0-9]+$/) $21 = "<version>"
  }
  { print }' | { IFS= read -r header; printf '%s\n' "$header"; sort -t, -k1,1n; })
if ! diff -u "$expected" <(printf '%s\n' "$normalised"); then
  fail "the report differs from $expected (above: - expected, + got)"
fi

# The healthy units hold what the data file says.
for unit in 1 3; do
  grep -q '^1 = "+420601000001","MASTER1"$' "$dir/unit$unit.state" &&
    grep -q '^6 = "\*100#","CRED"$' "$dir/unit$unit.state" &&
    grep -q '^6 = "+420603000006"," Input 3"$' "$dir/unit$unit.state" ||
    fail "unit$unit does not hold the data file: $(cat "$dir/unit$unit.state")"
done
echo "PASS"
