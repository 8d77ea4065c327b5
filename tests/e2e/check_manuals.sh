#!/usr/bin/env bash
# The manual pages agree with the programs and the sources:
# - every option that a program's --help names is in the OPTIONS section of
#   its page, and every option of that section is in --help;
# - every environment variable that the product's code reads (getenv,
#   qgetenv, qEnvironmentVariable*, directly or through a function of its
#   own that passes a name on) is documented in the ENVIRONMENT section of a
#   page, and each variable documented there is read by the code.
#
#   check_manuals.sh <source dir>   with VARDOLIN, KESTRUNE_SIM and
#                                   VARDOLIN_PROVISION naming the programs
set -euo pipefail
source_dir=${1:?usage: check_manuals.sh <source dir>}
man_dir="$source_dir/docs/man"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# section PAGE NAME: the lines of one .SH section of a page.
section() {
  awk -v want="$2" '
    /^\.SH / { name = $0; sub(/^\.SH +/, "", name); gsub(/"/, "", name); inside = (name == want); next }
    inside { print }' "$1"
}
# The options a page defines: the tags of its OPTIONS list (the line after
# each .TP or .TQ), as it writes them (\-\-name, \-x); the prose around
# may name other programs' options.
page_options() {
  awk 'tag { print; tag = 0 } /^\.(TP|TQ)/ { tag = 1 }' |
    grep -oE '\\-\\-[a-z]([a-z0-9]|\\-)*|(^|[^a-z\\-])\\-[a-zA-Z]\b' |
    sed 's/^[^\\]*//; s/\\//g' | sort -u
}
help_options() { grep -oE '(^|[ ,|])(--[a-zA-Z][a-z0-9-]*|-[a-zA-Z]\b)' | sed 's/^[ ,|]*//' | sort -u; }

for program in vardolin kestrune-sim vardolin-provision; do
  case $program in
    vardolin) binary=${VARDOLIN:?} ;;
    kestrune-sim) binary=${KESTRUNE_SIM:?} ;;
    vardolin-provision) binary=${VARDOLIN_PROVISION:?} ;;
  esac
  page="$man_dir/$program.1"
  [ -s "$page" ] || { fail "no manual page $page"; continue; }
  help=$(env -i PATH="$PATH" "$binary" --help) || { fail "$program --help failed"; continue; }
  # Only the options part of --help: from the "Options:" line to the next
  # paragraph that is not indented (other programs' options may be named in
  # the text around it).
  in_help=$(awk '/^Options:/ { on = 1; next } on && /^[^ ]/ { on = 0 } on' <<<"$help" | help_options)
  in_page=$(section "$page" OPTIONS | page_options)
  [ -n "$in_help" ] || fail "$program --help has no options part"
  for option in $in_help; do
    grep -qx -- "$option" <<<"$in_page" || fail "$program --help names $option, the OPTIONS of $program.1 do not"
  done
  for option in $in_page; do
    grep -qx -- "$option" <<<"$in_help" || fail "$program.1 names $option among its OPTIONS, $program --help does not"
  done
  echo "$program: options agree ($(tr '\n' ' ' <<<"$in_help"))"
done

# The variables the code reads. A call whose name is not a literal is
# followed to the function around it: that function's callers must pass
# literals, which count.
product_dirs=(app ui link simcard data platform provision unitsim)
read_pattern='(std::)?getenv|qgetenv|qEnvironmentVariable[A-Za-z]*'
read_names=""
while IFS=: read -r name line _; do
  file="$source_dir/$name"
  text=$(sed -n "${line}p" "$file")
  if [[ $text =~ ($read_pattern)\(\"([A-Za-z_][A-Za-z0-9_]*)\" ]]; then
    read_names+="${BASH_REMATCH[3]}"$'\n'
    continue
  fi
  # The function this line is in: the last definition above it that starts
  # in the first column.
  wrapper=$(awk -v upto="$line" 'NR <= upto && /^[A-Za-z_][^;(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(/ {
      s = $0; sub(/\(.*/, "", s); n = split(s, w, /[ *&]+/); name = w[n] } END { print name }' "$file")
  passed=$(grep -ohE "\\b$wrapper\\(\"[A-Za-z_][A-Za-z0-9_]*\"" "$file" | sed 's/.*("//; s/"$//' || true)
  if [ -z "$wrapper" ] || [ -z "$passed" ]; then
    fail "cannot tell which variable $name:$line reads: $text"
    continue
  fi
  read_names+="$passed"$'\n'
done < <(cd "$source_dir" && grep -rnE "\\b($read_pattern)\\(" --include='*.cpp' --include='*.h' "${product_dirs[@]}" |
           grep -vE '^[^:]+:[0-9]+: *//')
read_names=$(sort -u <<<"$read_names" | sed '/^$/d')
[ -n "$read_names" ] || fail "found no environment variable read by the code"

documented=$(for page in "$man_dir"/*.1; do section "$page" ENVIRONMENT; done |
             grep -E '^\.(B|BR|TP|IP)? ?' | grep -oE '\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|\b(HOME|DISPLAY)\b' | sort -u)
for name in $read_names; do
  grep -qx "$name" <<<"$documented" || fail "the code reads $name, no manual page's ENVIRONMENT documents it"
done
for name in $documented; do
  grep -qx "$name" <<<"$read_names" || fail "an ENVIRONMENT section documents $name, which the code does not read"
done
echo "environment: $(tr '\n' ' ' <<<"$read_names")read and documented"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
