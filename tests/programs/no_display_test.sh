#!/usr/bin/env bash
# Without a display each program says so in one line and ends with 1: no
# core, no advice from the toolkit. Two ways to have none: DISPLAY unset, and
# DISPLAY naming a server that is not there. A window platform that cannot
# start is named in the same way.
#   no_display_test.sh PROGRAM...
set -u
failures=0
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
for program in "$@"; do
    name=$(basename "$program")
    for display in "" ":4711"; do
        if [ -z "$display" ]; then
            out=$(env -u DISPLAY "$program" 2>&1 </dev/null)
        else
            out=$(DISPLAY=$display "$program" 2>&1 </dev/null)
        fi
        status=$?
        want="$name: cannot open display ${display:+\"$display\"}"
        [ -z "$display" ] && want="$name: cannot open display (DISPLAY is not set)"
        if [ "$status" -ne 1 ] || [ "$out" != "$want" ]; then
            failures=$((failures + 1))
            printf 'FAIL %s with DISPLAY "%s": status %s, output:\n%s\n  want status 1, output:\n%s\n' \
                "$name" "$display" "$status" "$out" "$want"
        fi
    done
    # A platform that does not exist is named, whatever the display.
    out=$(QT_QPA_PLATFORM=nosuchplatform "$program" 2>&1 </dev/null)
    status=$?
    want="$name: cannot start the window platform \"nosuchplatform\" named by QT_QPA_PLATFORM"
    if [ "$status" -ne 1 ] || [ "$out" != "$want" ]; then
        failures=$((failures + 1))
        printf 'FAIL %s with QT_QPA_PLATFORM=nosuchplatform: status %s, output:\n%s\n  want status 1, output:\n%s\n' \
            "$name" "$status" "$out" "$want"
    fi
done
[ "$failures" -eq 0 ] && echo "PASS: $# programs without a display or with an unknown platform"
exit $((failures > 0))
