/*
 * Finds benchmark results that moved away from the runs before them, in either direction. Results
 * are grouped by machine, candidate and workload; within a group each point is compared with the
 * median of a window of earlier points and reported when the change exceeds a noise floor. Rank
 * runs bring their floor from MachineFloorPercent, benchmark runs use a fixed spread that a run's
 * own drift can raise.
 */
#include "publish/Regressions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "results/CompareRuns.h"

namespace casewright::publish {

namespace {

// Points into the caller's history, which must stay unchanged while the series are in use.
struct Point {
    const store::HistoryRun* Run;
    const WorkloadFigures* Figures;
};

}  // namespace

// For rank runs the floor is the worst resolution among the machine's resolved ranks for this
// workload: 1.5 and 2.5 give 2.5. With no such figure it is 0, and any change at all then exceeds
// it.
double MachineFloorPercent(const store::RunHistory& history, const std::string& machine, Workload workload,
                           bool fromRanks) {
    if (!fromRanks) return BenchmarkProcessSpreadPercent;
    double floor = 0;
    for (const store::HistoryRun& run : history.Runs)
        if (run.Machine == machine && run.Kind == "rank" && run.Resolved && run.ResolutionPercent[workload])
            floor = std::max(floor, *run.ResolutionPercent[workload]);
    return floor;
}

std::vector<Regression> FindRegressions(const store::RunHistory& history) {
    std::unordered_map<std::int64_t, const store::HistoryRun*> runs;
    std::unordered_map<std::int64_t, std::size_t> order;
    for (std::size_t i = 0; i < history.Runs.size(); ++i) {
        runs[history.Runs[i].Id] = &history.Runs[i];
        order[history.Runs[i].Id] = i;
    }
    // (machine, candidate, workload) -> points of Ranks and of Benchmark JSON runs, oldest first
    struct Series {
        std::vector<Point> Ranks, Benchmarks;
    };
    std::map<std::tuple<std::string, std::string, int>, Series> series;
    for (const store::HistoryResult& result : history.Results) {
        // Written as a negated comparison so that a NaN time is dropped along with zero and
        // negative ones.
        if (!result.Figures || !(result.Figures->BestNs > 0)) continue;
        const auto run = runs.find(result.Run);
        if (run == runs.end()) continue;
        const store::HistoryRun& r = *run->second;
        Series& s = series[{r.Machine, result.Candidate, static_cast<int>(WorkloadIndex(result.Of))}];
        if (r.Kind == "rank") {
            if (r.Resolved) s.Ranks.push_back({&r, &*result.Figures});
        } else if (r.Kind == "benchmark json") {
            s.Benchmarks.push_back({&r, &*result.Figures});
        }
    }
    std::map<std::pair<std::string, int>, double> rankFloors;
    std::vector<Regression> found;
    for (auto& [key, s] : series) {
        const auto& [machine, candidate, index] = key;
        const Workload workload = AllWorkloads[static_cast<std::size_t>(index)];
        // The two kinds are never mixed: a single resolved rank point sets the group's benchmark
        // points aside.
        const bool fromRanks = !s.Ranks.empty();
        std::vector<Point>& points = fromRanks ? s.Ranks : s.Benchmarks;
        // Order is the run's position in the history, not its date text, so the history must list
        // older runs first.
        std::stable_sort(points.begin(), points.end(),
                         [&](const Point& a, const Point& b) { return order[a.Run->Id] < order[b.Run->Id]; });
        double floor = BenchmarkProcessSpreadPercent;
        if (fromRanks) {
            const auto known = rankFloors.find({machine, index});
            floor = known != rankFloors.end()
                        ? known->second
                        : rankFloors[{machine, index}] = MachineFloorPercent(history, machine, workload, true);
        }
        for (std::size_t i = 1; i < points.size(); ++i) {
            // The window holds at most ComparedRunsBefore points and fewer near the start; the
            // test keeps the unsigned subtraction from wrapping.
            const std::size_t first = i > ComparedRunsBefore ? i - ComparedRunsBefore : 0;
            std::vector<double> before;
            for (std::size_t j = first; j < i; ++j) before.push_back(points[j].Figures->BestNs);
            const double reference = Median(before);
            if (!(reference > 0)) continue;
            const double after = points[i].Figures->BestNs;
            // Positive means slower: earlier times of 98, 100 and 103 ns give a reference of 100,
            // and a new time of 110 is a change of +10 percent. A faster run gives a negative
            // change and is reported too.
            const double change = 100.0 * (after - reference) / reference;
            double beyond = floor;
            if (!fromRanks && points[i].Run->DriftPercent[workload]) beyond = std::max(beyond, *points[i].Run->DriftPercent[workload]);
            if (!(std::fabs(change) > beyond)) continue;
            if (fromRanks) {
                // The new interval must stand apart from the previous run's.
                const auto& now = points[i].Figures->Interval;
                const auto& then = points[i - 1].Figures->Interval;
                // Intervals that overlap or merely touch drop the finding: 95 to 105 against 104
                // to 110 is no change. If either interval is absent, the floor alone decides.
                if (now && then && now->LowNs <= then->HighNs && then->LowNs <= now->HighNs) continue;
            }
            found.push_back({machine, candidate, workload, points[i].Run->Id, points[i].Run->Date, fromRanks, reference,
                             after, change, beyond, before.size()});
        }
    }
    // Largest change first whatever its sign, so -12 percent comes before +8; the other fields
    // settle ties to keep the order repeatable.
    std::stable_sort(found.begin(), found.end(), [](const Regression& a, const Regression& b) {
        return std::make_tuple(-std::fabs(a.ChangePercent), a.Machine, a.Candidate, WorkloadIndex(a.Of), a.Date) <
               std::make_tuple(-std::fabs(b.ChangePercent), b.Machine, b.Candidate, WorkloadIndex(b.Of), b.Date);
    });
    return found;
}

}  // namespace casewright::publish
