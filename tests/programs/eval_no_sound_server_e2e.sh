#!/usr/bin/env bash
# The evaluator's first sounds where no sound server answers (run under
# tests/support/xvfb.sh): PULSE_SERVER names a socket that nobody listens
# on. A typed key and Evaluate reach the audio stack, which finds no device;
# the program stays silent on the speaker and on the terminal alike: nothing
# at all on standard error, from start to end.
#   eval_no_sound_server_e2e.sh PROGRAM CLOSE_WINDOW
set -euo pipefail
source "$(dirname "$0")/../support/x11_session.sh"
program=$1 closer=$2

export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/no-sound-server
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true' EXIT

# Polls /proc for a library of the program whose path matches the pattern.
wait_until_loaded() {
    for _ in $(seq 100); do
        grep -qE "$1" "/proc/$pid/maps" && return 0
        sleep 0.1
    done
    return 1
}

start_program "$program"
wid=$(find_window '^Expression evaluator$') || fail "no window"
xdotool windowfocus --sync "$wid"
xdotool mousemove 210 22 click 1
expect_not_loaded 'libQt6Multimedia' "before the first sound, Qt Multimedia"

# The key's sound asks for the output devices: Qt Multimedia loads and its
# PulseAudio backend tries the server.
xdotool key 1
wait_until_loaded 'libQt6Multimedia' || fail "the first key did not reach Qt Multimedia"
wait_until_loaded 'libpulse' || fail "Qt Multimedia did not try the sound server"
xdotool mousemove 210 62 click 1
xdotool key 2
sleep 0.5
close_and_expect_success "$closer" "$wid"

if [ -s "$program_errors" ]; then
    fail "the program wrote to standard error:
$(cat "$program_errors")"
fi
echo "PASS: $(basename "$program"): no sound server, nothing on standard error"
