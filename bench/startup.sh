#!/usr/bin/env bash
# Start-up of the windows, side by side on one private Xvfb server: the time
# from starting a program to its first mapped window, and its peak resident
# memory, for eval and calculator, eval without its sound library beside
# it, each program's form alone, a minimal Qt Widgets window (a line edit
# and a button: the floor for any Qt program), SpeedCrunch (a peer desktop
# calculator) and xcalc (the floor for any X program). One discarded
# warm-up round, then RUNS rounds (default 11) that start every program once
# each; prints the medians and the ratios to the minimal Qt window and to
# SpeedCrunch. A start that fails (it could not connect to the display, say)
# is retried, not counted.
#   startup.sh [BIN_DIR]   (default: build/bin; RUNS=N to change the rounds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
runs=${RUNS:-11}
settle_ms=${SETTLE_MS:-300}

if [ -z "${DISPLAY:-}" ] || [ -z "${STARTUP_ON_XVFB:-}" ]; then
  export STARTUP_ON_XVFB=1
  exec bash "$root/tests/support/xvfb.sh" bash "$0" "$bin"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# eval in a folder of its own with every library beside it but the sound
# library: it starts without one.
mkdir "$work/silent"
cp "$bin/eval" "$work/silent/eval"
for library in "$bin"/lib*.so*; do
  [ "$(basename "$library")" = libwaveout.so ] || cp -P "$library" "$work/silent/"
done

# The forms alone (form_window) show what the designed windows cost before
# the rest of each program does anything.
names=(minimal-qt eval-form calculator-form eval calculator eval-no-sound)
commands=("$bin/minimal_window" "$bin/form_window" "$bin/form_window" "$bin/eval"
  "$bin/calculator" "$work/silent/eval")
arguments=("" eval calculator "" "" "")
if command -v speedcrunch >/dev/null; then
  names+=(speedcrunch)
  commands+=(speedcrunch)
  arguments+=("")
fi
if command -v xcalc >/dev/null; then
  names+=(xcalc)
  commands+=(xcalc)
  arguments+=("")
fi

measure() {  # COMMAND [ARGUMENT]
  local attempt result
  for attempt in 1 2 3 4 5; do
    if result=$("$bin/start_up_timer" "$settle_ms" "$@" 2>/dev/null); then
      echo "$result"
      return 0
    fi
    sleep 0.2
  done
  echo "startup.sh: $* did not start in 5 attempts" >&2
  return 1
}

for round in $(seq 0 "$runs"); do
  for i in "${!names[@]}"; do
    result=$(measure "${commands[$i]}" ${arguments[$i]:+"${arguments[$i]}"})
    if [ "$round" -gt 0 ]; then
      echo "$result" >>"$work/${names[$i]}.txt"
    fi
  done
done

median() {  # column of a file
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

floor_ms=$(median "$work/minimal-qt.txt" 1)
floor_kb=$(median "$work/minimal-qt.txt" 2)
peer_ms=""
[ -f "$work/speedcrunch.txt" ] && peer_ms=$(median "$work/speedcrunch.txt" 1)
echo "start-up under Xvfb, medians of $runs: time to a mapped window, peak resident memory"
printf '%-14s %9s %9s %11s %9s %12s\n' program ms "x Qt" "x SpeedC." "RSS MB" "- Qt MB"
for name in "${names[@]}"; do
  ms=$(median "$work/$name.txt" 1)
  kb=$(median "$work/$name.txt" 2)
  awk -v n="$name" -v ms="$ms" -v kb="$kb" -v fms="$floor_ms" -v fkb="$floor_kb" -v pms="$peer_ms" \
    'BEGIN { printf "%-14s %9.1f %9.2f %11s %9.1f %+12.1f\n", n, ms, ms / fms,
             pms == "" ? "-" : sprintf("%.2f", ms / pms), kb / 1024, (kb - fkb) / 1024 }'
done
echo "(goals: eval and calculator x Qt <= 1.00, x SpeedC. <= 0.50, - Qt MB <= +1.0)"
