#!/usr/bin/env bash
# Drives a real evaluator program on an X server (run under tests/support/xvfb.sh):
# types an expression, clicks Evaluate, copies the result field through the
# clipboard, lets an overflow raise the application's error box and closes
# it, then closes the window and expects exit code 0.
#   eval_e2e.sh PROGRAM CLOSE_WINDOW EXPRESSION EXPECTED [SCREENSHOT_FOLDER]
set -euo pipefail
program=$1 closer=$2 expression=$3 expected=$4 shots=${5:-}

source "$(dirname "$0")/../support/x11_session.sh"

# Without a window manager the window sits undecorated at 0,0: these are
# the centres of the controls in logical pixels.
click_evaluate() { xdotool mousemove 210 62 click 1; }
click_text1() { xdotool mousemove 210 22 click 1; }
click_result() { xdotool mousemove 210 106 click 1; }

copy_result() { click_result; xdotool key ctrl+a ctrl+c; }
read_result() { copied_by copy_result; }

start_program "$program"
wid=$(find_window '^Expression evaluator$') || fail "no window"
# Pictures that the window shows are kept ready to use: no image-format
# plugin, no SVG module at start.
expect_not_loaded 'plugins/imageformats/|libQt6Svg' "at start, a picture reader"
xdotool windowfocus --sync "$wid"

click_text1
xdotool key ctrl+a
xdotool type --delay 20 "$expression"
click_evaluate
shown=$(read_result) || fail "nothing copied from the result field"
[ "$shown" = "$expected" ] || fail "$expression shows '$shown', expected '$expected'"
[ -n "$shots" ] && import -window root "$shots/$(basename "$program")-window.png"

click_text1
xdotool key ctrl+a
xdotool type --delay 20 '10^308+10^308'
click_evaluate
box=$(find_window '^Eval$') || fail "no error box"
[ -n "$shots" ] && import -window root "$shots/$(basename "$program")-error-box.png"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Eval$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool windowfocus --sync "$wid"
shown=$(read_result) || fail "nothing copied after the error box"
[ "$shown" = "$expected" ] || fail "the overflow changed the result to '$shown'"

close_and_expect_success "$closer" "$wid"
echo "PASS: $(basename "$program"): $expression = $shown, error box, exit code 0"
