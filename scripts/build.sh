#!/usr/bin/env bash
# Configures and builds the project into ./build (or $BUILD_DIR); the
# arguments go to cmake.
#   bash scripts/build.sh [--lean] [CMAKE_OPTION...]
# --lean: a build folder configured here for the first time builds neither
# the tests nor the benchmarks, whose packages a caller that asked
# scripts/setup.sh for fewer groups does not have; a folder configured
# before keeps its choice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
options=()
if [ "${1:-}" = --lean ]; then
  shift
  [ -f "$build/CMakeCache.txt" ] || options=(-DEVALCALC_WITH_TESTS=OFF -DEVALCALC_WITH_BENCH=OFF)
fi
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
