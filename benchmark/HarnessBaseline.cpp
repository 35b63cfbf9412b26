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

// What the cached figures were measured under.
struct MeasuredUnder {
    int Nice = 0;
    std::vector<int> Affinity;
    bool operator==(const MeasuredUnder&) const = default;
};

MeasuredUnder CurrentConditions() {
    SystemReadings& readings = RealSystemReadings();
    return {readings.NiceValue(), readings.AffinityCpus()};
}

struct Cache {
    std::optional<CandidateFigures> Figures;
    MeasuredUnder Conditions;
};

Cache& BaselineCache() {
    static Cache cache;
    return cache;
}

}  // namespace

CandidateFigures MeasureBaselineFigures() {
    WorkloadStateKeeper keeper;
    SelectedFunction = &HarnessBaseline;
    RunWorkload(Bench1Strings.data(), Bench1StringCount, Bench1Passes, Bench1Scale);
    WorkloadFigures bench1 = FiguresFromCounts(RunTimes, CounterFrequency, Bench1CallsPerRepetition);
    RunWorkload(Bench2Strings.data(), Bench2ConvertedStrings, Bench2Passes, Bench2Scale);
    WorkloadFigures bench2 = FiguresFromCounts(RunTimes, CounterFrequency, Bench2CallsPerRepetition);
    return {std::move(bench1), std::move(bench2)};
}

const CandidateFigures& BaselineFigures() {
    Cache& cache = BaselineCache();
    MeasuredUnder now = CurrentConditions();
    if (!cache.Figures || !(cache.Conditions == now)) {
        cache.Figures.reset();
        cache.Figures = MeasureBaselineFigures();
        cache.Conditions = std::move(now);
    }
    return *cache.Figures;
}

void InvalidateBaselineFigures() { BaselineCache().Figures.reset(); }

}  // namespace casewright
