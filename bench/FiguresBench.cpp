// The per-call figures of the fastest candidates, the reference and the harness baseline, as
// one Benchmark computes them (best, median and err% of the eight repetitions, net of the
// baseline), and how much the net figure moves from one Benchmark of a candidate to the next.
// A short scan picks the five fastest candidates first; every repetition here is one Benchmark.
//
//   taskset -c 2 bench_FiguresBench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Per candidate the aggregates show min, median and range (max - min) of every counter over
// the repetitions; range_pct is the range in % of the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSetUp.h"
#include "harness/BenchmarkStrings.h"
#include "harness/HarnessBaseline.h"
#include "benchmark/Baseline.h"
#include "results/RunFigures.h"
#include "harness/Workloads.h"
#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "sysinfo/VelotrixCPUID.h"

namespace {

using namespace casewright;

using bench::SetUpWorkloads;

// Best of three short runs of the workload's strings, timed by the harness itself, in ns per
// call; a faulting candidate gives a huge time.
double ScanNs(UpperCaseFunction candidate, Workload workload, int passes) {
    std::vector<std::int64_t> counts;
    try {
        counts = TimeWorkload(candidate, workload, passes, 3);
    } catch (const std::exception&) {
        return 1e30;
    }
    const double calls = static_cast<double>(ShapeOf(workload).StringCount) * passes;
    return static_cast<double>(BestCount(counts)) * 1e9 / static_cast<double>(CounterFrequency) / calls;
}

// The rows of the five candidates (besides the reference) fastest over both sets.
std::vector<int> FastestRows(int wanted) {
    std::vector<std::pair<double, int>> times;
    for (int row = 1; row < CandidateCount; ++row) {
        const UpperCaseFunction entry = CandidateTable()[static_cast<std::size_t>(row)].Entry;
        const double ns = ScanNs(entry, Workload::Bench1, 2000) + ScanNs(entry, Workload::Bench2, 100);
        times.emplace_back(ns, row);
    }
    std::sort(times.begin(), times.end());
    std::vector<int> rows;
    for (int i = 0; i < wanted && i < static_cast<int>(times.size()); ++i) rows.push_back(times[i].second);
    return rows;
}

void SetCounters(benchmark::State& state, const CandidateFigures& f, const BaselineResults& baseline) {
    for (Workload w : AllWorkloads) {
        const std::string n = std::to_string(WorkloadIndex(w) + 1);
        state.counters["best" + n + "_ns"] = f[w].BestNs;
        state.counters["median" + n + "_ns"] = f[w].MedianNs;
        state.counters["err" + n + "_pct"] = f[w].ErrPercent;
        if (const std::optional<double> net = NetNs(f[w], baseline[w])) {
            state.counters["net" + n + "_ns"] = *net;
        }
    }
}

// One Benchmark of the candidate: both workloads, then its figures net of the session's
// baseline, as the window shows them.
// The baseline's figures of the bench's session, measured before any candidate as a
// Benchmark All would.
BaselineCache& SessionBaseline() {
    static BaselineCache cache;
    return cache;
}

void CandidateFiguresBench(benchmark::State& state, UpperCaseFunction candidate) {
    CandidateFigures figures;
    for (auto _ : state) {
        try {
            figures[Workload::Bench1] =
                FiguresOfWorkload(RunBenchmark1(candidate).Counts, CounterFrequency, Workload::Bench1);
            figures[Workload::Bench2] =
                FiguresOfWorkload(RunBenchmark2(candidate).Counts, CounterFrequency, Workload::Bench2);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    SetCounters(state, figures, BaselineResultsOf(SessionBaseline().Figures()));
}

// The baseline measured afresh each time.
void BaselineFiguresBench(benchmark::State& state) {
    CandidateFigures figures;
    for (auto _ : state) figures = MeasureBaselineFigures();
    SetCounters(state, figures, BaselineResults{});
}

double Range(const std::vector<double>& v) {
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return *high - *low;
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double RangePercent(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    const double mean = sum / static_cast<double>(v.size());
    // A fraction: the percentage unit shows it multiplied by 100.
    return mean == 0 ? 0 : Range(v) / mean;
}

benchmark::internal::Benchmark* WithStatistics(benchmark::internal::Benchmark* b) {
    return b->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Minimum)
        ->ComputeStatistics("range", Range)
        ->ComputeStatistics("range_pct", RangePercent, benchmark::StatisticUnit::kPercentage);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SetUpWorkloads();
    SessionBaseline().Figures();
    WithStatistics(benchmark::RegisterBenchmark(BaselineName, BaselineFiguresBench));
    WithStatistics(benchmark::RegisterBenchmark(CandidateTable()[0].Name, CandidateFiguresBench,
                                                CandidateTable()[0].Entry));
    for (int row : FastestRows(5)) {
        const CandidateRow& candidate = CandidateTable()[static_cast<std::size_t>(row)];
        WithStatistics(benchmark::RegisterBenchmark(candidate.Name, CandidateFiguresBench, candidate.Entry));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
