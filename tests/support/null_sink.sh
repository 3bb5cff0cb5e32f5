# Sourced by the scripts that play sounds into a private PulseAudio server
# whose only output device is a null sink, "nullsink" (its monitor,
# "nullsink.monitor", records what was played): the sound tests and the
# sound fuzz target. The server keeps its socket and its state under
# $XDG_RUNTIME_DIR, so it is the caller's alone; the caller stops it with
# stop_null_sink, from its EXIT trap.

null_sink_started=

# Prints the commands that a null sink needs and that are missing, with
# any more the caller names; prints nothing when all are there.
#   null_sink_missing [COMMAND ...]
null_sink_missing() {
    local command missing=()
    for command in pulseaudio pactl "$@"; do
        command -v "$command" >/dev/null || missing+=("$command")
    done
    echo "${missing[*]}"
}

# Starts the server and waits, up to 10 s, for its sink to answer; fails
# when it does not start or its sink does not appear.
start_null_sink() {
    export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
    pulseaudio -D -n --exit-idle-time=-1 --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=nullsink" 2>/dev/null || return 1
    null_sink_started=1
    local _
    for _ in $(seq 100); do
        pactl list short sinks 2>/dev/null | grep -q nullsink && return 0
        sleep 0.1
    done
    return 1
}

# Stops the server that start_null_sink started, if any.
stop_null_sink() {
    [ -n "$null_sink_started" ] || return 0
    pulseaudio -k 2>/dev/null || true
    null_sink_started=
}
