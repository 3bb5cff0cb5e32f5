#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark, each printing
# its ratios: the engine's time per character (bench_evaluate), eval-cli
# against the peer parser muparser (bench/peers.sh), the windows' start-up
# against a minimal Qt window, SpeedCrunch and xcalc (bench/startup.sh), and
# pasting into the calculator (bench_calculator_paste).
# The machine should be otherwise idle: every figure is a time.
# Installs scripts/setup.sh's groups build, run, bench and peers; a new build
# folder gets no tests (scripts/build.sh --lean).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build run bench peers
bash "$root/scripts/build.sh" --lean -DEVALCALC_WITH_BENCH=ON
bin=${BUILD_DIR:-$root/build}/bin
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

echo "== engine: bench_evaluate"
"$bin/bench_evaluate" --benchmark_min_time=0.2
echo
echo "== whole process: eval-cli against muparser"
bash "$root/bench/peers.sh" "$bin"
echo
echo "== start-up of the windows"
bash "$root/bench/startup.sh" "$bin"
echo
echo "== calculator: pasting digits"
QT_QPA_PLATFORM=offscreen "$bin/bench_calculator_paste"
