# COM ports for Windows programs under wine: a wine prefix of the Windows
# cases' own, whose COM<n> lead to the pseudo-terminals of running
# kestrune-sim. Sourced by the cases of tests/windows.
#
# Wine's mount manager makes COM<n> from HKLM\Software\Wine\Ports when the
# prefix's server starts: the value COM5 = /dev/pts/7 gives a COM5 that
# QueryDosDevice lists, as Windows lists a real port, and that CreateFile
# on \\.\COM5 opens, linked in the prefix's dosdevices/ folder. The cases
# that map ports take the lock WINE_COM_PREFIX (ctest RESOURCE_LOCK), as
# each restarts the prefix's server.
#
#   WINE_COM_PREFIX  the prefix (made here when it does not exist)
#   WINE_RUN         the build's wine-run, which knows the run-time DLLs

: "${WINE_COM_PREFIX:?WINE_COM_PREFIX must name the wine prefix of the COM port cases}"
: "${WINE_RUN:?WINE_RUN must name the wine-run of the build}"
# A prefix of another user's cannot be used (wine refuses it): a run as
# another user gets one of its own in its temporary folder.
WINEPREFIX=$WINE_COM_PREFIX
if [ -e "$WINEPREFIX" ] && [ ! -O "$WINEPREFIX" ]; then
  WINEPREFIX=${TMPDIR:-/tmp}/vardolin-wine-com-$(id -u)
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_com_ready() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
      flock 9
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 || true
        # A program that crashes ends; no dialog waits for a click.
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
          >/dev/null 2>&1 || true
        wineserver -w
      fi
    ) 9>"$WINEPREFIX.lock"
  fi
  [ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: no wine prefix in $WINEPREFIX" >&2; exit 1; }
}

# map_com_ports NUMBER DEVICE [NUMBER DEVICE...]: the prefix's COM ports are
# these and no others (COM1 of wine's own, /dev/ttyS0, is taken away too),
# from the next start of its server on.
map_com_ports() {
  wine_com_ready
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  local reg="$WINEPREFIX/ports.reg"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[-HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    printf '"COM1"=""\r\n'
    while [ $# -ge 2 ]; do
      printf '"COM%s"="%s"\r\n' "$1" "$2"
      shift 2
    done
  } >"$reg"
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  # The mount manager reads the key as the server starts.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com1"
}
