// The runs whose time per call changed beyond their machine's floor against the runs before:
// per machine, candidate and workload, each run's time per call against the median of up to
// ComparedRunsBefore runs before it of the same basis. The basis is the machine's resolved
// Ranks where it has some for that candidate and workload (their medians; the floor the largest
// resolution of the machine's Ranks of that workload, and the new interval apart from the
// previous one), else its Benchmark JSON runs (their best times; the floor what differs
// between processes, BenchmarkProcessSpreadPercent, which --compare states, or the run's drift
// where that is larger).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/RunHistory.h"

namespace casewright::publish {

inline constexpr std::size_t ComparedRunsBefore = 5;

struct Regression {
    std::string Machine;
    std::string Candidate;
    Workload Of = Workload::Bench1;
    std::int64_t Run = 0;
    std::string Date;
    bool FromRanks = false;
    double BeforeNs = 0;        // the median of the runs before
    double AfterNs = 0;         // this run's time per call
    double ChangePercent = 0;   // (after - before) / before, in %; positive is slower
    double FloorPercent = 0;    // the machine's floor it is beyond
    std::size_t RunsBefore = 0;
};

// Largest change first (by its size), then by machine, candidate, workload and date.
std::vector<Regression> FindRegressions(const store::RunHistory& history);

// The floor of a machine's changes on one workload: from its resolved Ranks, or the process
// floor of Benchmark files.
double MachineFloorPercent(const store::RunHistory& history, const std::string& machine, Workload workload,
                           bool fromRanks);

}  // namespace casewright::publish
