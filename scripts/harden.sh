#!/usr/bin/env bash
# The hardening run: builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, build dir build-asan), runs the whole
# test suite under them with LeakSanitizer on, then builds and runs each
# libFuzzer target for a bounded time, and runs the engine library's thread
# test under ThreadSanitizer (scripts/tsan.sh). Exits non-zero on any test
# failure, sanitizer report, leak or fuzz finding.
#
#   bash scripts/harden.sh
#
# Environment:
#   FUZZ_SECONDS   seconds per fuzz target at most (default 60; 0 skips fuzzing)
#   FUZZ_RUNS      runs per fuzz target at most (default 10000000)
#   FUZZ_WORKERS   fuzzing processes per target (default 2, at most the
#                  number of cores); they share the target's corpus folder
#   FUZZ_TARGETS   which targets to run (default: every fuzz_* that was built)
#   HARDEN_TESTS   0 skips the test suite (to fuzz only)
#   BUILD_DIR      build folder (default build-asan)
#
# The long campaign, fuzzing only: each target runs until ten million runs or
# an hour, whichever comes first, and the script ends with a table of runs,
# runs per second and coverage per target:
#   FUZZ_SECONDS=3600 HARDEN_TESTS=0 bash scripts/harden.sh
# The runs are those of all workers together (each stops at its share of
# FUZZ_RUNS, and all at the first finding), runs per second are per second
# of wall time, and cov and ft are the best worker's. libFuzzer schedules
# each input by its execution time as well as by what it found
# (-entropic_scale_per_exec_time), so the long and deeply nested inputs stay
# in every corpus but are run less often than short ones.
# fuzz_sound plays what it accepts through a private PulseAudio null sink
# (skipped without pulseaudio) in one process; every sound it starts takes
# its length in real time, so it cannot reach ten million runs.
# fuzz_calculator's every key goes through Qt's key delivery and the window's
# own handling, which bounds its rate well below the other targets'; its
# workers are built without AddressSanitizer (in $BUILD_DIR-ubsan), which
# doubles their rate, and every input they keep is then run once more in the
# build with it (log fuzz-logs/calculator/replay.log).
# Fuzz corpora grow in $BUILD_DIR/fuzz-corpus/<target>/, the workers' logs are
# $BUILD_DIR/fuzz-logs/<target>/fuzz-<worker>.log; a finding is kept as
# $BUILD_DIR/fuzz-artifacts/<target>-crash-*, and replays with
#   $BUILD_DIR/bin/<target> <that file>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build-asan}")
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_runs=${FUZZ_RUNS:-10000000}
jobs=$(nproc)
fuzz_workers=${FUZZ_WORKERS:-2}
[ "$fuzz_workers" -le "$jobs" ] || fuzz_workers=$jobs

# The whole test suite, built with clang's sanitizers and fuzzers.
bash "$root/scripts/setup.sh" build run test python package harden

# Leaks are reported at the exit of every test program; the suppressions
# cover only libraries outside the project (see the file).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== harden: build ($build)"
# The library in Debian's multiarch folder, so that the package test builds
# and checks the Debian packages here too.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEVALCALC_SANITIZE=ON -DEVALCALC_FUZZ=ON -DEVALCALC_WITH_BENCH=OFF \
  "-DCMAKE_INSTALL_LIBDIR=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" >/dev/null
cmake --build "$build" -j "$jobs"

status=0
if [ "${HARDEN_TESTS:-1}" != 0 ]; then
  echo "== harden: test suite under ASan+UBSan+LSan"
  log=$build/harden-ctest.log
  (cd "$build" && ctest --output-on-failure -j "$jobs" --output-log "$log") >/dev/null || status=1
  grep -E '^[0-9]+/[0-9]+ Test .*(Failed|Exception|Timeout|Not Run)' "$log" || true
  asan=$(grep -c 'ERROR: AddressSanitizer' "$log" || true)
  ubsan=$(grep -c 'runtime error:' "$log" || true)
  leaks=$(grep -c 'ERROR: LeakSanitizer' "$log" || true)
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -1)
  echo "sanitizers: $summary; AddressSanitizer reports: $asan; UndefinedBehaviorSanitizer reports: $ubsan"
  echo "leak check: LeakSanitizer reports: $leaks (log $log)"
fi

# A private sound server with a null sink, the only output device that
# fuzz_sound sees; stopped when the script ends.
source "$root/tests/support/null_sink.sh"
trap stop_null_sink EXIT

# A worker's runs: its final count, or its last progress line when it
# stopped on a finding before printing one.
worker_runs() {
  local count
  count=$(grep -oP 'stat::number_of_executed_units: \K[0-9]+' "$1" | tail -1)
  [ -n "$count" ] || count=$(grep -oP '^#\K[0-9]+' "$1" | tail -1)
  echo "${count:-0}"
}

# run_workers COUNT BINARY LOGS ARGS...: starts COUNT processes of BINARY
# with ARGS, logging to LOGS/fuzz-<n>.log, and waits for them; the first to
# stop on a finding stops the others. Returns that finding's status, or 0.
run_workers() {
  local count=$1 binary=$2 logs=$3 worker other code found=0
  shift 3
  local pids=() ended=()
  for ((worker = 0; worker < count; worker++)); do
    "$binary" "$@" >"$logs/fuzz-$worker.log" 2>&1 &
    pids+=($!)
    ended+=("")
  done
  while :; do
    local running=0
    for ((worker = 0; worker < count; worker++)); do
      [ -z "${ended[worker]}" ] || continue
      if kill -0 "${pids[worker]}" 2>/dev/null; then
        running=$((running + 1))
        continue
      fi
      code=0
      wait "${pids[worker]}" || code=$?
      ended[worker]=$code
      # The others then end with libFuzzer's status for an interruption
      # (72), which is no finding of theirs.
      if [ "$code" -ne 0 ] && [ "$found" -eq 0 ]; then
        found=$code
        for ((other = 0; other < count; other++)); do
          [ -n "${ended[other]}" ] || kill -INT "${pids[other]}" 2>/dev/null || true
        done
      fi
    done
    [ "$running" -gt 0 ] || break
    sleep 1
  done
  return "$found"
}

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== harden: fuzzing, at most ${fuzz_seconds} s and $fuzz_runs runs per target"
  seeds=$build/fuzz-seeds
  rm -rf "$seeds"
  bash "$root/fuzz/seeds.sh" "$seeds" "$build/bin/Sounds" >/dev/null
  mkdir -p "$build/fuzz-artifacts"
  targets=${FUZZ_TARGETS:-$(cd "$build/bin" && ls fuzz_* | tr '\n' ' ')}
  # fuzz_calculator's workers: UndefinedBehaviorSanitizer alone, since
  # AddressSanitizer doubled the cost of each key through Qt's allocations
  # although it cannot check Qt's own code, and no comparison tracing, since
  # every key it types comes from an alphabet of a dozen that the handlers
  # compare with (a tenth of its time).
  fast_build=$build-ubsan
  if [[ " $targets " == *" fuzz_calculator "* ]]; then
    echo "== harden: build ($fast_build, fuzz_calculator without AddressSanitizer)"
    CC=clang CXX=clang++ cmake -S "$root" -B "$fast_build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEVALCALC_FUZZ=ON -DEVALCALC_ASAN=OFF \
      -DEVALCALC_FUZZ_TRACE_CMP=OFF -DEVALCALC_WITH_BENCH=OFF >/dev/null
    cmake --build "$fast_build" -j "$jobs" --target fuzz_calculator
  fi
  table=$(printf '%-20s %12s %10s %7s %8s %8s  %s' target runs runs/s workers cov ft result)
  for target in $targets; do
    name=${target#fuzz_}
    corpus=$build/fuzz-corpus/$name
    mkdir -p "$corpus"
    logs=$build/fuzz-logs/$name
    rm -rf "$logs"
    mkdir -p "$logs"
    dict=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    if [ "$name" = sound ] && { [ -n "$(null_sink_missing)" ] || ! start_null_sink; }; then
      stop_null_sink
      echo "fuzz $target: skipped, no PulseAudio to give it a null sink"
      table+=$(printf '\n%-20s %12s %10s %7s %8s %8s  %s' "$target" - - - - - "skipped: no sound server")
      continue
    fi
    # The sound target plays through the one sink in one process.
    workers=$fuzz_workers
    [ "$name" = sound ] && workers=1
    # Inputs up to 64 KiB reach the engine's deeper paths, and its long
    # seeds are that long. The calculator's state is a display, an operator
    # and two flags: 512 bytes hold every seed, a paste longer than any
    # number and far more keys than any state needs, while each key costs
    # the window's own handling.
    max_len=65536
    [ "$name" = calculator ] && max_len=512
    # fuzz_calculator's workers come from the faster build (see above), and
    # every input they keep is then run once more with AddressSanitizer.
    binary=$build/bin/$target
    [ "$name" = calculator ] && binary=$fast_build/bin/$target
    # -timeout: one input may take at most 10 s (a hang is a finding).
    args=("${dict[@]}" -max_total_time="$fuzz_seconds" -runs=$(((fuzz_runs + workers - 1) / workers))
      -timeout=10 -max_len="$max_len" -entropic_scale_per_exec_time=1 -print_final_stats=1
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$seeds/$name")
    started=$(date +%s.%N)
    fuzz_status=0
    run_workers "$workers" "$binary" "$logs" "${args[@]}" || fuzz_status=$?
    if [ "$binary" != "$build/bin/$target" ] && [ "$fuzz_status" -eq 0 ]; then
      "$build/bin/$target" -runs=0 -timeout=10 -max_len="$max_len" \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$seeds/$name" \
        >"$logs/replay.log" 2>&1 || fuzz_status=$?
    fi
    elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    # The sound server is fuzz_sound's alone: the reader's target runs
    # without a device.
    stop_null_sink
    runs=0 coverage= features=
    for log in "$logs"/fuzz-*.log; do
      [ -f "$log" ] || continue
      runs=$((runs + $(worker_runs "$log")))
      worker_cov=$(grep -oP 'cov: \K[0-9]+' "$log" | tail -1)
      worker_ft=$(grep -oP ' ft: \K[0-9]+' "$log" | tail -1)
      [ "${worker_cov:-0}" -gt "${coverage:-0}" ] && coverage=$worker_cov
      [ "${worker_ft:-0}" -gt "${features:-0}" ] && features=$worker_ft
    done
    rate=$(awk -v r="$runs" -v t="$elapsed" 'BEGIN { printf(r / t < 10 ? "%.1f" : "%d", r / t) }')
    size=$(find "$corpus" -type f | wc -l)
    if [ "$fuzz_status" -eq 0 ]; then
      result="no finding"
      echo "fuzz $target: $runs executions ($rate/s, $workers processes), coverage $coverage, corpus $size inputs, no finding"
    else
      status=1
      result="FINDING (logs $logs)"
      echo "fuzz $target: FINDING after $runs executions (logs $logs):"
      cat "$logs"/*.log | grep -E 'invariant broken|^input|ERROR:|runtime error:|SUMMARY' | head -8
    fi
    table+=$(printf '\n%-20s %12s %10s %7s %8s %8s  %s' "$target" "$runs" "$rate" "$workers" \
      "${coverage:-?}" "${features:-?}" "$result")
  done
  echo "== harden: fuzz campaign, at most ${fuzz_seconds} s and $fuzz_runs runs per target" \
    "(runs of all workers; cov: edges covered, ft: features, of the best worker)"
  echo "$table"
fi

echo "== harden: the engine library's thread test under ThreadSanitizer"
bash "$root/scripts/tsan.sh" || status=1

if [ "$status" -ne 0 ]; then
  echo "harden: FAILED"
else
  echo "harden: all clean"
fi
exit "$status"
