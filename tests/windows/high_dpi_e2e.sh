#!/usr/bin/env bash
# Starts a window program on an X server (run under tests/support/xvfb.sh with -noreset:
# the server must outlive each run) at the scale factors 1, 1.5 and 2
# (QT_SCALE_FACTOR), screenshots its window at each into SHOT_FOLDER for a
# look, and checks that the window grows by the factor in both directions,
# keeping its proportions; each run must end with exit code 0 when the
# window is closed.
#   high_dpi_e2e.sh PROGRAM CLOSE_WINDOW SHOT_FOLDER
set -euo pipefail
program=$1 closer=$2 shots=$3

source "$(dirname "$0")/../support/x11_session.sh"
mkdir -p "$shots"
name=$(basename "$program")
fail_prefix="$name: "

# Within 2 device pixels of the size at factor 1 times the factor.
scaled_ok() { awk -v got="$1" -v base="$2" -v factor="$3" \
    'BEGIN { d = got - base * factor; exit !(d >= -2 && d <= 2) }'; }

base_width= base_height=
for factor in 1 1.5 2; do
    QT_SCALE_FACTOR=$factor "$program" &
    pid=$!
    wid=$(find_window '^(Expression evaluator|Calculator)$') || fail "no window at factor $factor"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window "$wid" "$shots/$name-scale$factor.png"
    if [ -z "$base_width" ]; then
        base_width=$WIDTH base_height=$HEIGHT
    fi
    scaled_ok "$WIDTH" "$base_width" "$factor" && scaled_ok "$HEIGHT" "$base_height" "$factor" ||
        fail "at factor $factor the window is ${WIDTH}x$HEIGHT, at 1 ${base_width}x$base_height"
    echo "factor $factor: ${WIDTH}x$HEIGHT device pixels, $shots/$name-scale$factor.png"
    close_and_expect_success "$closer" "$wid" "at factor $factor"
done
echo "PASS: $name keeps its proportions at 1, 1.5 and 2"
