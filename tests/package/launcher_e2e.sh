#!/usr/bin/env bash
# Starts a window program through its launcher on an X server (run under
# tests/support/xvfb.sh), checks the icon that the window gives the desktop,
# works out
# 10.5 (the evaluator's default expression with Enter on the focused
# Evaluate button; the calculator typing 7.5+3=), reads it through the
# clipboard and closes the window, expecting exit code 0.
#   launcher_e2e.sh LAUNCHER CLOSE_WINDOW
set -euo pipefail
launcher=$1 closer=$2

source "$(dirname "$0")/../support/x11_session.sh"

fail_prefix="$(basename "$launcher"): "

# Copies with the given keys and prints what the clipboard received.
copied() { copied_by xdotool key "$@"; }

start_program "$launcher"
wid=$(find_window '^(Expression evaluator|Calculator)$') || fail "no window"
caption=$(xdotool getwindowname "$wid")
xdotool windowfocus --sync "$wid"

# Sharp at every desktop scale: 16 to 128 pixels, and nothing larger (that
# comes from the icon theme). xprop shows only the first few kilobytes of a
# property unless told its length.
icon_sizes="16x16 22x22 24x24 32x32 48x48 64x64 128x128"
if [ "$caption" = "Expression evaluator" ]; then
    xdotool key Return
    # The result field, at its centre in logical pixels (no window manager:
    # the window sits at 0,0).
    xdotool mousemove 210 106 click 1
    copy_keys=(ctrl+a ctrl+c)
else
    xdotool type --delay 30 '7.5+3='
    copy_keys=(ctrl+c)
fi
shown=$(copied "${copy_keys[@]}") || fail "nothing copied"
[ "$shown" = 10.5 ] || fail "shows '$shown', expected 10.5"

if command -v xprop >/dev/null; then
    sizes=$(xprop -len 1000000000 -id "$wid" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -u | xargs)
    want=$(tr ' ' '\n' <<<"$icon_sizes" | sort -u | xargs)
    [ "$sizes" = "$want" ] || fail "window icon sizes '$sizes', expected '$want'"

    # A dock matches the window to its desktop entry's StartupWMClass by the
    # instance part of WM_CLASS, which is the launcher's file name.
    instance=$(xprop -id "$wid" WM_CLASS | sed -n 's/.* = "\([^"]*\)".*/\1/p')
    [ "$instance" = "$(basename "$launcher")" ] ||
        fail "WM_CLASS instance '$instance', expected '$(basename "$launcher")'"
fi

close_and_expect_success "$closer" "$wid"
echo "PASS: $(basename "$launcher") -> $(realpath "$launcher"): '$caption' shows 10.5, icon ${icon_sizes}, exit code 0"
