#!/usr/bin/env python3
"""The Rank's scale against the bench's: for a set of members, Ranks and bench_HarnessBench
processes alternated on one core; per member and workload the median of the Ranks' medians over
the median of the bench's figures (its best repetition's ns per call, as Benchmark All scores).

  bench/scale-check.py --core 12 --times 3 --rank-time 60 NAME,NAME,...
"""
import argparse
import glob
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=12)
    parser.add_argument("--times", type=int, default=3)
    parser.add_argument("--rank-time", type=float, default=60)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("members")
    args = parser.parse_args()
    names = args.members.split(",")
    work = tempfile.mkdtemp(prefix="scale-check-")
    bench, bench_median, rank = {}, {}, {}
    for k in range(args.times):
        out = subprocess.run(["taskset", "-c", str(args.core), os.path.join(args.build, "bench", "bench_HarnessBench"),
                              "--benchmark_filter=^Workload/(%s)/Bench[12]/iterations" % "|".join(names),
                              "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
        for b in json.loads(out)["benchmarks"]:
            name = b["run_name"].replace("/iterations:1", "")[len("Workload/"):]
            bench.setdefault(name, []).append(b["ns_per_call"])
            bench_median.setdefault(name, []).append(b["median_ns_per_call"])
        d = os.path.join(work, "rank%d" % k)
        os.makedirs(d)
        subprocess.run(["taskset", "-c", str(args.core), os.path.join(args.build, "app", "casewright"), "--rank",
                        args.members, "--rank-time", str(args.rank_time), "--rank-seed", str(k + 1)],
                       cwd=d, check=True, capture_output=True)
        with open(glob.glob(os.path.join(d, "*.json"))[0]) as f:
            for b in json.load(f)["benchmarks"]:
                rank.setdefault(b["name"], []).append(b["median_ns"])
    print("core %d, %d alternations, Ranks of %g s; Rank median over the bench's median of its best repetitions"
          " (as Benchmark All scores) and of its median repetitions" % (args.core, args.times, args.rank_time))
    ratios, ratios_median = [], []
    for name in sorted(bench):
        r = statistics.median(rank[name]) / statistics.median(bench[name])
        rm = statistics.median(rank[name]) / statistics.median(bench_median[name])
        ratios.append(r)
        ratios_median.append(rm)
        print("  %-34s bench best %7.3f (%s) median rep. %7.3f  Rank %7.3f  ratios %.3f %.3f" % (
            name, statistics.median(bench[name]), " ".join("%.2f" % v for v in bench[name]),
            statistics.median(bench_median[name]), statistics.median(rank[name]), r, rm))
    for label, rs in (("best repetition", ratios), ("median repetition", ratios_median)):
        within = sum(1 for r in rs if abs(r - 1) <= 0.03)
        print("against the bench's %s: within 3 %% %d of %d; ratios %.3f to %.3f, median %.3f"
              % (label, within, len(rs), min(rs), max(rs), statistics.median(rs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
