/*
 * Times the size-only routine through both workloads and keeps the figures for the session. A
 * measurement points the shared selection at that routine, runs the workloads one after the other
 * and converts the counts in RunTimes after each, while a guard object restores the shared state
 * on every way out. The cache repeats this only when it holds nothing or when the nice value or
 * CPU affinity has changed.
 */
#include "benchmark/HarnessBaseline.h"

#include <optional>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/Workloads.h"
#include "candidates/Selection.h"
#include "platform/RunContext.h"

namespace casewright {

namespace {

// Puts back the selection and the workloads' counts that the baseline run overwrites.
class WorkloadStateKeeper {
public:
    WorkloadStateKeeper()
        : selected_(SelectedFunction), runTimes_(RunTimes), bench1_(Bench1RunTimes),
          bench2_(Bench2RunTimes) {}
    ~WorkloadStateKeeper() {
        SelectedFunction = selected_;
        RunTimes = runTimes_;
        Bench1RunTimes = bench1_;
        Bench2RunTimes = bench2_;
    }
    WorkloadStateKeeper(const WorkloadStateKeeper&) = delete;
    WorkloadStateKeeper& operator=(const WorkloadStateKeeper&) = delete;

private:
    UpperCaseFunction selected_;
    std::vector<std::int64_t> runTimes_;
    std::vector<std::int64_t> bench1_;
    std::vector<std::int64_t> bench2_;
};

BaselineCache& SessionBaseline() {
    static BaselineCache cache;
    return cache;
}

}  // namespace

CandidateFigures MeasureBaselineFigures() {
    WorkloadStateKeeper keeper;
    SelectedFunction = &HarnessBaseline;
    RunWorkload(Bench1Strings.data(), Bench1StringCount, Bench1Passes, Bench1Scale);
    // Both runs leave their counts in RunTimes, so Bench 1's figures must be computed before the
    // second run replaces them.
    WorkloadFigures bench1 = FiguresFromCounts(RunTimes, CounterFrequency, Bench1CallsPerRepetition);
    RunWorkload(Bench2Strings.data(), Bench2ConvertedStrings, Bench2Passes, Bench2Scale);
    WorkloadFigures bench2 = FiguresFromCounts(RunTimes, CounterFrequency, Bench2CallsPerRepetition);
    return {std::move(bench1), std::move(bench2)};
}

const CandidateFigures& BaselineCache::Figures(const std::function<CandidateFigures()>& measure) {
    SystemReadings& readings = RealSystemReadings();
    const int nice = readings.NiceValue();
    std::vector<int> affinity = readings.AffinityCpus();
    if (!figures_ || nice != nice_ || affinity != affinity_) {
        // Emptying the cache first means that a measure() that throws leaves nothing behind, so
        // the next call measures again. The nice value and affinity are stored only after success.
        figures_.reset();
        figures_ = measure();
        nice_ = nice;
        affinity_ = std::move(affinity);
    }
    return *figures_;
}

const CandidateFigures& BaselineFigures() { return SessionBaseline().Figures(&MeasureBaselineFigures); }

void InvalidateBaselineFigures() { SessionBaseline().Invalidate(); }

}  // namespace casewright
