#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Exits non-zero when any step or any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
# CI also runs the sanitizer build, its leak check and a short fuzz run
# (about five minutes on two cores); scripts/harden.sh runs them alone.
if [ "${EVALCALC_HARDEN:-0}" = 1 ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-10} bash "$root/scripts/harden.sh"
fi
