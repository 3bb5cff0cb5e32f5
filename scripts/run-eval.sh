#!/usr/bin/env bash
# Installs what is missing for the windows (scripts/setup.sh's groups build
# and run), builds and starts the evaluator window. A new build folder gets
# no tests and no benchmarks (scripts/build.sh --lean); scripts/test.sh adds
# them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build run
bash "$root/scripts/build.sh" --lean
exec "${BUILD_DIR:-$root/build}/bin/eval" "$@"
