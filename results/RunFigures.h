// Per-call times from the eight repetitions every workload already times: best and median
// nanoseconds per candidate call and the spread of the eight, without a single extra call; and
// the one record of a candidate's figures, indexed by workload, that the session's records, the
// JSON files (written and read), the comparison, the charts and the Rank view share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "harness/Workloads.h"

namespace casewright {

// From this err% on, a workload's figures are marked unstable.
inline constexpr double UnstableErrPercent = 5.0;

// The 95 % interval of a time per call (a Rank's, over its blocks of rounds).
struct TimeInterval {
    double LowNs = 0;
    double HighNs = 0;
    bool operator==(const TimeInterval&) const = default;
};

// The times of one workload of a candidate or of the baseline. A Benchmark's come from its
// eight repetitions; a Rank's from its rounds, where the time per call is the median over the
// blocks of rounds, with its interval.
struct WorkloadFigures {
    // Calls of one repetition (a Rank: of one round's sample).
    std::int64_t CallsPerRepetition = 0;
    std::vector<double> RepetitionNs;  // nanoseconds per call of each repetition (or round), in run order
    // The time per call: the best repetition's, or a Rank's median over its blocks.
    double BestNs = 0;
    double MedianNs = 0;
    double ErrPercent = 0;  // median absolute deviation of RepetitionNs, in % of their median
    // Whether MedianNs and ErrPercent were measured: a file of another program may lack them
    // (they are then the best time and 0).
    bool SpreadKnown = true;
    std::optional<TimeInterval> Interval{};  // a Rank's; none for a Benchmark
    bool Unstable() const { return ErrPercent >= UnstableErrPercent; }
    bool operator==(const WorkloadFigures&) const = default;
};

// One value per workload, indexed by the workload.
template <class T>
struct PerWorkload {
    std::array<T, WorkloadCount> Items{};
    T& operator[](Workload workload) { return Items[WorkloadIndex(workload)]; }
    const T& operator[](Workload workload) const { return Items[WorkloadIndex(workload)]; }
    bool operator==(const PerWorkload&) const = default;
};

// The figures of both workloads of one complete benchmark.
using CandidateFigures = PerWorkload<WorkloadFigures>;
// The baseline's figures of a run; a workload without figures was not measured.
using BaselineResults = PerWorkload<std::optional<WorkloadFigures>>;

// Where a Rank placed a member on one workload.
struct RankStanding {
    std::size_t Place = 0;     // 1 for the fastest
    std::size_t Group = 0;     // rank group, 1 for the fastest; 0 when nothing is resolved
    double SlowerPercent = 0;  // time per call against the fastest member's, in %
    bool operator==(const RankStanding&) const = default;
};

// The record of one workload of a candidate: its score (a Rank's members and files of other
// programs carry none), its times, its net time when one was measured or read (a Rank's median
// over rounds of the time less that round's baseline; a file's net_ns), and a Rank's standing.
// Whether it failed is the candidate's verdict (CandidateResult::Failed).
struct WorkloadResult {
    std::optional<int> Score;
    WorkloadFigures Figures;
    std::optional<double> NetNs{};
    std::optional<RankStanding> Standing{};
    bool operator==(const WorkloadResult&) const = default;
};

// One benchmarked candidate. A workload without a result failed with ErrorMessage when Failed
// says so; otherwise its source held no entry of it.
struct CandidateResult {
    std::string Name;
    std::string Digit;  // the alignment digit, "0" to "F"; "" when the source does not tell
    int Row = -1;       // the candidate's row in the table; -1 when the source does not tell
    PerWorkload<std::optional<WorkloadResult>> Workloads;
    PerWorkload<bool> Failed;
    std::string ErrorMessage;

    // Both workloads have figures.
    bool Complete() const;
    bool operator==(const CandidateResult&) const = default;
};

// Median of the values (mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
// 100 x median(|v - median|) / median; 0 when the median is 0 or there are no values.
double RelativeMedianAbsoluteDeviation(std::span<const double> values);

// The figures of one workload from its elapsed counts. Raises Error when there are no counts,
// no frequency or no calls.
WorkloadFigures FiguresFromCounts(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  std::int64_t callsPerRepetition);
// The same for the workload's own calls per repetition.
WorkloadFigures FiguresOfWorkload(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  Workload workload);

// The record of one benchmark from what its workloads returned: a workload that ran gets its
// score and figures (at `frequency`), the others failed with `error`.
CandidateResult ResultOfBenchmark(const std::string& name, const std::string& digit, int row,
                                  const PerWorkload<std::optional<WorkloadRun>>& runs,
                                  std::int64_t frequency, const std::string& error = {});

// A best time per call less the baseline's; nothing without the baseline's figures of that
// workload. The one place the net time is computed.
std::optional<double> NetNs(const WorkloadFigures& figures, const std::optional<WorkloadFigures>& baseline);
// The net time of a record: the one it holds (measured by a Rank, or read from a file), else
// its best time less the baseline's (NetNs).
std::optional<double> NetNs(const WorkloadResult& result, const std::optional<WorkloadFigures>& baseline);

// The baseline as results of a run, from its complete figures.
BaselineResults BaselineResultsOf(const CandidateFigures& figures);

// One line of figures for the window's field and for standard error, numbers with the given
// decimal separator:
// "<name>  Bench 1: 14.12 ns/call, median 14.20, err 0.4 %, net 1.62 ns  Bench 2: ..."
// A workload at UnstableErrPercent or above ends in " (unstable)"; a workload without the
// baseline's figures leaves the net part out.
std::string FiguresLine(const std::string& name, const CandidateFigures& figures,
                        const BaselineResults& baseline, char decimalSeparator);

// The decimal separator of the C locale in force (the user's, once set from the environment).
char LocaleDecimalSeparator();

}  // namespace casewright
