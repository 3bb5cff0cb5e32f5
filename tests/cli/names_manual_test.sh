#!/usr/bin/env bash
# The NAMES section of eval-cli(1) is what scripts/make-names-doc.sh --man
# makes of eval-cli's own list, unchanged, with one entry per name: after a
# change to the names, make-names-doc.sh --man EVAL_CLI cli/eval-cli.1
# writes it anew.
#   names_manual_test.sh MAKE_NAMES_DOC EVAL_CLI PAGE
set -euo pipefail
script=$1 cli=$2 page=$3
section=$(awk '/^\.SH NAMES/ { on = 1; print; next } on && /^\.SH / { exit } on' "$page")
if ! diff -u <(printf '%s\n' "$section") <(bash "$script" --man "$cli"); then
    echo "FAIL: the NAMES section of $page is not eval-cli's list (- the page, + the list)"
    exit 1
fi
entries=$(grep -c '^\.TP' <<<"$section")
names=$("$cli" --list-names --table | wc -l)
if [ "$entries" != "$names" ] || [ "$names" -eq 0 ]; then
    echo "FAIL: $entries entries for $names names"
    exit 1
fi
echo "PASS: the NAMES section holds the $names names as eval-cli lists them"
