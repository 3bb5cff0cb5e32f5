#!/usr/bin/env bash
# The windows through the real accessibility bus, as a screen reader sees
# them: a private D-Bus session with the AT-SPI bus on it, and
# atspi_test.py driving the programs through pyatspi. Run on an X server
# (tests/support/xvfb.sh) that does not reset when its last client leaves:
# the AT-SPI bus launcher connects and leaves while the programs start.
#   atspi_test.sh EVAL CALCULATOR EVAL_UI CALCULATOR_UI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11_session.sh"
# Qt exposes its windows on the bus only when told that a reader listens.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
# Debian's Python, where python3-pyatspi installs the module.
exec dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    launcher=$!
    status=0
    /usr/bin/python3 "$0" "$@" || status=$?
    kill "$launcher" 2>/dev/null || true
    exit "$status"' "$here/atspi_test.py" "$@"
