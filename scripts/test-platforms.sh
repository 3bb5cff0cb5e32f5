#!/usr/bin/env bash
# Builds the engine for other platforms and checks each against this
# machine's build: its test programs under its emulator, and its eval-cli's
# answers line for line (tests/cross):
#
#   bash scripts/test-platforms.sh [PLATFORM...]    (no platform: every one)
#
# PLATFORM is one of `bash scripts/build-cross.sh --list`. A platform whose
# packages cannot be installed is skipped, and said so with the reason; one
# that does not build, fails a test or differs on a line fails the run.
# Builds under build-platforms/ (EVALCALC_PLATFORMS_DIR); the engine's test
# programs alone with EVALCALC_CROSS_TESTS=engine; EVALCALC_CROSS_COUNT
# expressions per build and separator in the comparison (100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${EVALCALC_PLATFORMS_DIR:-$root/build-platforms}
mapfile -t known < <(bash "$root/scripts/build-cross.sh" --list)
platforms=("$@")
((${#platforms[@]})) || platforms=("${known[@]}")
for platform in "${platforms[@]}"; do
  [[ " ${known[*]} " == *" $platform "* ]] ||
    { echo "test-platforms: unknown platform '$platform' (known: ${known[*]})" >&2; exit 2; }
done
mkdir -p "$out"
bash "$root/scripts/setup.sh" build test

declare -A outcome=()
built=()
failed=0
for platform in "${platforms[@]}"; do
  dir=$out/$platform log=$out/$platform.log
  if ! bash "$root/scripts/setup.sh" "cross-$platform" >"$log" 2>&1; then
    outcome[$platform]="skipped: its packages (setup.sh cross-$platform) could not be installed, see $log"
    continue
  fi
  started=$SECONDS
  if ! bash "$root/scripts/build-cross.sh" "$platform" "$dir" >>"$log" 2>&1; then
    outcome[$platform]="FAILED: did not build, see $log"
    failed=1
    continue
  fi
  seconds=$((SECONDS - started))
  # Each test program once through the emulator (a process per test, as
  # ctest runs them, would start the emulator hundreds of times).
  started=$SECONDS
  passed=0 failing=0 programs=()
  for program in $(ls "$dir/bin" | sed -n 's/^\([a-z_]*_tests\)\(\.js\|\.exe\)\{0,1\}$/\1/p' | sort -u); do
    programs+=("$program")
    bash "$root/scripts/build-cross.sh" --run "$dir" "$program" --gtest_brief=1 >"$dir/$program.out" 2>&1 || true
    cat "$dir/$program.out" >>"$log"
    passed=$((passed + $(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) test.*/\1/p' "$dir/$program.out" | head -1 | grep . || echo 0)))
    failing=$((failing + $(sed -n 's/^\[  FAILED  \] \([0-9][0-9]*\) test.*/\1/p' "$dir/$program.out" | head -1 | grep . || echo 0)))
    grep -q '^\[  PASSED  \]' "$dir/$program.out" || { failing=$((failing + 1)); echo "$program did not finish" >>"$log"; }
  done
  outcome[$platform]="built in $seconds s; ${programs[*]:-no test program}: $passed passed, $failing failed, in $((SECONDS - started)) s"
  ((failing == 0)) || failed=1
  built+=("$platform=$dir")
done

# This machine's eval-cli, against which the others' answers are held.
if ((${#built[@]})); then
  native=$out/native
  cmake -S "$root" -B "$native" -G Ninja -DEVALCALC_WITH_GUI=OFF -DEVALCALC_WITH_BENCH=OFF \
    -DEVALCALC_WITH_PYTHON=OFF -DEVALCALC_WITH_TESTS=ON \
    "-DEVALCALC_CROSS_DIRS=$(IFS=';'; echo "${built[*]}")" >"$out/native.log"
  cmake --build "$native" --target eval-cli -j "$(nproc)" >>"$out/native.log"
  arguments=(--native "$native/bin/eval-cli" --count "${EVALCALC_CROSS_COUNT:-100000}")
  for entry in "${built[@]}"; do
    arguments+=(--platform "$entry")
  done
  /usr/bin/python3 "$root/tests/cross/differential.py" "${arguments[@]}" || failed=1
fi

echo
for platform in "${platforms[@]}"; do
  echo "$platform: ${outcome[$platform]}"
done
exit $failed
