// How a candidate's time depends on the regime it is timed in, all in one process: Benchmark
// All's (the workload's own strings, its full pass count, eight repetitions back to back) against
// Rank-like samples (short samples, members interleaved in a new order every round) with and
// without a copy of the sets placed anew and a new stack depth every round. Prints per member and
// workload the median ns per call of each regime and its ratio to Benchmark All's median.
//
//   taskset -c 12 build/release/bench/bench_RankRegimeBench [--rounds N] NAME [NAME ...]
//   taskset -c 12 build/release/bench/bench_RankRegimeBench --trace NAME
//   taskset -c 12 build/release/bench/bench_RankRegimeBench --alternate NAME [OTHER]
//
// --trace prints the first member's repetitions one by one, Benchmark All's and short ones;
// --alternate its samples alone and each after one of OTHER (or of the baseline), at three
// lengths, with where the result's block ended (modulo 4 KiB). Run it a few times (each
// process has its own layout) and on one core.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSetUp.h"
#include "candidates/CandidateTable.h"
#include "harness/HarnessBaseline.h"
#include "harness/StringPlacement.h"
#include "benchmark/RankRounds.h"
#include "results/RankStatistics.h"

namespace {

using namespace casewright;

double NsPerCall(std::int64_t count, Workload w, int passes) {
    return static_cast<double>(count) * 1e9 / static_cast<double>(CounterFrequency) /
           (static_cast<double>(passes) * static_cast<double>(WorkloadStrings(w).size()));
}

double MedianOf(std::vector<double> v) { return Median(std::span<const double>(v)); }

struct Entry {
    std::string Name;
    UpperCaseFunction Function;
};

enum Regime { Placed, StackOnly, StringsOnly, Own, OwnLong, Warm10, Warm60, BackToBack, RegimeCount };
const char* const RegimeNames[] = {"placed+stack", "stack only", "strings only", "own strings",
                                   "own, 10x", "10 unseen", "60 unseen", "back to back"};

}  // namespace

int main(int argc, char** argv) {
    bench::SetUpWorkloads();
    int rounds = 60;
    enum { Regimes, Trace, Alternate } mode = Regimes;
    std::vector<Entry> entries{{"HarnessBaseline", &HarnessBaseline}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--trace") == 0 || std::strcmp(argv[i], "--alternate") == 0) {
            mode = argv[i][2] == 't' ? Trace : Alternate;
            continue;
        }
        bool found = false;
        for (const CandidateRow& row : CandidateTable())
            if (row.Entry && argv[i] == std::string(row.Name)) {
                entries.push_back({row.Name, row.Entry});
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "no candidate %s\n", argv[i]);
            return 2;
        }
    }
    const std::size_t n = entries.size();
    if (n < 2) {
        std::fprintf(stderr, "name at least one candidate\n");
        return 2;
    }
    if (mode == Alternate) {
        // The first member's samples alone, then each after one of the second member (or of the
        // baseline), at three lengths; with where the result's block ended.
        const Workload w = Workload::Bench1;
        // A sample as TimeStrings runs it, also giving where the result's block was at the end
        // of it (modulo 4 KiB).
        const auto sample = [&](UpperCaseFunction f, int p, std::uintptr_t& at) {
            StringVar result;
            const auto strings = WorkloadStrings(w);
            const std::int64_t start = BenchmarkCounter().Ticks();
            for (int pass = 0; pass < p; ++pass)
                for (CountedString s : strings) f(s, result.Address());
            const std::int64_t end = BenchmarkCounter().Ticks();
            f(strings[1], result.Address());
            at = reinterpret_cast<std::uintptr_t>(result.Get()) % 4096;
            return NsPerCall(end - start, w, p);
        };
        const auto show = [&](const char* what, int p, bool alternate, int count) {
            std::printf("%s %d passes:", what, p);
            for (int k = 0; k < count; ++k) {
                std::uintptr_t at = 0, baseAt = 0;
                // The second member named, else the baseline, runs before each sample.
                if (alternate) sample(n > 2 ? entries[2].Function : &HarnessBaseline, p, baseAt);
                const double ns = sample(entries[1].Function, p, at);
                std::printf(" %.2f@%lx", ns, static_cast<unsigned long>(at));
                if (alternate) std::printf("/%lx", static_cast<unsigned long>(baseAt));
            }
            std::printf("\n");
        };
        TimeWorkload(entries[1].Function, w, Bench1Passes, 2);
        show("alone", 2500, false, 30);
        show("after baseline", 2500, true, 30);
        show("alone", 2500, false, 30);
        show("after baseline", 25000, true, 12);
        show("after baseline", Bench1Passes, true, 6);
        show("alone", Bench1Passes, false, 6);
        show("alone", 2500, false, 30);
        return 0;
    }
    if (mode == Trace) {
        // A trace: the first member's samples one by one, Benchmark All's repetitions and short ones.
        for (Workload w : AllWorkloads) {
            const WorkloadShape shape = ShapeOf(w);
            for (int k = 0; k < 3; ++k) {
                std::printf("%s full:", shape.Caption);
                for (std::int64_t c : TimeWorkload(entries[1].Function, w, shape.Passes, BenchRepeats))
                    std::printf(" %.3f", NsPerCall(c, w, shape.Passes));
                std::printf("\n%s short:", shape.Caption);
                const int p = w == Workload::Bench1 ? RankBench1Passes : RankBench2Passes;
                for (std::int64_t c : TimeStrings(entries[1].Function, WorkloadStrings(w), p, 40))
                    std::printf(" %.3f", NsPerCall(c, w, p));
                std::printf("\n");
            }
        }
        return 0;
    }
    // [regime][entry][workload] samples
    std::vector<std::vector<PerWorkload<std::vector<double>>>> ns(RegimeCount, std::vector<PerWorkload<std::vector<double>>>(n));
    std::vector<PerWorkload<std::vector<double>>> all(n);
    const PerWorkload<int> passes{{RankBench1Passes, RankBench2Passes}};
    std::mt19937_64 engine(12345);
    const auto draw = [&] { return static_cast<std::size_t>(UniformIndex(engine, PlacementSpan / PlacementStep)) * PlacementStep; };
    // The regimes take turns round by round, so that the machine's state weighs on all alike.
    for (int round = 0; round <= rounds; ++round) {
        for (int regime = 0; regime < RegimeCount; ++regime) {
            PerWorkload<std::optional<PlacedStrings>> placed;
            PerWorkload<std::size_t> depth{{0, 0}};
            for (Workload w : AllWorkloads) {
                if (regime == Placed || regime == StringsOnly) placed[w].emplace(WorkloadStrings(w), draw());
                if (regime == Placed || regime == StackOnly) depth[w] = draw();
            }
            const auto order = RoundOrder(777, static_cast<std::uint64_t>(round * RegimeCount + regime), n - 1);
            for (std::size_t e : order) {
                const std::size_t entry = e == n - 1 ? 0 : e + 1;
                for (Workload w : AllWorkloads) {
                    const auto strings = placed[w] ? placed[w]->Strings() : WorkloadStrings(w);
                    const int p = regime == OwnLong ? passes[w] * 10 : passes[w];
                    if (regime == BackToBack) continue;
                    // Unseen samples of the member first, as Benchmark All's repetitions follow each other.
                    if (regime == Warm10 || regime == Warm60)
                        TimeStrings(entries[entry].Function, strings, p, regime == Warm10 ? 10 : 60);
                    const auto counts = TimeStringsAtDepth(depth[w], entry, entries[entry].Function, strings, p, 1);
                    if (round > 0) ns[regime][entry][w].push_back(NsPerCall(counts.front(), w, p));
                }
            }
        }
        // Back to back: every member's samples of this round one after the other (a round's
        // worth of them each), as Benchmark All times its repetitions.
        for (std::size_t entry = 0; entry < n; ++entry)
            for (Workload w : AllWorkloads) {
                const auto counts = TimeStrings(entries[entry].Function, WorkloadStrings(w), passes[w], 4);
                if (round > 0)
                    for (std::int64_t c : counts) ns[BackToBack][entry][w].push_back(NsPerCall(c, w, passes[w]));
            }
        // Benchmark All's regime: its full repetitions, every tenth round.
        if (round % 10 == 5)
            for (std::size_t entry = 0; entry < n; ++entry)
                for (Workload w : AllWorkloads) {
                    const WorkloadShape shape = ShapeOf(w);
                    for (std::int64_t c : TimeWorkload(entries[entry].Function, w, shape.Passes, BenchRepeats))
                        all[entry][w].push_back(NsPerCall(c, w, shape.Passes));
                }
    }
    for (Workload w : AllWorkloads) {
        std::printf("%s: median ns per call (ratio to Benchmark All's median)\n", ShapeOf(w).Caption);
        std::printf("%-28s %16s", "member", "All min/med");
        for (int r = 0; r < RegimeCount; ++r) std::printf(" %15s", RegimeNames[r]);
        std::printf("\n");
        for (std::size_t entry = 0; entry < n; ++entry) {
            const double base = MedianOf(all[entry][w]);
            std::printf("%-28s %7.3f/%7.3f", entries[entry].Name.c_str(),
                        *std::min_element(all[entry][w].begin(), all[entry][w].end()), base);
            for (int r = 0; r < RegimeCount; ++r) {
                const double m = MedianOf(ns[r][entry][w]);
                std::printf("  %6.3f (%5.3f)", m, m / base);
            }
            std::printf("\n");
        }
    }
    return 0;
}
