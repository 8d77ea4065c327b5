#!/usr/bin/env bash
# Builds the Debian package as it is released, in a build folder of its own
# inside the test's build (<build dir>/deb: Debian's hardening flags, no
# tests), and checks it: what it holds and what it asks for, the hardening
# of its programs, and lintian with every tag shown (--pedantic -I), which
# must find nothing (Debian: lintian, dpkg-dev, binutils). The package stays
# in <build dir>/deb for the check in a throw-away root (check_root.sh).
#
#   check_package.sh <build dir>
set -euo pipefail
build=${1:?usage: check_package.sh <build dir>}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cmake ninja dpkg-deb dpkg-buildflags lintian readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/install-deps test)"
done

deb_build="$build/deb"
started=$SECONDS
# The compiler cache of whoever runs the suite, named by ctest: the test's
# own home holds none.
export CCACHE_BASEDIR="$source_dir" CCACHE_NOHASHDIR=1
{
  cmake -S "$source_dir" -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARDOLIN_DEBIAN_FLAGS=ON -DVARDOLIN_BUILD_TESTS=OFF &&
    cmake --build "$deb_build" &&
    rm -f "$deb_build"/vardolin_*.deb &&
    cmake --build "$deb_build" --target package
} >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; fail "the package build failed"; }
deb=$(find "$deb_build" -maxdepth 1 -name 'vardolin_*.deb' | head -n 1)
[ -n "$deb" ] || { tail -n 30 "$work/build.log" >&2; fail "cpack made no vardolin_*.deb"; }
echo "package: $deb ($(stat -c %s "$deb") bytes, built in $((SECONDS - started)) s)"
grep -o "Debian's build flags: .*" "$work/build.log" || fail "the package build did not take Debian's flags"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for path in /usr/bin/vardolin /usr/bin/kestrune-sim /usr/bin/vardolin-provision \
            /usr/share/doc/vardolin/copyright /usr/share/doc/vardolin/changelog.gz \
            /usr/share/man/man1/vardolin.1.gz /usr/share/man/man1/kestrune-sim.1.gz \
            /usr/share/man/man1/vardolin-provision.1.gz \
            /usr/share/applications/io.github.vardolin.Vardolin.desktop \
            /usr/share/metainfo/io.github.vardolin.Vardolin.metainfo.xml \
            /usr/share/mime/packages/io.github.vardolin.Vardolin.xml \
            /usr/share/vardolin/translations/vardolin-cs.ini \
            /usr/share/vardolin/translations/vardolin-de.ini \
            /usr/share/vardolin/translations/vardolin-pl.ini \
            /usr/share/doc/vardolin/examples/70-kestrune-modemmanager.rules; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
# The udev rule is an example only: nothing in the system's rule folders.
if grep -E '^/(usr/)?lib/udev/rules.d/|^/etc/udev/' <<<"$contents"; then
  fail "the package installs a udev rule"
fi
version=$(sed -n 's/^project(Vardolin VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package version $(dpkg-deb -f "$deb" Version) is not the project's $version"
echo "package contents: as expected"

# What it asks for: the window's font; Wayland's platform plugin and Qt's
# translations as recommendations; not qt6-qpa-plugins (in Debian 12 only
# the VNC plugin).
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
listed() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ .*//' | grep -qx "$2"; }
listed "$depends" fonts-liberation || fail "Depends lacks fonts-liberation: $depends"
listed "$depends" libqt6widgets6 || fail "Depends lacks the Qt libraries: $depends"
! listed "$depends" qt6-qpa-plugins || fail "Depends still names qt6-qpa-plugins: $depends"
for p in qt6-wayland qt6-translations-l10n; do
  listed "$recommends" "$p" || fail "Recommends lacks $p: $recommends"
done
dpkg-deb -f "$deb" Description | grep -q vardolin-provision ||
  fail "the description does not name vardolin-provision"
echo "Depends: $depends"
echo "Recommends: $recommends"

# Hardening of each program: bound at start (BIND_NOW), a read-only
# relocation table, the stack protector and fortified functions in use.
dpkg-deb -x "$deb" "$work/root"
for program in vardolin kestrune-sim vardolin-provision; do
  file="$work/root/usr/bin/$program"
  readelf -d "$file" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "$program is not bound at start (-z now)"
  readelf -lW "$file" | grep -q GNU_RELRO || fail "$program has no read-only relocations (-z relro)"
  symbols=$(readelf --dyn-syms -W "$file")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z_]+_chk(@|$| )' <<<"$symbols" || fail "$program uses no fortified function"
done
echo "hardening: -z now, -z relro, stack protector and fortified functions in each program"

# lintian with every tag shown. A spelling note on a program's bytes counts
# only when the word is in the program's own texts; otherwise it is machine
# code that happens to read as a word.
lintian_args=(--pedantic -I --tag-display-limit 0)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
status=0
lintian "${lintian_args[@]}" "$deb" >"$work/lintian.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/lintian.log" >&2; fail "lintian failed (status $status)"; }
tags=$(grep -E '^[A-Z]: ' "$work/lintian.log" || true)
real=""
spelling='^I: vardolin: spelling-error-in-binary ([^ ]+) [^ ]+ \['
while IFS= read -r tag; do
  [ -n "$tag" ] || continue
  if [[ $tag =~ $spelling ]]; then
    word=${BASH_REMATCH[1]}
    if ! grep -rqiw --include='*.cpp' --include='*.h' --include='*.ini' -- "$word" \
         "$source_dir"/{app,ui,link,simcard,data,platform,provision,unitsim,translations}; then
      echo "lintian (not the program's text, left): $tag"
      continue
    fi
  fi
  real+="$tag"$'\n'
done <<<"$tags"
[ -z "$real" ] || { printf '%s' "$real" >&2; fail "lintian --pedantic -I reports the tags above"; }
echo "lintian --pedantic -I: clean"
