#!/usr/bin/env bash
# Whole-process comparison of eval-cli with a small program around muparser
# (a peer expression parser) on the same generated expressions: 100,000
# short ones (about 93 characters, names, powers, brackets) and 20,000 long
# ones (about 680 characters). One run each, side by side; prints the times
# and eval-cli's time as a fraction of muparser's.
#   peers.sh [BIN_DIR]     (default: build/bin)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
for program in eval-cli make_expressions muparser_lines; do
  if [ ! -x "$bin/$program" ]; then
    echo "peers.sh: $bin/$program is missing (muparser_lines needs libmuparser-dev)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Milliseconds that a command takes, from start to exit, with standard input
# from a file and its output thrown away.
elapsed_ms() {
  local input=$1 start end
  shift
  start=$(date +%s%N)
  "$@" <"$input" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

printf '%-8s %12s %12s %10s %14s\n' workload lines eval-cli muparser ratio
for workload in "short 100000 93" "long 20000 680"; do
  read -r name count length <<<"$workload"
  "$bin/make_expressions" "$count" "$length" eval >"$work/eval.txt"
  "$bin/make_expressions" "$count" "$length" muparser >"$work/muparser.txt"
  ours=$(elapsed_ms "$work/eval.txt" "$bin/eval-cli" --decimal=.)
  peer=$(elapsed_ms "$work/muparser.txt" "$bin/muparser_lines")
  awk -v n="$name" -v c="$count" -v o="$ours" -v p="$peer" \
    'BEGIN { printf "%-8s %12d %10d ms %8d ms %14.3f\n", n, c, o, p, o / p }'
done
echo "(ratio: eval-cli's time over muparser's; the goal is 0.1 or less)"
