# Sourced by the scripts that drive real windows on an X server: the
# environment a window program needs there, and a polling helper.

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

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
