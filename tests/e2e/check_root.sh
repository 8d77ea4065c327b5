#!/usr/bin/env bash
# The Debian package on a system that holds nothing else: a throw-away
# Debian 12 root (a minimal debootstrap, cached outside the clone) gets the
# package from check_package.sh with what it depends on, and nothing it only
# recommends; then kestrune-sim and vardolin run in it as an ordinary user,
# on an X server outside it, and the phonebook tree, loaded from the demo
# SIM, must show each entry whole: the last thing drawn in every row is the
# closing "]" of the entry, not the ellipsis of a text cut short (a pixel
# check of the tree's picture).
#
# To be sure the check tells the two apart, the window's font is then taken
# away (the package's dependency on fonts-liberation ignored; DejaVu Sans
# there instead) and the same start must show the entries cut.
#
# Building the root and entering it takes root: an ordinary user's run goes
# through sudo -n, as the scripts do; without it the check is skipped
# (status 77) and says why.
#
#   check_root.sh <build dir>
#
# The base root lives in $VARDOLIN_ROOT_CACHE (default
# /var/cache/vardolin-tests, root's alone), renewed after a week, beside
# the downloaded packages; $VARDOLIN_DEBIAN_MIRROR names the mirror (default
# http://deb.debian.org/debian).
set -euo pipefail
build=${1:?usage: check_root.sh <build dir>}
here=$(cd "$(dirname "$0")" && pwd)
skip=77

if [ "$(id -u)" -ne 0 ]; then
  why="this check needs root (it builds a root and enters it)"
  if ! command -v sudo >/dev/null; then
    echo "SKIP: $why; as $(id -un) it would run as root through sudo, which is not installed"
    exit "$skip"
  fi
  if ! refusal=$(sudo -n true 2>&1); then
    echo "SKIP: $why; as $(id -un) it would run as root through sudo -n, which refused: $refusal"
    exit "$skip"
  fi
  echo "$why; as $(id -un) it runs again as root through sudo -n"
  # root's own programs (debootstrap, chroot) are in the sbin folders, which
  # an ordinary user's PATH may lack.
  exec sudo -n -- env -i PATH="/usr/local/sbin:/usr/sbin:/sbin:$PATH" E2E_ARTEFACTS="${E2E_ARTEFACTS:?}" \
    WM_CLOSE="${WM_CLOSE:?}" VARDOLIN_ROOT_CACHE="${VARDOLIN_ROOT_CACHE:-}" \
    VARDOLIN_DEBIAN_MIRROR="${VARDOLIN_DEBIAN_MIRROR:-}" E2E_WAIT_SCALE="${E2E_WAIT_SCALE:-}" \
    ARTEFACTS_OWNER="$(id -u):$(id -g)" bash "$0" "$@"
fi
# Every mount of the check in a namespace of its own: they are gone when it
# ends, however it ends, and none reaches the machine's own.
if [ -z "${VARDOLIN_ROOT_CHECK_NS:-}" ]; then
  # Inside a chroot / is no mount point and cannot be made private; the
  # root's own mounts are made private below all the same.
  propagation=private
  unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
  exec env VARDOLIN_ROOT_CHECK_NS=1 unshare --mount --propagation "$propagation" bash "$0" "$@"
fi

for tool in debootstrap chroot tar flock Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (see scripts/install-deps test)" >&2; exit 1; }
done
deb=$(find "$build/deb" -maxdepth 1 -name 'vardolin_*.deb' 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package in $build/deb (Install.DebianPackage builds it)" >&2; exit 1; }

# lib.sh's X server, window finding and clicks; the programs run in the root.
export VARDOLIN=/usr/bin/vardolin KESTRUNE_SIM=/usr/bin/kestrune-sim
source "$here/lib.sh"
CASE_NAME=install_root

mirror=${VARDOLIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $mirror =~ ^https?://[A-Za-z0-9./_-]+$ ]] || fail "VARDOLIN_DEBIAN_MIRROR is not a plain http address: $mirror"
cache=${VARDOLIN_ROOT_CACHE:-/var/cache/vardolin-tests}
[[ $cache = /* ]] || fail "VARDOLIN_ROOT_CACHE must be an absolute path: $cache"
mkdir -p -m 0700 "$cache" "$cache/archives/partial"
# Whatever is in the cache runs as root in the root: it must be root's alone.
for f in "$cache" "$cache/archives"; do
  [ ! -L "$f" ] && [ "$(stat -c %u "$f")" = 0 ] && [ $(( 0$(stat -c %a "$f") & 022 )) -eq 0 ] ||
    fail "$f must be a folder of root's that nobody else may write"
done

root=$(mktemp -d /var/tmp/vardolin-root.XXXXXX)
# The root is a private mount point of its own: nothing mounted in it is
# seen outside this namespace, whatever the machine's mounts propagate.
mount --bind "$root" "$root"
mount --make-rprivate "$root"
APP_USER=technician
cleanup_root() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    local keep="$E2E_ARTEFACTS/$CASE_NAME"
    mkdir -p "$keep"
    if [ -n "$XVFB_PID" ]; then import -window root "$keep/screen.png" 2>/dev/null || true; fi
    cp "$WORK"/*.log "$WORK"/*.err "$WORK"/*.out "$WORK"/*.png "$keep/" 2>/dev/null || true
    [ -z "${ARTEFACTS_OWNER:-}" ] || chown -R "$ARTEFACTS_OWNER" "$E2E_ARTEFACTS" 2>/dev/null || true
    if [ -s "$WORK/app.err" ]; then
      echo "vardolin's error output (last lines):" >&2
      tail -n 20 "$WORK/app.err" | sed 's/^/  /' >&2
    fi
    echo "Artefacts of the failed check: $keep" >&2
  fi
  stop_pid "$APP_PID"
  stop_pid "$SIM_PID"
  stop_pid "$XVFB_PID"
  # Anything still running in the root was started by this check.
  local proc
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ]; then
      echo "still running in the root, stopped: $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)" >&2
      kill -KILL "${proc#/proc/}" 2>/dev/null || true
    fi
  done
  # The mounts first, then the root, never across a mount still there.
  local mount
  for mount in $(findmnt -rn -o TARGET | grep -E "^$root(/|\$)" | sort -r); do umount -l "$mount" || true; done
  if findmnt -rn -o TARGET | grep -qE "^$root(/|\$)"; then
    echo "mounts left under $root: not removed" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup_root EXIT

# ---- The base root ------------------------------------------------------------

base="$cache/bookworm-minbase.tar"
exec 9>"$cache/lock"
flock 9
if [ ! -s "$base" ] || [ -n "$(find "$base" -mtime +7)" ]; then
  log "making the base root (debootstrap --variant=minbase bookworm from $mirror)"
  fresh=$(mktemp -d /var/tmp/vardolin-base.XXXXXX)
  debootstrap --variant=minbase --cache-dir="$cache/archives" bookworm "$fresh" "$mirror" \
    >"$WORK/debootstrap.log" 2>&1 || { tail -n 30 "$WORK/debootstrap.log" >&2; rm -rf "$fresh"; fail "debootstrap failed"; }
  tar -C "$fresh" -cf "$base.new" . && mv "$base.new" "$base"
  rm -rf --one-file-system "$fresh"
fi
flock -u 9
tar -C "$root" -xf "$base"
chmod 755 "$root"  # the top of the root (the tar gives it the mode of a temporary folder)
log "root from the base root ($(du -sm "$base" | cut -f1) MB)"

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# ---- The package with what it depends on --------------------------------------

before=$(in_root dpkg-query -W -f='${Package}\n' | sort)
cp "$deb" "$root/tmp/"
in_root apt-get -o Dpkg::Use-Pty=0 update >"$WORK/apt.log" 2>&1 ||
  { tail -n 20 "$WORK/apt.log" >&2; fail "apt-get update failed in the root"; }
in_root apt-get -o Dpkg::Use-Pty=0 install -y --no-install-recommends "/tmp/$(basename "$deb")" \
  >>"$WORK/apt.log" 2>&1 || { tail -n 40 "$WORK/apt.log" >&2; fail "the package does not install"; }
after=$(in_root dpkg-query -W -f='${Package}\n' | sort)
added=$(comm -13 <(echo "$before") <(echo "$after"))
log "installed vardolin and $(($(wc -l <<<"$added") - 1)) packages it depends on"
grep -qx fonts-liberation <<<"$added" || fail "fonts-liberation did not come with the package"
for p in qt6-qpa-plugins qt6-wayland qt6-translations-l10n; do
  ! grep -qx "$p" <<<"$added" || fail "$p came in, but the package only recommends it or needs it not"
done

in_root useradd -m -s /bin/sh "$APP_USER"
uid=$(in_root id -u "$APP_USER")
mkdir -p -m 0700 "$root/run/user/$uid"
chown "$uid:$uid" "$root/run/user/$uid"
# as_user PROGRAM ARGS...: runs in the root as its user. exec: started in
# the background, $! is then the program itself (chroot and env exec too), so
# that stopping it by its id stops the program.
as_user() {
  exec chroot --userspec="$uid:$uid" "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME="/home/$APP_USER" XDG_RUNTIME_DIR="/run/user/$uid" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$@"
}

# ---- The window in the root ------------------------------------------------------

start_display
# start_sim_in_root, start_app_in_root: lib.sh's start_sim and start_app for
# the programs of the root.
start_sim_in_root() {
  rm -f "$root/tmp/sim.dump"
  as_user /usr/bin/kestrune-sim --demo --csq-every 1 --dump-state /tmp/sim.dump \
    >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  wait_until "the simulator to publish its port" 20 sim_in_root_published
  ln -sf "$root/tmp/sim.dump" "$WORK/sim.dump"
  log "simulator on $(head -n 1 "$WORK/sim.out") in the root"
}
sim_in_root_published() {
  kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator ended: $(cat "$WORK/sim.err")"
  [ -s "$WORK/sim.out" ] && compgen -G "$root/run/user/$uid/kestrune-sim/sim-*" >/dev/null
}
start_app_in_root() {
  as_user /usr/bin/vardolin >"$WORK/app.out" 2>"$WORK/app.err" &
  APP_PID=$!
  WIN=""
  log "vardolin started in the root (pid $APP_PID)"
}

# tree_rows FILE: for each line of text in the picture of the tree's
# inside, "TOP HEIGHT LAST_COLUMN LAST_COLUMN_HEIGHT": where the line's
# last dark column is and how much of the line's height it covers. The
# entries end in "]", a stroke as tall as the line; a text cut short ends
# in the ellipsis, dots a pixel or two high.
tree_rows() {
  convert "$1" -colorspace Gray -threshold 55% -compress none pbm:- | awk '
    NR == 1 { next }
    NR == 2 { w = $1; h = $2; next }
    { for (i = 1; i <= NF; i++) { px[n % w, int(n / w)] = $i; n++ } }
    END {
      top = -1
      for (y = 0; y <= h; y++) {
        dark = 0
        if (y < h) for (x = 0; x < w; x++) if (px[x, y] == 1) { dark = 1; break }
        if (dark && top < 0) top = y
        if (!dark && top >= 0) {
          last = -1
          for (x = w - 1; x >= 0 && last < 0; x--)
            for (yy = top; yy < y; yy++) if (px[x, yy] == 1) { last = x; break }
          tall = 0
          for (yy = top; yy < y; yy++) if (px[last, yy] == 1) tall++
          print top, y - top, last, tall, w
          top = -1
        }
      }
    }'
}
# whole_entries FILE [ROWS]: ROWS (6, the demo SIM's entries) lines of
# text, each ending in a stroke over half its height, left of the inside's
# right edge.
whole_entries() {
  local rows
  rows=$(tree_rows "$1")
  [ "$(wc -l <<<"$rows")" -eq 6 ] || return 1
  awk '{ if (!($4 * 2 > $2 && $3 < $5 - 2)) exit 1 }' <<<"$rows"
}

# load_tree PICTURE: starts both programs, loads the phonebook and takes the
# picture of the inside of the tree (without its frame).
load_tree() {
  start_sim_in_root
  start_app_in_root
  choose_simulator_port
  uncheck_moni
  wait_for_operator
  click_until "Load PBook" 5 LoadPHONE loaded_phonebook
  local x y w h
  read -r x y w h <<<"$(control_box TreeView1)"
  wait_until "six entries in the tree" 20 tree_has_rows $((x + 2)) $((y + 2)) $((w - 4)) $((h - 4))
  import -window "$WIN" -crop "$((w - 4))x$((h - 4))+$((x + 2))+$((y + 2))" +repage "$1"
  import -window "$WIN" "${1%.png}-window.png"
}
tree_has_rows() {
  import -window "$WIN" -crop "${3}x${4}+${1}+${2}" +repage "$WORK/tree-now.png" 2>/dev/null || return 1
  [ "$(tree_rows "$WORK/tree-now.png" | wc -l)" -eq 6 ]
}
end_programs() {
  close_main_window
  wait_app_end 30
  stop_pid "$SIM_PID"
  SIM_PID=""
}

load_tree "$WORK/tree.png"
log "tree rows (top height last-column its-height width): $(tree_rows "$WORK/tree.png" | tr '\n' ';')"
whole_entries "$WORK/tree.png" || fail "the phonebook tree cuts its entries in the root (picture: tree.png)"
log "the phonebook tree shows each entry whole"
end_programs

# The same without the window's font, on the sans serif most systems have
# (DejaVu): the check must see the entries cut.
if ! in_root dpkg-query -W -f='${Status}' fonts-dejavu-core 2>/dev/null | grep -q "install ok installed"; then
  in_root apt-get -o Dpkg::Use-Pty=0 install -y --no-install-recommends fonts-dejavu-core \
    >>"$WORK/apt.log" 2>&1 || fail "could not install fonts-dejavu-core in the root"
fi
in_root dpkg --force-depends -r fonts-liberation >>"$WORK/apt.log" 2>&1 ||
  fail "could not take fonts-liberation away"
load_tree "$WORK/tree-without-font.png"
log "without fonts-liberation: $(tree_rows "$WORK/tree-without-font.png" | tr '\n' ';')"
if whole_entries "$WORK/tree-without-font.png"; then
  cp "$WORK"/tree*.png "$E2E_ARTEFACTS/" 2>/dev/null || true
  fail "without fonts-liberation the tree still reads as whole entries: the check cannot tell"
fi
log "without fonts-liberation the entries are cut, as the check sees"
end_programs
rm -rf "$E2E_ARTEFACTS/$CASE_NAME"
mkdir -p "$E2E_ARTEFACTS/$CASE_NAME"
cp "$WORK"/tree*.png "$E2E_ARTEFACTS/$CASE_NAME/"
[ -z "${ARTEFACTS_OWNER:-}" ] || chown -R "$ARTEFACTS_OWNER" "$E2E_ARTEFACTS/$CASE_NAME"
log "pictures of the tree, with and without the font: $E2E_ARTEFACTS/$CASE_NAME/"
log "PASS"
