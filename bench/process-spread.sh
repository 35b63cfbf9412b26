#!/bin/bash
# What differs between processes of Benchmark All: a few fast candidates' workloads timed as
# Benchmark All times them (eight repetitions, the best ns per call) in separate short processes,
# one after the other on one core, and the change of each figure from one process to another.
# --compare of two Benchmark files takes the printed 95 % figure as the floor below which a
# change cannot be told (results/CompareRuns.h: BenchmarkProcessSpreadPercent).
#
#   bash bench/process-spread.sh [BUILD_DIR] [CORE] [PROCESSES]
set -euo pipefail
build=${1:-build/release}
core=${2:-6}
processes=${3:-16}
bench="$build/bench/bench_HarnessBench"
filter='Workload/(UpperCase_VAM_SSE2_7_a|UpperCase_RUK_SSE2_2_a|UpperCase_VAM_SSE_4_b|UpperCase_RTL_GEN_a|UpperCase_RUK_IA32_5_c|UpperCase_VAM_SSE2_6_a)/Bench[12]/iterations:1$'
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for i in $(seq 1 "$processes"); do
    taskset -c "$core" "$bench" --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null >"$out/p$i.json"
done
/usr/bin/python3 - "$out" <<'PY'
import glob, itertools, json, sys
figures = {}
for path in glob.glob(sys.argv[1] + "/p*.json"):
    for entry in json.load(open(path))["benchmarks"]:
        figures.setdefault(entry["name"].replace("/iterations:1", ""), []).append(entry["ns_per_call"])
for workload in ("Bench1", "Bench2", ""):
    changes = sorted(abs(a / b - 1) * 100 for name, values in figures.items() if workload in name
                     for a, b in itertools.permutations(values, 2))
    n = len(changes)
    print("%-6s %4d process pairs: change median %.1f %%, 90 %% %.1f %%, 95 %% %.1f %%, largest %.1f %%"
          % (workload or "both", n, changes[n // 2], changes[int(0.9 * n)], changes[int(0.95 * n)], changes[-1]))
PY
