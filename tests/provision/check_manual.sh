#!/usr/bin/env bash
# The manual page of vardolin-provision agrees with the program: every
# option that --help names is in the page, the page names the program's
# version, and man finds nothing wrong with it.
#
#   check_manual.sh <manual page>      with VARDOLIN_PROVISION set
set -euo pipefail
page=${1:?usage: check_manual.sh <manual page>}
: "${VARDOLIN_PROVISION:?}"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Without a display and without any environment of the user's.
help=$(env -i PATH="$PATH" "$VARDOLIN_PROVISION" --help) || fail "--help failed"
version=$(env -i PATH="$PATH" "$VARDOLIN_PROVISION" --version) || fail "--version failed"
[[ "$version" =~ ^vardolin-provision\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
grep -q "^\.TH VARDOLIN-PROVISION 1 .* \"$version\"" "$page" ||
  fail "the page is not of $version"
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "--help names $option, the manual page does not"
done
for status in 0 1 2; do
  grep -q "^\.B $status\$" "$page" || fail "the page does not explain exit status $status"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
fi
echo "PASS"
