#!/usr/bin/env python3
"""The Rank's scale against the bench's: for a set of members, Ranks and bench_HarnessBench
processes alternated on one core; per member and workload the median of the Ranks' medians over
the median of the bench's figures (its best repetition's ns per call, as Benchmark All scores).
A Rank's figure holds as many worker processes as it had blocks; --processes N runs N bench
processes after each Rank, so that the bench's median is taken over times x N processes too.
Members: names, or @FILE with the names comma-separated.

  bench/scale-check.py --core 12 --times 3 --processes 4 --rank-time 60 NAME,NAME,...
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
    parser.add_argument("--processes", type=int, default=1, help="bench processes after each Rank")
    parser.add_argument("--rank-time", type=float, default=60)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("members")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    members = open(args.members[1:]).read().strip() if args.members.startswith("@") else args.members
    names = members.split(",")
    work = tempfile.mkdtemp(prefix="scale-check-")
    bench, bench_median, rank, blocks = {}, {}, {}, []
    for k in range(args.times):
        for _ in range(args.processes):
            out = subprocess.run(["taskset", "-c", str(args.core),
                                  os.path.join(args.build, "bench", "bench_HarnessBench"),
                                  "--benchmark_filter=^Workload/(%s)/Bench[12]/iterations" % "|".join(names),
                                  "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
            for b in json.loads(out)["benchmarks"]:
                name = b["run_name"].replace("/iterations:1", "")[len("Workload/"):]
                bench.setdefault(name, []).append(b["ns_per_call"])
                bench_median.setdefault(name, []).append(b["median_ns_per_call"])
        d = os.path.join(work, "rank%d" % k)
        os.makedirs(d)
        subprocess.run(["taskset", "-c", str(args.core), os.path.join(args.build, "app", "casewright"), "--rank",
                        members, "--rank-time", str(args.rank_time), "--rank-seed", str(k + 1)],
                       cwd=d, check=True, capture_output=True)
        with open(glob.glob(os.path.join(d, "*.json"))[0]) as f:
            rank_file = json.load(f)
        blocks.append(int(rank_file["context"].get("blocks", 0)))
        for b in rank_file["benchmarks"]:
            rank.setdefault(b["name"], []).append(b["median_ns"])
    print("core %d, %d alternations of a %g s Rank (worker processes: %s) and %d bench processes; Rank median"
          " over the bench's median of its best repetitions (as Benchmark All scores) and of its median repetitions"
          % (args.core, args.times, args.rank_time, " ".join(map(str, blocks)), args.processes))
    ratios, ratios_median = [], []
    for name in sorted(bench):
        r = statistics.median(rank[name]) / statistics.median(bench[name])
        rm = statistics.median(rank[name]) / statistics.median(bench_median[name])
        ratios.append(r)
        ratios_median.append(rm)
        print("  %-34s bench best %7.3f (%s) median rep. %7.3f  Rank %7.3f  ratios %.3f %.3f" % (
            name, statistics.median(bench[name]), " ".join("%.2f" % v for v in bench[name]),
            statistics.median(bench_median[name]), statistics.median(rank[name]), r, rm))
    spreads = sorted((max(v) - min(v)) / statistics.median(v) * 100 for v in bench.values())
    rank_spreads = sorted((max(rank[n]) - min(rank[n])) / statistics.median(rank[n]) * 100 for n in bench)
    print("spread over processes, (max - min) / median: the bench's %d figures per entry %.1f %% in the median entry,"
          " at most %.1f %%; the Ranks' %d medians %.1f %%, at most %.1f %%"
          % (args.times * args.processes, statistics.median(spreads), spreads[-1], args.times,
             statistics.median(rank_spreads), rank_spreads[-1]))
    for label, rs in (("best repetition", ratios), ("median repetition", ratios_median)):
        within = sum(1 for r in rs if abs(r - 1) <= 0.03)
        print("against the bench's %s: within 3 %% %d of %d; ratios %.3f to %.3f, median %.3f"
              % (label, within, len(rs), min(rs), max(rs), statistics.median(rs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
