#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the evaluator window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/bin/eval" "$@"
