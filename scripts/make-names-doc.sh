#!/usr/bin/env bash
# Writes the reference of the built-in names (docs/names.md) from eval-cli's
# own list, so that it follows the engine's table. The examples' answers are
# the first build's, with "." and the clock fixed at 2024-02-29 13:45:30.250.
#   make-names-doc.sh EVAL_CLI [OUTPUT]     (default output: standard output)
set -euo pipefail
eval_cli=$1
output=${2:-/dev/stdout}
{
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
  "$eval_cli" --list-names --table --decimal=. --clock=2024-02-29T13:45:30.250 |
    awk -F'\t' '{ printf "| `%s` | %s | %s | `%s` | %s |\n", $1, $2, $3, $4, $5 }'
} >"$output"
