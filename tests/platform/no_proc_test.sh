#!/usr/bin/env bash
# Without /proc a program cannot find its own file: the first build then
# loads no sound library (not one at the root of the file system) and finds
# no sounds, so it stays silent. The test hides /proc in a private mount
# namespace; skipped (exit 77) where the system allows none.
#   no_proc_test.sh PRINT_PROGRAM_FILE
set -u
program=$1
unshare -rm true 2>/dev/null || { echo "SKIP: no private mount namespace here"; exit 77; }
# Standard error is kept apart: a sanitizer build warns there that it cannot
# read its own file's name either.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
out=$(unshare -rm sh -c 'mount -t tmpfs none /proc && exec "$0"' "$program" 2>"$errors")
want=$'\n\n\nentries: none\nloaded: none'
if [ "$out" != "$want" ]; then
    printf 'FAIL: without /proc:\n%s\n  want:\n%s\n  standard error:\n%s\n' "$out" "$want" "$(cat "$errors")"
    exit 1
fi
with=$("$program" | tail -2)
[ "$with" = $'entries: bound\nloaded: '"$(dirname "$(realpath "$program")")/libwaveout.so " ] || {
    printf 'FAIL: with /proc:\n%s\n' "$with"
    exit 1
}
echo "PASS: without /proc nothing is loaded and no sound path is made"
