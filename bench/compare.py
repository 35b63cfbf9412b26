#!/usr/bin/env python3
"""Runs Google Benchmark programs side by side on one core, interleaved and repeated, and prints
per benchmark the minimum and the median of each program and the ratio of the minimums.

  bench/compare.py --cpu 3 --rounds 7 --filter 'SetLengthOnly' OLD_PROGRAM NEW_PROGRAM
  bench/compare.py --cpu 3 --extra '--benchmark_min_time=0.3' build/release/bench/bench_AllocatorBench

The figure compared is the counter ns_per_call when a benchmark reports it, else its time.
Benchmarks whose names end in '/mimalloc' (or any other suffix given with --variant) can be
compared with the plain ones within one program: --variant mimalloc.
"""
import argparse
import json
import statistics
import subprocess
import sys


def run_once(program, cpu, filter_, extra):
    command = ["taskset", "-c", str(cpu), program, "--benchmark_filter=" + filter_,
               "--benchmark_format=json"] + extra
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"].replace("/iterations:1", "")
        value = b.get("ns_per_call", b.get("cpu_time"))
        figures.setdefault(name, []).append(value)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpu", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--filter", default=".")
    parser.add_argument("--variant", help="compare NAME/VARIANT with NAME within each program")
    parser.add_argument("--extra", default="", help="further flags for every program, one string")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    extra = args.extra.split()
    results = [dict() for _ in args.programs]
    for _ in range(args.rounds):
        for i, program in enumerate(args.programs):
            for name, values in run_once(program, args.cpu, args.filter, extra).items():
                results[i].setdefault(name, []).extend(values)
    columns = []
    for i, program in enumerate(args.programs):
        plain = {n: v for n, v in results[i].items() if not (args.variant and n.endswith("/" + args.variant))}
        columns.append((program, plain))
        if args.variant:
            columns.append((program + " /" + args.variant,
                            {n[: -len(args.variant) - 1]: v for n, v in results[i].items()
                             if n.endswith("/" + args.variant)}))
    names = sorted(set().union(*(c[1].keys() for c in columns)))
    print("rounds %d, cpu %d; per column: min / median" % (args.rounds, args.cpu))
    for k, (label, _) in enumerate(columns):
        print("  [%d] %s" % (k, label))
    header = "%-48s" % "benchmark" + "".join("%20s" % ("[%d]" % k) for k in range(len(columns)))
    header += "".join("%12s" % ("[%d]/[0]" % k) for k in range(1, len(columns)))
    print(header)
    for name in names:
        row = "%-48s" % name
        mins = []
        for _, figures in columns:
            v = figures.get(name)
            if v:
                mins.append(min(v))
                row += "%20s" % ("%.2f / %.2f" % (min(v), statistics.median(v)))
            else:
                mins.append(None)
                row += "%20s" % "-"
        for m in mins[1:]:
            row += "%12s" % ("%.3f" % (m / mins[0]) if m and mins[0] else "-")
        print(row)


if __name__ == "__main__":
    sys.exit(main())
