#!/usr/bin/env bash
# run.sh NATIVE WASM - the interpreter's in-process time, native against
# WebAssembly under node, on the workloads primes, loops and gosub.
#
# NATIVE is build/default/bench/web/inprocess_bench, WASM the same program
# built by web/build.sh (build/web-wasm/bench.cjs). Each prints the time of
# run_program alone (no process start-up, no module instantiation). The runs
# go round robin (native, wasm, native, ...) so that a change of the
# machine's speed hits both alike; the table gives medians and the ratio.
# Environment: RUNS=5, WORKLOADS="primes loops gosub", PIN=CPU (taskset -c).
set -euo pipefail
native=$1
wasm=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RUNS=${RUNS:-5}
WORKLOADS=${WORKLOADS:-"primes loops gosub"}
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %12s %12s %8s\n' workload "native ms" "wasm ms" "wasm/native"
for w in $WORKLOADS; do
    program=$here/../workloads/$w.bas
    n_times=() w_times=()
    for ((i = 0; i < RUNS; i++)); do
        read -r t n_out < <("${pin[@]}" "$native" "$program")
        n_times+=("$t")
        read -r t w_out < <("${pin[@]}" node "$wasm" "$program")
        w_times+=("$t")
        if [ "$n_out" != "$w_out" ]; then
            echo "run.sh: $w: native wrote $n_out bytes, wasm $w_out" >&2
            exit 1
        fi
    done
    n=$(printf '%s\n' "${n_times[@]}" | median)
    m=$(printf '%s\n' "${w_times[@]}" | median)
    printf '%-8s %12.1f %12.1f %8.2f\n' "$w" "$n" "$m" "$(awk -v a="$m" -v b="$n" 'BEGIN { print a / b }')"
done
