# Sourced by the scripts that drive real windows on an X server: the
# environment a window program needs there, a polling helper, and the way a
# run fails or ends. A script keeps the program's process id in $pid;
# $fail_prefix, when set, begins every failure message.

export QT_QPA_PLATFORM=xcb
# A private runtime folder of its own for every script (a sound server keeps
# its socket there).
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

pid=
fail_prefix=

# Reports a failure, ends the program under test and the script.
fail() {
    echo "FAIL: $fail_prefix$*" >&2
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    exit 1
}

# Closes the window given by its id with CLOSE_WINDOW and expects the program
# to end with exit code 0.
#   close_and_expect_success CLOSE_WINDOW WINDOW_ID [WHEN]
close_and_expect_success() {
    local status=0
    "$1" "$2"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit code $status${3:+ $3}"
}

# Polls a command until it prints something, for up to 10 s; prints that.
wait_for_output() {
    local out
    for _ in $(seq 100); do
        out=$("$@" 2>/dev/null || true)
        if [ -n "$out" ]; then printf '%s' "$out"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Starts a window program in the background and keeps its id in $pid. What
# it writes to standard error goes on to the script's, and is kept in the
# file $program_errors too. Now and then a just-started X server refuses a
# connection (the program then says at once that it cannot open the display,
# and ends): such a start is made again, up to three times. Any other early
# end is the caller's to see.
#   start_program COMMAND [ARGUMENT ...]
start_program() {
    program_errors=$(mktemp -p "$XDG_RUNTIME_DIR" program-errors.XXXXXX)
    for _ in 1 2 3; do
        "$@" 2> >(tee "$program_errors" >&2) &
        pid=$!
        sleep 0.3
        if kill -0 "$pid" 2>/dev/null || ! grep -q 'cannot open display' "$program_errors"; then
            break
        fi
        wait "$pid" 2>/dev/null || true
        pid=
        echo "note: the X server refused the connection; starting again" >&2
    done
}

# Fails when the program started last has a library whose path matches the
# pattern mapped: what a window does not need to show, it does not load.
#   expect_not_loaded PATTERN WHAT
expect_not_loaded() {
    if grep -qE "$1" "/proc/$pid/maps"; then
        fail "$2 is loaded: $(grep -oE "[^ ]*($1)[^ ]*" "/proc/$pid/maps" | sort -u | xargs)"
    fi
}

# Waits for a visible window whose name matches the pattern; prints its id.
find_window() {
    local found
    found=$(wait_for_output xdotool search --onlyvisible --name "$1") || return 1
    head -1 <<<"$found"
}

# Empties the clipboard, runs a command that copies, prints what arrived.
copied_by() {
    xclip -selection clipboard -i /dev/null
    "$@"
    wait_for_output xclip -o -selection clipboard
}
