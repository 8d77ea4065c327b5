#!/usr/bin/env bash
# Builds the Debian package with CPack from a complete build, checks what it
# holds and runs lintian on it (Debian: lintian, dpkg-dev). Any lintian error
# fails; warnings are listed and pass.
#
#   check_package.sh <build dir>
set -euo pipefail
build=${1:?usage: check_package.sh <build dir>}
work=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: cmake, dpkg, lintian; see scripts/install-deps)"
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work" -maxdepth 1 -name 'vardolin_*.deb' | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; fail "cpack made no vardolin_*.deb"; }
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for path in /usr/bin/vardolin /usr/bin/kestrune-sim \
            /usr/share/doc/vardolin/copyright /usr/share/doc/vardolin/changelog.gz \
            /usr/share/man/man1/vardolin.1.gz /usr/share/man/man1/kestrune-sim.1.gz \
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
version=$(sed -n 's/^project(Vardolin VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package version $(dpkg-deb -f "$deb" Version) is not the project's $version"
echo "package contents: as expected"

# lintian as root needs its own consent; errors (E:) fail, the rest is shown.
lintian_args=(--fail-on error --no-tag-display-limit)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
status=0
lintian "${lintian_args[@]}" "$deb" >"$work/lintian.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q '^E: ' "$work/lintian.log"; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors (status $status)"
fi
if grep -q '^[A-Z]: ' "$work/lintian.log"; then
  echo "lintian: no errors; other tags:"
  sed 's/^/  /' "$work/lintian.log"
else
  echo "lintian: no tags"
fi
