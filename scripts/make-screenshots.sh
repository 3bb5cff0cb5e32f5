#!/usr/bin/env bash
# Makes the README's pictures of the two windows on a private X server:
# the evaluator with an answered expression, the calculator after a sum.
#   make-screenshots.sh [BIN_DIR] [OUTPUT_FOLDER]   (defaults: build/bin, docs)
# Needs Xvfb, xdotool and ImageMagick (scripts/setup.sh installs them).
#
#   make-screenshots.sh --web WEB_DIR [OUTPUT_FOLDER]   (default: docs)
# makes the web page's pictures instead, docs/web-phone.png and
# docs/web-desktop.png, from the page that scripts/build-web.sh wrote to
# WEB_DIR: its test photographs it in headless Chromium with a hint and the
# built-in names shown, after holding it against axe-core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1-}" = --web ]; then
  web_dir=$(cd "${2:?usage: make-screenshots.sh --web WEB_DIR [OUTPUT_FOLDER]}" && pwd)
  out=$(mkdir -p "${3:-$root/docs}" && cd "${3:-$root/docs}" && pwd)
  EVALCALC_WEB_DIR=$web_dir node --test --test-name-pattern="is photographed" "$root/web/test/page.test.mjs"
  for name in web-phone web-desktop; do
    cp "$web_dir/screenshots/$name.png" "$out/$name.png"
    echo "make-screenshots: $out/$name.png"
  done
  exit 0
fi
bin=$(cd "${1:-$root/build/bin}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

if [ -z "${EVALCALC_SCREENSHOT_SESSION:-}" ]; then
  EVALCALC_SCREENSHOT_SESSION=1 exec bash "$root/tests/support/xvfb.sh" "$0" "$bin" "$out"
fi

source "$root/tests/support/x11_session.sh"
# The pictures show the windows as a user first sees them, without sound.
export PULSE_SERVER=unix:/nonexistent

# Starts a program, waits for its window, runs the given keys and clicks,
# then writes the window alone to OUTPUT and ends the program.
#   shoot PROGRAM TITLE OUTPUT COMMAND...
shoot() {
  local program=$1 title=$2 output=$3 wid
  shift 3
  start_program "$bin/$program"
  wid=$(find_window "^$title\$") || fail "$program: no window titled '$title'"
  xdotool windowfocus --sync "$wid"
  "$@"
  sleep 0.5
  import -window "$wid" "$output"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  echo "make-screenshots: $output"
}

# Without a window manager the window sits undecorated at 0,0: the centres
# of the evaluator's expression field and Evaluate button, in pixels.
evaluate_sample() {
  xdotool mousemove 210 22 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 '1+2+3+4+(1*2*3^(3-1)/18-1/2)'
  xdotool key Home
  xdotool mousemove 210 62 click 1
}

add_sample() {
  xdotool type --delay 40 '12.5+7.25='
}

shoot eval 'Expression evaluator' "$out/eval.png" evaluate_sample
shoot calculator 'Calculator' "$out/calculator.png" add_sample
