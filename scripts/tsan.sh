#!/usr/bin/env bash
# The engine library's thread test under ThreadSanitizer: builds the library
# and its tests with clang and -fsanitize=thread (build dir build-tsan, no
# windows) and runs the test that evaluates in four threads at once and the
# batches that cut their rows over threads.
# Exits non-zero on a failure or on any ThreadSanitizer report.
#   bash scripts/tsan.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
# No windows: the library's tests with clang's thread sanitizer.
bash "$root/scripts/setup.sh" build test harden
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEVALCALC_TSAN=ON -DEVALCALC_WITH_GUI=OFF -DEVALCALC_WITH_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target library_tests
log=$build/tsan.log
status=0
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build/bin/library_tests" --gtest_filter='ThreadTest.*:BatchTest.*' >"$log" 2>&1 || status=$?
grep -E '^\[  (PASSED|FAILED) |^\[       OK \]|WARNING: ThreadSanitizer' "$log" || true
reports=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
echo "thread sanitizer: ThreadTest exit status $status, ThreadSanitizer reports: $reports (log $log)"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
