#!/usr/bin/env bash
# Writes the reference of the built-in names from eval-cli's own list, so
# that it follows the engine's table: docs/names.md, or with --man the NAMES
# section of the manual page cli/eval-cli.1. The examples' answers are the
# first build's, with "." and the clock fixed at 2024-02-29 13:45:30.250.
#   make-names-doc.sh EVAL_CLI [OUTPUT]        (default output: standard output)
#   make-names-doc.sh --man EVAL_CLI [PAGE]    (the section alone on standard
#                                               output, or written into PAGE
#                                               in place of its NAMES section)
set -euo pipefail
man=0
if [ "${1-}" = --man ]; then
  man=1
  shift
fi
eval_cli=$1
output=${2:-/dev/stdout}

names() {
  "$eval_cli" --list-names --table --decimal=. --clock=2024-02-29T13:45:30.250
}

markdown() {
  echo "# The built-in names"
  echo
  echo "Every name takes one argument in brackets. Angles are in radians. The"
  echo "constants and the clock and random names ignore their argument, but it"
  echo "must be there: \`PI(0)\`, not \`PI\`. Names may be typed in any case."
  echo "The answers below are the first build's (\`eval\`), with the clock at"
  echo "2024-02-29 13:45:30.250; \`eval-cli --list-names\` prints the same list."
  echo
  echo "| name | argument | meaning | example | answer |"
  echo "|---|---|---|---|---|"
  names | awk -F'\t' '{ printf "| `%s` | %s | %s | `%s` | %s |\n", $1, $2, $3, $4, $5 }'
}

# roff: a backslash is \e, a minus \-, and a line must not begin with a
# control character.
manual() {
  echo ".SH NAMES"
  echo "Every name takes one argument in brackets. Angles are in radians. The"
  echo "constants and the clock and random names ignore their argument, but it"
  echo "must be there:"
  echo ".BR PI(0) ,"
  echo "not"
  echo ".BR PI ."
  echo "Names may be typed in any case. The answers below are the first build's,"
  echo "with the clock at 2024\\-02\\-29 13:45:30.250;"
  echo ".B \\-\\-list\\-names"
  echo "prints the same list, and"
  echo ".B :help"
  echo ".I NAME"
  echo "at the prompt the same for one name."
  names | awk -F'\t' '
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      return text ~ /^[.'"'"']/ ? "\\&" text : text
    }
    {
      print ".TP"
      print ".B " roff($1 "(" ($2 == "x" ? "x" : "0") ")")
      print roff($3 ($2 == "x" ? "" : " (the argument is ignored)"))
      print ".br"
      print roff($4 " = " $5)
    }'
}

if [ "$man" = 0 ]; then
  markdown >"$output"
elif [ "$output" = /dev/stdout ]; then
  manual
else
  # The page's NAMES section, up to the next section, gives way to the new one.
  section=$(manual)
  page=$(section=$section awk '
    /^\.SH NAMES/ { print ENVIRON["section"]; skipping = 1; next }
    skipping && /^\.SH / { skipping = 0 }
    !skipping { print }' "$output")
  grep -q '^\.SH NAMES' "$output" || { echo "no .SH NAMES in $output" >&2; exit 1; }
  printf '%s\n' "$page" >"$output"
fi
