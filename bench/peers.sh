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
#   ROUNDS=N   rounds per TinyExpr workload (default 7)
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

echo
echo "eval-cli against TinyExpr (tecli), medians of $rounds interleaved rounds"
printf '%-8s %8s %12s %12s %10s\n' workload lines eval-cli tecli ratio
for name in short long nested func nums; do
  ours_file="$work/peers/ours-$name.txt"
  peer_file="$work/peers/te-$name.txt"
  lines=$(wc -l <"$ours_file")
  results=""
  for ((round = 0; round < rounds; ++round)); do
    ours=$(elapsed_us "$ours_file" "$bin/eval-cli" --decimal=.)
    peer=$(elapsed_us "$peer_file" "$work/tecli")
    results+="$ours $peer"$'\n'
  done
  printf '%s' "$results" | awk -v n="$name" -v lines="$lines" '
    function median(values, count,    i, j, swap) {
      for (i = 2; i <= count; ++i)
        for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
          swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
        }
      return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    { ++count; ours[count] = $1; peer[count] = $2; ratio[count] = $1 / $2 }
    END {
      printf "%-8s %8d %9.1f ms %9.1f ms %10.3f\n", n, lines, median(ours, count) / 1000,
        median(peer, count) / 1000, median(ratio, count)
    }'
done
echo "(ratio: median of eval-cli's time over tecli's in each round; the goal is 0.7 or less)"
