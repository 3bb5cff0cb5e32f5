#!/usr/bin/env bash
# Hostile sound files under a real sound device (run under tests/support/xvfb.sh):
# a private PulseAudio server with a null sink is the only output device. The
# program is copied with its sound libraries into a folder whose Sounds hold
# each hostile file in turn as pff.Wav (Evaluate) and flip.wav (every key).
# A bad file must mean silence: the program survives every one, stays small
# (a file beyond the size limit is never read), and ends with exit code 0.
# Skipped (exit 77) when PulseAudio is not installed.
#   eval_hostile_sound_e2e.sh PROGRAM CLOSE_WINDOW LIBRARY...
set -euo pipefail
source "$(dirname "$0")/../support/x11_session.sh"
source "$(dirname "$0")/../support/null_sink.sh"
program=$1 closer=$2
shift 2

missing=$(null_sink_missing)
[ -z "$missing" ] || {
    echo "SKIP: $missing missing"
    exit 77
}

folder=$XDG_RUNTIME_DIR/program
mkdir -p "$folder/Sounds"
cp "$program" "$@" "$folder/"
program=$folder/$(basename "$program")
pid=

cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    stop_null_sink
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# wave FILE ENCODING CHANNELS RATE BITS DATA_BYTES: a canonical 44-byte header
# and DATA_BYTES of a loud square wave.
wave() {
    local file=$1 encoding=$2 channels=$3 rate=$4 bits=$5 bytes=$6
    local frame=$((channels * bits / 8))
    le() { local v=$1 n=$2; for ((i = 0; i < n; i++)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done; }
    {
        printf RIFF; le $((36 + bytes)) 4; printf 'WAVEfmt '; le 16 4
        le "$encoding" 2; le "$channels" 2; le "$rate" 4; le $((rate * frame)) 4
        le "$frame" 2; le "$bits" 2; printf data; le "$bytes" 4
        head -c "$bytes" /dev/zero | tr '\0' '\100'
    } >"$file"
}

# A header that promises a long sound, then a sparse file of SIZE bytes.
huge() {
    wave "$1" 1 1 22050 16 0
    truncate -s "$2" "$1"
}

peak_rss_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$pid/status"; }

start_null_sink || fail "no sound server with a null sink"

start_program "$program"
wid=$(find_window '^Expression evaluator$') || fail "no window"
xdotool windowfocus --sync "$wid"
xdotool mousemove 210 22 click 1

cases=(
    "rate-10Hz:1 1 10 16 2000"
    "rate-1Hz:1 1 1 16 2000"
    "rate-20Hz:1 2 20 16 2000"
    "rate-3999Hz:1 1 3999 16 2000"
    "rate-1GHz:1 1 1000000000 16 2000"
    "28-channels-8-bit:1 28 8000 8 28000"
    "3-channels:1 3 22050 16 6000"
    "32-bit-integer:1 1 22050 32 4000"
    "24-bit:1 1 22050 24 3000"
    "a-law:6 1 8000 8 2000"
    "zero-channels:1 0 22050 16 2000"
)
for case in "${cases[@]}"; do
    name=${case%%:*}
    # shellcheck disable=SC2086 # the fields are words
    wave "$folder/Sounds/pff.Wav" ${case#*:}
    cp "$folder/Sounds/pff.Wav" "$folder/Sounds/flip.wav"
    xdotool key 1
    xdotool mousemove 210 62 click 1
    xdotool mousemove 210 22 click 1
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "$name: the program died"
    echo "survived: $name"
done

huge "$folder/Sounds/flip.wav" 200M
huge "$folder/Sounds/pff.Wav" 1G
xdotool type --delay 50 '12345'
xdotool mousemove 210 62 click 1
sleep 2
kill -0 "$pid" 2>/dev/null || fail "huge files: the program died"
rss=$(peak_rss_kb)
[ "$rss" -lt 150000 ] || fail "huge files: peak memory $rss kB, so a file beyond the limit was read"
echo "survived: 200 MB flip.wav and 1 GiB pff.Wav, peak memory $rss kB"

"$closer" "$wid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit code $status"
echo "PASS: $(basename "$program") survived every hostile sound file"
