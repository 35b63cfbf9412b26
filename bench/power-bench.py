#!/usr/bin/env python3
"""The Rank's power: can it see a known cost? Builds a variant of the program in which one copy
carries N extra taken branches at its entry (CMake option CASEWRIGHT_INJECT_COST=COPY:N, off in
every normal build), measures that cost with bench_HarnessBench side by side with the unchanged
build (processes of the two builds alternated on one core), runs `--rank copies:COPY` Ranks of
both builds and a `--compare` of each pair, and prints the detection rates.

  bench/power-bench.py --copy UpperCase_VAM_SSE2_7_c --sibling UpperCase_VAM_SSE2_7_d \\
      --branches 1 --ranks 10 --rank-time 60 --cores 12,13,14

The build compared with (the "unchanged" one) is the reference COPY:N:nops: the same bytes at the
copy's entry as no-operations, so that the variant's other copies, and the copy's own code after
its entry, lie at the same addresses in both (a normal build has them 16 bytes per branch earlier,
which by itself moves fast copies by several per cent). --null runs the reference against itself.
--kind quarter takes each branch on every fourth call only (a counter byte per copy; its
reference counts and tests alike and never branches); --kind shortM has no branch, each unit's
16 bytes of no-operations in instructions of at most M bytes against the plain no-operations.
The builds go to build/inject-COPY-N[-KIND]-nops and build/inject-COPY-N[-KIND]. Figures per
workload: the bench's cost (the copy's ratio to its sibling in the variant over that in the
unchanged build, median over process pairs with the 10th-90th percentile), how many Ranks of the
variant place the copy slower than its sibling and how many resolve it (a higher tie group),
how often the Rank's 95 % interval of the copy's ratio to its sibling (over the Rank's blocks)
covers the bench's ratio, and how many `--compare` pairs flag the copy and how many flag another
member.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import queue
import random
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORKLOADS = ("Bench1", "Bench2")


def build(copy, branches, kind, nops, jobs):
    suffix = ("" if kind == "branch" else ":" + kind) + (":nops" if nops else "")
    directory = os.path.join(ROOT, "build", "inject-%s-%d%s" % (copy, branches, suffix.replace(":", "-")))
    subprocess.run(["taskset", "-c", "0-11", "cmake", "-S", ROOT, "-B", directory, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DCASEWRIGHT_INJECT_COST=%s:%d%s" % (copy, branches, suffix)],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["taskset", "-c", "0-11", "cmake", "--build", directory, "-j", str(jobs),
                    "--target", "casewright", "bench_HarnessBench"], check=True, stdout=subprocess.DEVNULL)
    return directory


def bench_once(directory, core, stem):
    program = os.path.join(directory, "bench", "bench_HarnessBench")
    out = subprocess.run(["taskset", "-c", str(core), program,
                          "--benchmark_filter=^Workload/%s_[abcd]/Bench[12]/iterations" % stem,
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["run_name"].replace("/iterations:1", "")[len("Workload/"):]
        figures[name] = b["ns_per_call"]
    return figures


def percentile(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    lo, hi = int(k), min(int(k) + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def bench_side_by_side(base, variant, core, stem, copy, sibling, pairs):
    """Processes of the two builds alternated on one core; per workload the ratios per process."""
    ratios = {"base": {w: [] for w in WORKLOADS}, "variant": {w: [] for w in WORKLOADS}}
    times = {"base": {}, "variant": {}}
    for i in range(pairs):
        order = [("base", base), ("variant", variant)] if i % 2 == 0 else [("variant", variant), ("base", base)]
        for label, directory in order:
            f = bench_once(directory, core, stem)
            for w in WORKLOADS:
                ratios[label][w].append(f["%s/%s" % (copy, w)] / f["%s/%s" % (sibling, w)])
            for name, value in f.items():
                times[label].setdefault(name, []).append(value)
    return ratios, times


def rank_once(directory, core, seed, budget, copy, workdir):
    os.makedirs(workdir, exist_ok=True)
    for old in glob.glob(os.path.join(workdir, "*.json")):
        os.remove(old)
    program = os.path.join(directory, "app", "casewright")
    out = subprocess.run(["taskset", "-c", str(core), program, "--rank", "copies:" + copy,
                          "--rank-time", str(budget), "--rank-seed", str(seed)],
                         cwd=workdir, capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    files = glob.glob(os.path.join(workdir, "*.json"))
    if out.returncode != 0 or len(files) != 1:
        raise RuntimeError("Rank failed in %s: %s" % (workdir, out.stderr[-2000:]))
    return out.stdout, files[0]


def table_of_json(json_file):
    """Per workload, per candidate: place, median and group, as the Rank's JSON file holds them."""
    with open(json_file) as f:
        d = json.load(f)
    tables = {}
    for b in d["benchmarks"]:
        name, w = b["name"].split("/")
        if "rank_place" in b:
            tables.setdefault(w, {})[name] = {"place": b["rank_place"], "median": b["median_ns"],
                                              "group": b.get("rank_group", 0)}
    return tables


def rounds_of(json_file):
    with open(json_file) as f:
        d = json.load(f)
    rounds = {b["name"]: b["repetition_times_ns"] for b in d["benchmarks"] if "repetition_times_ns" in b}
    return rounds, int(d["context"].get("blocks", 32)), d["context"]


def block_split(n, blocks):
    # Consecutive rounds in `blocks` nearly equal runs.
    edges = [round(i * n / blocks) for i in range(blocks + 1)]
    return [(edges[i], edges[i + 1]) for i in range(blocks) if edges[i + 1] > edges[i]]


def ratio_interval(rounds, blocks, copy, sibling, w, seed):
    """Median over blocks of the copy's per-round ratio to its sibling, with a 95 % bootstrap
    interval over the blocks."""
    a = rounds["%s/%s" % (copy, w)]
    b = rounds["%s/%s" % (sibling, w)]
    per_block = [statistics.median(x / y for x, y in zip(a[s:e], b[s:e])) for s, e in block_split(len(a), blocks)]
    rng = random.Random(seed)
    resampled = sorted(statistics.median(rng.choice(per_block) for _ in per_block) for _ in range(2000))
    return statistics.median(per_block), resampled[int(0.025 * 2000)], resampled[int(0.975 * 2000) - 1]


def compare_flags(base_program, old, new):
    out = subprocess.run([os.path.join(base_program, "app", "casewright"), "--compare", old, new],
                         capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    flagged = set()
    for line in out.splitlines():
        words = line.split()
        if words and words[0].startswith("UpperCase_") and words[-1] == "yes":
            flagged.add(words[0])
    return flagged


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--copy", required=True)
    parser.add_argument("--sibling", required=True, help="the copy of the same algorithm it is set against")
    parser.add_argument("--branches", type=int, default=1, help="units of cost added (16 bytes each)")
    parser.add_argument("--kind", default="branch",
                        help="branch: taken branches; quarter: each taken on every fourth call only (its reference:"
                             " never); shortM: no branch, the units' no-operations in instructions of at most M bytes")
    parser.add_argument("--null", action="store_true", help="the reference build against itself")
    parser.add_argument("--ranks", type=int, default=10, help="0: the bench's figures only")
    parser.add_argument("--rank-time", type=float, default=60)
    parser.add_argument("--bench-pairs", type=int, default=10)
    parser.add_argument("--cores", default="12,13,14")
    parser.add_argument("--jobs", type=int, default=3, help="build parallelism (on cores 0-11)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--workdir", default=None)
    args = parser.parse_args()
    cores = [int(c) for c in args.cores.split(",")]
    stem = args.copy[:-2]
    # The reference has the same bytes at the copy's entry as no-operations: everything after it
    # lies where it lies in the variant (16 bytes on per branch), so the taken branches are the
    # only difference. --null runs the reference against itself.
    base = build(args.copy, args.branches, args.kind, True, args.jobs)
    variant = base if args.null else build(args.copy, args.branches, args.kind, False, args.jobs)
    workdir = args.workdir or tempfile.mkdtemp(prefix="power-bench-")
    print("copy %s against %s, %d units of cost %s; variant %s; files in %s"
          % (args.copy, args.sibling, args.branches, args.kind, variant, workdir), flush=True)

    # Every job takes a free core: the bench first, the Ranks (each pair's two one after the
    # other, in alternating order) on the cores as they come free.
    free = queue.Queue()
    for c in cores:
        free.put(c)

    def on_a_core(job):
        core = free.get()
        try:
            return job(core), core
        finally:
            free.put(core)

    def rank_pair(i, core):
        seed = args.seed * 1000 + i
        order = (("base", base), ("variant", variant)) if i % 2 == 0 else (("variant", variant), ("base", base))
        done = {label: rank_once(d, core, seed, args.rank_time, args.copy, os.path.join(workdir, "%s%02d" % (label, i)))
                for label, d in order}
        return {"base": done["base"], "variant": done["variant"]}

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cores)) as pool:
        bench_job = pool.submit(on_a_core, lambda core: bench_side_by_side(base, variant, core, stem, args.copy,
                                                                           args.sibling, args.bench_pairs))
        rank_jobs = [pool.submit(on_a_core, lambda core, i=i: rank_pair(i, core)) for i in range(args.ranks)]
        (ratios, times), bench_core = bench_job.result()
        runs = [job.result()[0] for job in rank_jobs]
    rank_cores = cores

    for w in WORKLOADS:
        base_ratio = statistics.median(ratios["base"][w])
        variant_ratio = statistics.median(ratios["variant"][w])
        costs = [v / b - 1 for v, b in zip(ratios["variant"][w], ratios["base"][w])]
        print("\n%s: bench (%d process pairs on core %d): ratio %s / %s %.4f unchanged, %.4f variant;"
              " cost %+.2f %% (pairs' 10th-90th percentile %+.2f to %+.2f %%)"
              % (w, args.bench_pairs, bench_core, args.copy, args.sibling, base_ratio, variant_ratio,
                 (variant_ratio / base_ratio - 1) * 100, percentile(costs, 0.1) * 100, percentile(costs, 0.9) * 100))
        placed = resolved = covered = flagged_copy = flagged_other = 0
        rank_costs = []
        for i, run in enumerate(runs):
            table = table_of_json(run["variant"][1])[w]
            c, s = table[args.copy], table[args.sibling]
            placed += c["place"] > s["place"]
            resolved += c["place"] > s["place"] and c["group"] > s["group"]
            rounds, blocks, _ = rounds_of(run["variant"][1])
            median, low, high = ratio_interval(rounds, blocks, args.copy, args.sibling, w, i)
            covered += low <= variant_ratio <= high
            base_rounds, base_blocks, _ = rounds_of(run["base"][1])
            base_median = ratio_interval(base_rounds, base_blocks, args.copy, args.sibling, w, i)[0]
            rank_costs.append((median / base_median - 1) * 100)
            flags = {f for f in compare_flags(base, run["base"][1], run["variant"][1]) if f.endswith("/" + w)}
            flagged_copy += ("%s/%s" % (args.copy, w)) in flags
            flagged_other += any(not f.startswith(args.copy + "/") for f in flags)
        n = len(runs)
        if n == 0:
            continue
        print("%s: Ranks (%g s, cores %s): copy placed slower than its sibling %d of %d, resolved slower %d of %d;"
              " ratio interval covers the bench's %.4f in %d of %d; Rank's cost per pair %s"
              % (w, args.rank_time, ",".join(map(str, rank_cores)), placed, n, resolved, n, variant_ratio,
                 covered, n, " ".join("%+.1f" % c for c in rank_costs)))
        print("%s: --compare unchanged vs variant: copy flagged in %d of %d pairs, another member flagged in %d of %d"
              % (w, flagged_copy, n, flagged_other, n))
    # The scale: each member's Rank median (unchanged build) against the bench's median.
    if not runs:
        return 0
    print("\nscale (unchanged build): Rank median / bench median per member")
    for w in WORKLOADS:
        for name in sorted(n for n in times["base"] if n.endswith("/" + w)):
            bench_median = statistics.median(times["base"][name])
            rank_medians = [table_of_json(run["base"][1])[w][name.split("/")[0]]["median"] for run in runs]
            print("  %-32s bench %.3f  Rank %.3f  ratio %.3f" % (name, bench_median, statistics.median(rank_medians),
                                                              statistics.median(rank_medians) / bench_median))
    return 0


if __name__ == "__main__":
    sys.exit(main())
