#!/usr/bin/env bash
# Drives a real calculator program on an X server (run under tests/support/xvfb.sh): lets
# "MS" refuse an empty display so that the application's error box shows the
# program's title, types a sum on "=", copies the display with Ctrl+C, pastes a product with Ctrl+P,
# stores a value with a click on "MS" (indicator "M"), lets the ninth squaring
# raise the "Operation Aborted" box and closes it, then closes the window and
# expects exit code 0.
#   calculator_e2e.sh PROGRAM CLOSE_WINDOW TITLE SUM_SHOWN HALF_TWICE [SCREENSHOT_FOLDER]
# SUM_SHOWN is what "7.5+1=" shows, HALF_TWICE what "1/2==" shows (they
# carry the locale's decimal separator).
set -euo pipefail
program=$1 closer=$2 title=$3 sum_shown=$4 half_twice=$5 shots=${6:-}

source "$(dirname "$0")/../support/x11_session.sh"

# A visible window with this name other than the main window, or nothing.
other_window() { xdotool search --onlyvisible --name "^$1\$" | grep -vx "$wid" | head -1; }

# Waits for a box, presses its OK button with Return, waits until it is gone.
close_box() {
    local box
    box=$(wait_for_output other_window "$1") || fail "no box captioned '$1'"
    [ -n "$shots" ] && [ -n "${2:-}" ] && import -window root "$shots/$2"
    xdotool windowfocus --sync "$box" key Return
    for _ in $(seq 100); do
        [ -z "$(other_window "$1")" ] && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$wid"
}

read_display() { copied_by xdotool key ctrl+c; }

expect_display() {
    local shown
    shown=$(read_display) || fail "nothing copied after $1"
    [ "$shown" = "$2" ] || fail "$1 shows '$shown', expected '$2'"
}

start_program "$program"
wid=$(find_window '^Calculator$') || fail "no window"
# Pictures that the window shows are kept ready to use: no image-format
# plugin, no SVG module at start.
expect_not_loaded 'plugins/imageformats/|libQt6Svg' "at start, a picture reader"
xdotool windowfocus --sync "$wid"

# The window centres itself; the client area lies below the menu bar, 196
# logical pixels high.
eval "$(xdotool getwindowgeometry --shell "$wid")"
client_top=$((Y + HEIGHT - 196))
click_pad() { xdotool mousemove $((X + $1)) $((client_top + $2)) click 1; }
click_ms() { click_pad 19 143; }
click_equal() { click_pad 181 175; }
click_clear() { click_pad 172 45; }

# A letter empties the display "0"; "MS" then refuses the empty text.
xdotool type --delay 30 'a'
click_ms
close_box "$title"
# "MS" keeps the focus; "C" gives it back to "=".
click_clear

xdotool type --delay 30 '12+3='
expect_display "typing 12+3=" 15

xdotool type --delay 30 '7.5+1='
expect_display "typing 7.5+1=" "$sum_shown"

xdotool type --delay 30 '1/2=='
expect_display "typing 1/2==" "$half_twice"

printf ' 2*3= ' | xclip -selection clipboard -i
xdotool key ctrl+p
expect_display "pasting 2*3=" 6

xdotool type --delay 30 '5'
click_ms
click_equal
[ -n "$shots" ] && import -window root "$shots/$(basename "$program")-window.png"

xdotool type --delay 30 '9*========='
close_box "Operation Aborted" "$(basename "$program")-error-box.png"
expect_display "the ninth squaring" Error

close_and_expect_success "$closer" "$wid"
echo "PASS: $(basename "$program"): box '$title', 15, $sum_shown, $half_twice, paste 6, Error box, exit code 0"
