#!/usr/bin/env bash
# The C interface's batch against its loop of single calls (bench/c_batch.c)
# on the peers' short and func workloads (100,000 lines each), in
# interleaved rounds on one processor: each round runs the loop, the batch
# of evalcalc_evaluate_many and the batch of evalcalc_evaluate_columns with
# codes and values alone, and the figures are the medians of the per-round
# ratios to the loop, with their lowest and highest.
#   c_batch.sh [BUILD_DIR]   (default build/; its bin/ holds libevalcalc.so)
#   BASELINE=DIR  another build's library, timed in the same rounds (its
#                 loop and batch), e.g. an earlier commit's
#   ROUNDS=N      rounds (default 9); CPU=N the processor (default 0)
#   PEERS=DIR     the peers' folder with workloads.py (default /work/shared/peers)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${ROUNDS:-9}
cpu=${CPU:-0}
peers=${PEERS:-/work/shared/peers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program against one build's library, run from its own folder.
compile() {
    local tree=$1 source_root=$2 out=$3
    cc -std=c11 -O2 -Wall -Wextra -Wpedantic -I "$source_root/include" -o "$out" \
        "$root/bench/c_batch.c" -L "$tree/bin" -levalcalc -lm -Wl,-rpath,"$tree/bin"
}
compile "$build" "$root" "$work/after"
ways=("after loop" "after many" "after columns")
if [ -n "${BASELINE:-}" ]; then
    baseline=$(cd "$BASELINE" && pwd)
    # The baseline's own header: its library may lack the newer functions.
    baseline_root=$(cd "$baseline" && sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' CMakeCache.txt)
    compile "$baseline" "$baseline_root" "$work/before"
    ways+=("before loop" "before many")
fi

if [ -f "$peers/workloads.py" ]; then
    /usr/bin/python3 "$peers/workloads.py" "$work/peers" >/dev/null
    workloads=(short func)
else
    echo "c_batch.sh: no workloads.py in $peers" >&2
    exit 1
fi

for name in "${workloads[@]}"; do
    file="$work/peers/ours-$name.txt"
    results="$work/$name.times"
    : >"$results"
    for ((round = 0; round < rounds; ++round)); do
        line=""
        for way in "${ways[@]}"; do
            read -r side mode <<<"$way"
            read -r ns codes sum < <(taskset -c "$cpu" "$work/$side" "$file" "$mode")
            line+="$ns "
            # Every way must answer alike.
            echo "$side $mode $codes $sum" >>"$work/$name.answers"
        done
        echo "$line" >>"$results"
    done
    if [ "$(cut -d' ' -f3- "$work/$name.answers" | sort -u | wc -l)" -ne 1 ]; then
        echo "c_batch.sh: the ways answer differently on $name:" >&2
        sort -u "$work/$name.answers" >&2
        exit 1
    fi
    echo "$name ($(wc -l <"$file") lines), medians of $rounds interleaved rounds on processor $cpu"
    awk -v ways="$(IFS=,; echo "${ways[*]}")" '
        function sorted(values, count,    i, j, swap) {
            for (i = 2; i <= count; ++i)
                for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
                    swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
                }
        }
        function median(values, count) {
            return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
        }
        { ++rows; for (i = 1; i <= NF; ++i) time[i, rows] = $i }
        END {
            n = split(ways, name, ",")
            printf "  %-16s %10s %22s\n", "way", "ns/row", "to its loop (min-max)"
            for (i = 1; i <= n; ++i) {
                loop = name[i] ~ /^before/ ? 4 : 1
                for (r = 1; r <= rows; ++r) { t[r] = time[i, r]; q[r] = time[i, r] / time[loop, r] }
                sorted(t, rows); sorted(q, rows)
                printf "  %-16s %10.1f %10.3f (%.3f-%.3f)\n", name[i], median(t, rows) / LINES,
                    median(q, rows), q[1], q[rows]
            }
            if (n > 3) {
                for (r = 1; r <= rows; ++r) q[r] = time[1, r] / time[4, r]
                sorted(q, rows)
                printf "  after loop / before loop %.3f (%.3f-%.3f)\n", median(q, rows), q[1], q[rows]
            }
        }' LINES="$(wc -l <"$file")" "$results"
done
echo "(goal: the columns batch at most 0.9 of the loop)"
