// Every run of every machine with its figures, oldest first: what a published site draws over
// time and compares run by run. The figures come back as the one record of a workload's times
// (results/RunFigures.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/RunFigures.h"
#include "store/StoreDatabase.h"

namespace casewright::store {

struct HistoryMachine {
    std::string Tag;
    std::string Processor;
    std::optional<std::int64_t> LogicalCpus;
    std::optional<double> ClockMhz;
};

struct HistoryRun {
    std::int64_t Id = 0;
    std::string Machine;         // the machine's tag
    std::string Kind;            // "validation", "benchmark", "benchmark json", "rank"
    std::string Date;            // ISO 8601 as stored; "" when the run has none
    std::string ProgramVersion;
    std::string MemoryManager;   // "default" when the run did not name one
    bool Resolved = true;        // a Rank that resolved its members; true for every other kind
    // A Rank's smallest relative difference resolved, per workload, in % (from its context).
    PerWorkload<std::optional<double>> ResolutionPercent;
    // A Benchmark JSON run's drift of the baseline over the run, per workload, in %.
    PerWorkload<std::optional<double>> DriftPercent;
};

struct HistoryResult {
    std::int64_t Run = 0;
    std::string Candidate;
    Workload Of = Workload::Bench1;
    std::optional<std::int64_t> Score;
    // The time per call and its spread; a Rank's interval where it has one. None for a result
    // block's score-only entry.
    std::optional<WorkloadFigures> Figures;
    // Where a Rank placed the member on the workload; none for other runs and for Ranks stored
    // before the store kept it.
    std::optional<RankStanding> Standing;
};

struct HistoryVerdict {
    std::int64_t Run = 0;
    std::string Candidate;
    std::string Message;
};

struct RunHistory {
    std::vector<HistoryMachine> Machines;  // by tag
    std::vector<HistoryRun> Runs;          // by machine, then oldest first (runs without a date first)
    std::vector<HistoryResult> Results;    // in the order of Runs
    std::vector<HistoryVerdict> Failures;  // failed verdicts, in the order of Runs
};

RunHistory QueryRunHistory(Database& database);

}  // namespace casewright::store
