#!/usr/bin/env bash
# Proves that the evaluator's sounds really play (run under tests/support/xvfb.sh): a
# private PulseAudio server with a null sink is the only wave output device;
# its monitor is recorded while Evaluate is clicked and keys are typed into
# Text1; each recording must be loud. Skipped (exit 77) when
# PulseAudio is not installed.
#   eval_sound_e2e.sh PROGRAM CLOSE_WINDOW
set -euo pipefail
source "$(dirname "$0")/../support/x11_session.sh"
source "$(dirname "$0")/../support/null_sink.sh"
program=$1 closer=$2

missing=$(null_sink_missing parec)
[ -z "$missing" ] || {
    echo "SKIP: $missing missing"
    exit 77
}

recording=$XDG_RUNTIME_DIR/recording.raw
recorder=

cleanup() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    stop_null_sink
}
trap cleanup EXIT

# The loudest sample recorded after byte $1 (16-bit little-endian mono).
peak_since() {
    tail -c +"$(($1 + 1))" "$recording" | od -An -v -t d2 |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}

# Waits for the recording after byte $1 to get loud, for up to 10 s; prints
# the peak.
wait_until_loud_since() {
    for _ in $(seq 100); do
        [ "$(peak_since "$1")" -ge 3000 ] && break
        sleep 0.1
    done
    peak_since "$1"
}

recorded_bytes() { stat -c %s "$recording"; }

start_null_sink || fail "no sound server with a null sink"

parec -d nullsink.monitor --raw --format=s16le --channels=1 --rate=44100 \
    --latency-msec=20 >"$recording" &
recorder=$!
wait_for_output pactl list short source-outputs >/dev/null || fail "recorder does not start"

start_program "$program"
wid=$(find_window '^Expression evaluator$') || fail "no window"
xdotool windowfocus --sync "$wid"
xdotool mousemove 210 22 click 1
# Sound costs nothing until the first sound: no audio stack at start.
expect_not_loaded 'libQt6Multimedia' "before the first sound, Qt Multimedia"

mark=$(recorded_bytes)
xdotool key 1
key_peak=$(wait_until_loud_since "$mark")
[ "$key_peak" -ge 3000 ] || fail "the key sound played nothing (peak $key_peak)"

mark=$(recorded_bytes)
xdotool mousemove 210 62 click 1
evaluate_peak=$(wait_until_loud_since "$mark")
[ "$evaluate_peak" -ge 3000 ] || fail "Evaluate played nothing (peak $evaluate_peak)"

close_and_expect_success "$closer" "$wid"
echo "PASS: $(basename "$program"): key sound peak $key_peak, Evaluate sound peak $evaluate_peak (of 32767)"
