#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a
# package, and checks what a desktop needs: the two programs, the desktop
# entry naming an installed program and icon, the icon, the AppStream
# metadata, the MIME type of .kvt files, the manual pages, the licence and
# the translations; desktop-file-validate and appstreamcli check their files
# where they are installed (Debian: desktop-file-utils, appstream), and the
# manual pages must agree with the programs' --help and --version.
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
for program in vardolin kestrune-sim vardolin-provision; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done
mime="$prefix/share/mime/packages/$id.xml"
doc="$prefix/share/doc/vardolin"
for file in "$desktop" "$icon" "$metainfo" "$mime" "$doc/copyright" "$doc/changelog.gz" \
            "$doc/udev.md" "$doc/examples/70-kestrune-modemmanager.rules" \
            "$prefix/share/man/man1/vardolin.1.gz" "$prefix/share/man/man1/kestrune-sim.1.gz" \
            "$prefix/share/man/man1/vardolin-provision.1.gz" \
            "$prefix/share/vardolin/translations/vardolin-cs.ini" \
            "$prefix/share/vardolin/translations/vardolin-de.ini" \
            "$prefix/share/vardolin/translations/vardolin-pl.ini"; do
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
for program in vardolin vardolin-provision kestrune-sim; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
done
# Screenshots only where they are published: none are.
! grep -q "<screenshot" "$metainfo" || fail "the metainfo names screenshots"
# The program names its desktop entry to the toolkit (the Wayland app id).
grep -q "setDesktopFileName(QStringLiteral(\"$id\"))" "$(dirname "$0")/../../app/main.cpp" ||
  fail "app/main.cpp does not set the desktop file name $id"

# The installed programs run from their new place (no build-tree paths).
"$prefix/bin/kestrune-sim" --help >/dev/null || fail "the installed kestrune-sim does not run"

# --version and --help print and succeed without a display, and configure
# nothing: no file appears in the home or configuration folder.
home=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-home.XXXXXX")
trap 'rm -rf "$prefix" "$home"' EXIT
no_display=(env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config")
version=$(sed -n 's/^project(Vardolin VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ -n "$version" ] || fail "no project version found"
for program in vardolin kestrune-sim; do
  out=$("${no_display[@]}" "$prefix/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out', expected '$program $version'"
  "${no_display[@]}" "$prefix/bin/$program" --help >"$home/help.txt" || fail "$program --help failed"
  [ -s "$home/help.txt" ] || fail "$program --help printed nothing"
  # Every option of --help is in the manual page, and the page names this version.
  page=$(gzip -dc "$prefix/share/man/man1/$program.1.gz")
  grep -q "^\.TH .* \"$program $version\"" <<<"$page" || fail "the manual page of $program is not of version $version"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$home/help.txt" | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$page" || fail "$program --help names $option, its manual page does not"
  done
  if command -v man >/dev/null; then
    warnings=$(gzip -dc "$prefix/share/man/man1/$program.1.gz" | MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about the page of $program: $warnings"
  fi
  rm -f "$home/help.txt"
done
grep -q -- "--help" <<<"$("${no_display[@]}" "$prefix/bin/vardolin" --help)" || fail "vardolin --help does not list --help"
grep -q "no other options" <<<"$("${no_display[@]}" "$prefix/bin/vardolin" --help)" ||
  fail "vardolin --help does not say that there are no other options"
# Without a display: one line and status 1, not the toolkit's abort.
status=0
err=$("${no_display[@]}" "$prefix/bin/vardolin" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "vardolin without a display ended with status $status: $err"
[ "$(wc -l <<<"$err")" -eq 1 ] && grep -q "display" <<<"$err" ||
  fail "vardolin without a display said: $err"
[ -z "$(find "$home" -mindepth 1)" ] || fail "files written: $(find "$home" -mindepth 1)"
echo "--version, --help and no display: as expected ($err)"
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
  # With every hint shown; the one allowed is the capital of the id, which
  # the desktop entry, the icon and the program's app id share.
  validation=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
    { echo "$validation" >&2; fail "appstreamcli rejects the metainfo"; }
  hints=$(grep -E '^[EWIP]: ' <<<"$validation" | grep -v "cid-contains-uppercase-letter $id\$" || true)
  [ -z "$hints" ] || { echo "$validation" >&2; fail "appstreamcli validate --pedantic: $hints"; }
  grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no licence"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  echo "appstreamcli validate --pedantic: passed ($(grep -cE '^[EWIP]: ' <<<"$validation") hint: the id's capital)"
else
  echo "appstreamcli not installed (Debian: appstream): not run"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$mime" || fail "the MIME type file is not well-formed"
fi
grep -q '<glob pattern="\*.kvt"/>' "$mime" || fail "the MIME type does not claim *.kvt"
if command -v update-mime-database >/dev/null; then
  # The type as the desktop sees it, in a copy of the installed tree.
  mkdir -p "$home/mime/packages"
  cp "$mime" "$home/mime/packages/"
  update-mime-database "$home/mime" || fail "update-mime-database rejects the MIME type"
  grep -q "application/x-vardolin-kvt:\*.kvt" "$home/mime/globs" || fail "*.kvt is not in the MIME globs"
  echo "MIME type: application/x-vardolin-kvt for *.kvt"
fi
