#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a
# package, and checks what a desktop needs: the two programs, the desktop
# entry naming an installed program and icon, the icon, and the AppStream
# metadata; desktop-file-validate and appstreamcli check the two files where
# they are installed (Debian: desktop-file-utils, appstream).
#
#   check_install.sh <build dir>
set -euo pipefail
build=${1:?usage: check_install.sh <build dir>}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log" >&2; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"

id=io.github.vardolin.Vardolin
desktop="$prefix/share/applications/$id.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for program in vardolin kestrune-sim; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done
for file in "$desktop" "$icon" "$metainfo"; do
  [ -s "$file" ] || fail "${file#"$prefix"/} not installed"
done
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"

# The entry starts an installed program and names the installed icon.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "Icon= does not name $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"

# The installed programs run from their new place (no build-tree paths).
"$prefix/bin/kestrune-sim" --help >/dev/null || fail "the installed kestrune-sim does not run"
if command -v ldd >/dev/null; then
  if ldd "$prefix/bin/vardolin" | grep -q 'not found'; then
    fail "the installed vardolin misses libraries: $(ldd "$prefix/bin/vardolin" | grep 'not found')"
  fi
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  echo "desktop-file-validate: passed"
else
  echo "desktop-file-validate not installed (Debian: desktop-file-utils): not run"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
  echo "appstreamcli validate: passed"
else
  echo "appstreamcli not installed (Debian: appstream): not run"
fi
