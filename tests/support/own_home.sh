#!/usr/bin/env bash
# own_home.sh COMMAND...: runs a shell test with HOME and the XDG folders in
# a fresh folder of its own, removed afterwards; the shell tests' side of
# own_home.h.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-home.XXXXXX") || exit 2
mkdir -p "$root/home/.config" "$root/home/.cache" "$root/home/.local/share" \
  "$root/home/.local/state" "$root/runtime" || exit 2
chmod 700 "$root/home" "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache" \
  XDG_DATA_HOME="$root/home/.local/share" XDG_STATE_HOME="$root/home/.local/state" \
  XDG_RUNTIME_DIR="$root/runtime"
"$@" &
pid=$!
# A test stopped by ctest (its timeout) passes the signal on to the command.
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT
status=0
while :; do
  wait "$pid" && status=0 || status=$?
  kill -0 "$pid" 2>/dev/null || break
done
rm -rf "$root"
exit "$status"
