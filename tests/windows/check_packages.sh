#!/usr/bin/env bash
# The zip and the installer that scripts/windows builds, their contents
# listed and compared with package_contents.txt:
#  - the zip holds the folder Vardolin/ with exactly those files;
#  - the installer, run silently under wine in a prefix of its own, puts
#    exactly those files (and its uninstaller) in Program Files\Vardolin,
#    adds the Start-menu entry and the uninstall entry, and its uninstaller
#    takes all of it away again;
#  - the installed vardolin-provision.exe runs from there (every DLL it
#    needs came with it).
#
#   check_packages.sh ZIP INSTALLER EXPECTED_LIST   (WINE_RUN in the environment)
set -euo pipefail
zip=${1:?usage: check_packages.sh ZIP INSTALLER EXPECTED_LIST}
installer=${2:?}
expected_list=${3:?}
: "${WINE_RUN:?}"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -s "$zip" ] || fail "no zip at $zip (cmake --build <build> --target windows-zip)"
[ -s "$installer" ] || fail "no installer at $installer (--target windows-installer)"
expected=$(sort "$expected_list")

work=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-packages.XXXXXX")
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# ---- The zip
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
echo "zip $(basename "$zip"):"
echo "$listed" | sed 's/^/  /'
outside=$(echo "$listed" | grep -v '^Vardolin/' || true)
[ -z "$outside" ] || fail "the zip has files outside Vardolin/: $outside"
[ "$(echo "$listed" | sed 's|^Vardolin/||')" = "$expected" ] ||
  fail "the zip's files differ from $expected_list: $(diff <(echo "$expected") <(echo "$listed" | sed 's|^Vardolin/||') || true)"
unzip -q "$zip" -d "$work/unzipped"
unzip -p "$zip" Vardolin/LICENSE.txt | grep -q $'MIT License\r$\|Permission is hereby granted' ||
  fail "the licence in the zip is not the project's"

# ---- The installer, in a prefix of its own
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
wineserver -w
program_files=$(winepath -u 'C:\Program Files' 2>/dev/null)
menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' 2>/dev/null)
"$WINE_RUN" "$installer" /S >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
wineserver -w
[ -d "$program_files/Vardolin" ] || fail "nothing installed in $program_files/Vardolin"
installed=$(cd "$program_files/Vardolin" && find . -type f | sed 's|^\./||' | sort)
echo "installed in C:\\Program Files\\Vardolin:"
echo "$installed" | sed 's/^/  /'
[ "$installed" = "$(printf '%s\nUninstall.exe\n' "$expected" | sort)" ] ||
  fail "the installed files differ: $(diff <(printf '%s\nUninstall.exe\n' "$expected" | sort) <(echo "$installed") || true)"
cmp -s "$program_files/Vardolin/vardolin.exe" "$work/unzipped/Vardolin/vardolin.exe" ||
  fail "the installed vardolin.exe is not the zip's"
[ -f "$menu/Vardolin/Vardolin.lnk" ] || fail "no Start-menu entry in $menu/Vardolin"
[ -f "$menu/Vardolin/Uninstall Vardolin.lnk" ] || fail "no Start-menu entry for the uninstaller"
echo "Start menu: $(cd "$menu/Vardolin" && ls | tr '\n' ' ')"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardolin' /v DisplayVersion \
  2>/dev/null | tr -d '\r' | grep -q 'DisplayVersion.*REG_SZ' || fail "no uninstall entry in the registry"

# The installed program runs from its folder alone.
version=$(env -u WINEPATH wine "$program_files/Vardolin/vardolin-provision.exe" --version 2>/dev/null | tr -d '\r')
[[ $version =~ ^vardolin-provision\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "the installed vardolin-provision.exe does not run: '$version'"
echo "installed program: $version"

# ---- The uninstaller takes it all away.
# NSIS's uninstaller copies itself to the temporary folder and runs the
# copy; the prefix's server ends when the copy has ended too.
env -u WINEPATH wine "$program_files/Vardolin/Uninstall.exe" /S \
  >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed: $(cat "$work/uninstall.log")"
wineserver -w
[ ! -e "$program_files/Vardolin" ] ||
  fail "the uninstaller left: $(cd "$program_files/Vardolin" && find . | tr '\n' ' ')"
[ ! -e "$menu/Vardolin" ] || fail "the uninstaller left the Start-menu folder"
! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardolin' >/dev/null 2>&1 ||
  fail "the uninstaller left its registry entry"
echo "uninstalled: no file, Start-menu entry or registry entry left"
