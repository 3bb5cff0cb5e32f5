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
  started=$SECONDS
  summary=$(ctest --test-dir "$dir" -j "$(nproc)" 2>&1 | tee -a "$log" | grep -E 'tests passed' || true)
  outcome[$platform]="built in $seconds s; test programs in $((SECONDS - started)) s: ${summary:-no result}"
  [[ $summary == "100% tests passed"* ]] || failed=1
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
