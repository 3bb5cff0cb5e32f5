#!/usr/bin/env bash
# Whole-process comparisons of eval-cli with peer expression parsers on the
# same expressions, standard input from a file and output thrown away.
#
# muparser: a small program around it (bench/muparser_lines.cpp) on
# generated expressions, 100,000 short ones (about 93 characters, names,
# powers, brackets) and 20,000 long ones (about 680 characters); one run
# each, side by side; prints the times and eval-cli's time as a fraction of
# muparser's.
#
# TinyExpr: its line-by-line front end, tecli, built from the peers' folder
# into a temporary folder and thrown away with it, on the peers' five
# workloads (short, long, nested, func, nums), each generated afresh by
# their workloads.py. Absolute times on a shared machine drift by 10-30%
# between runs, so the two programs run interleaved (eval-cli, tecli,
# eval-cli, ...) and the figure is the median of the per-round ratios.
#   peers.sh [BIN_DIR]     (default: build/bin)
#   ROUNDS=N   rounds per TinyExpr workload (default 7; five times as many
#              for the one-line run, start-up alone)
#   CPU=N      every run pinned to processor N
#   BASELINE=DIR  another eval-cli's folder, run in the same rounds
#   PEERS=DIR  the peers' folder (default /work/shared/peers); without it
#              the TinyExpr comparison is skipped with a note
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
rounds=${ROUNDS:-7}
peers=${PEERS:-/work/shared/peers}
for program in eval-cli make_expressions muparser_lines; do
  if [ ! -x "$bin/$program" ]; then
    echo "peers.sh: $bin/$program is missing (muparser_lines needs libmuparser-dev)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds that a command takes, from start to exit, with standard input
# from a file and its output thrown away. Bash's own clock: a date process
# per reading would add its start-up to every figure.
elapsed_us() {
  local input=$1 start end
  shift
  start=${EPOCHREALTIME/./}
  "$@" <"$input" >/dev/null 2>&1 || true
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

echo "eval-cli against muparser (one run each)"
printf '%-8s %12s %12s %10s %14s\n' workload lines eval-cli muparser ratio
for workload in "short 100000 93" "long 20000 680"; do
  read -r name count length <<<"$workload"
  "$bin/make_expressions" "$count" "$length" eval >"$work/eval.txt"
  "$bin/make_expressions" "$count" "$length" muparser >"$work/muparser.txt"
  ours=$(elapsed_us "$work/eval.txt" "$bin/eval-cli" --decimal=.)
  peer=$(elapsed_us "$work/muparser.txt" "$bin/muparser_lines")
  awk -v n="$name" -v c="$count" -v o="$ours" -v p="$peer" \
    'BEGIN { printf "%-8s %12d %10d ms %8d ms %14.3f\n", n, c, o / 1000, p / 1000, o / p }'
done
echo "(ratio: eval-cli's time over muparser's; the goal is 0.1 or less)"

if [ ! -f "$peers/workloads.py" ] || [ ! -f "$peers/tinyexpr/tinyexpr.c" ]; then
  echo "peers.sh: no TinyExpr in $peers; its comparison is skipped" >&2
  exit 0
fi
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$peers/workloads.py" "$work/peers" >/dev/null
# Built from the peers' folder, not kept: it is no part of the project.
(cd "$peers" && gcc -O2 -o "$work/tecli" tinyexpr/tecli.c tinyexpr/tinyexpr.c -lm)

# One line: start-up and exit, more than anything else; its rounds are
# cheap, so there are more of them.
head -n 1 "$work/peers/ours-short.txt" >"$work/peers/ours-one.txt"
head -n 1 "$work/peers/te-short.txt" >"$work/peers/te-one.txt"

# BASELINE=DIR: another build's eval-cli (e.g. an earlier commit's) runs in
# the same rounds, its ratio to tecli and this one's to it printed beside.
baseline=""
if [ -n "${BASELINE:-}" ]; then
  baseline=$(cd "$BASELINE" && pwd)/eval-cli
fi
cpu_note=""
pin=()
if [ -n "${CPU:-}" ]; then
  pin=(taskset -c "$CPU")
  cpu_note=", pinned to processor $CPU"
fi

echo
echo "eval-cli against TinyExpr (tecli), medians of $rounds interleaved rounds$cpu_note (one line: $((rounds * 5)))"
printf '%-8s %8s %12s %12s %22s' workload lines eval-cli tecli "ratio (min-max)"
[ -n "$baseline" ] && printf ' %22s %22s' "baseline (min-max)" "to baseline (min-max)"
echo
for name in short long nested func nums one; do
  ours_file="$work/peers/ours-$name.txt"
  peer_file="$work/peers/te-$name.txt"
  lines=$(wc -l <"$ours_file")
  count=$rounds
  [ "$name" = one ] && count=$((rounds * 5))
  results=""
  for ((round = 0; round < count; ++round)); do
    ours=$(elapsed_us "$ours_file" "${pin[@]}" "$bin/eval-cli" --decimal=.)
    peer=$(elapsed_us "$peer_file" "${pin[@]}" "$work/tecli")
    before=0
    if [ -n "$baseline" ]; then
      before=$(elapsed_us "$ours_file" "${pin[@]}" "$baseline" --decimal=.)
    fi
    results+="$ours $peer $before"$'\n'
  done
  printf '%s' "$results" | awk -v n="$name" -v lines="$lines" '
    function median(values, count,    i, j, swap) {
      for (i = 2; i <= count; ++i)
        for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
          swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
        }
      return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    {
      ++count; ours[count] = $1; peer[count] = $2; ratio[count] = $1 / $2
      if ($3 > 0) { base[count] = $3 / $2; gain[count] = $1 / $3 }
    }
    END {
      printf "%-8s %8d %9.1f ms %9.1f ms", n, lines, median(ours, count) / 1000,
        median(peer, count) / 1000
      m = median(ratio, count)
      printf " %9.3f (%.3f-%.3f)", m, ratio[1], ratio[count]
      if (length(base) > 0) {
        m = median(base, count)
        printf " %9.3f (%.3f-%.3f)", m, base[1], base[count]
        m = median(gain, count)
        printf " %9.3f (%.3f-%.3f)", m, gain[1], gain[count]
      }
      printf "\n"
    }'
done
echo "(ratio: median of eval-cli's time over tecli's in each round, lowest and highest;"
echo " the goal is 0.5 or less on the five workloads and 1.0 or less on one line)"
