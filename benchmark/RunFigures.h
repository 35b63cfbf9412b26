// Per-call times from the eight repetitions every workload already times: best and median
// nanoseconds per candidate call and the spread of the eight, without a single extra call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/Workloads.h"

namespace casewright {

// Candidate calls in one repetition: passes times the strings each pass converts.
inline constexpr std::int64_t Bench1CallsPerRepetition =
    std::int64_t{Bench1Passes} * Bench1StringCount;  // 13500075
inline constexpr std::int64_t Bench2CallsPerRepetition =
    std::int64_t{Bench2Passes} * Bench2ConvertedStrings;  // 8995499

// From this err% on, a workload's figures are marked unstable.
inline constexpr double UnstableErrPercent = 5.0;

struct WorkloadFigures {
    std::int64_t CallsPerRepetition = 0;
    std::vector<double> RepetitionNs;  // nanoseconds per call of each repetition, in run order
    double BestNs = 0;
    double MedianNs = 0;
    double ErrPercent = 0;  // median absolute deviation of RepetitionNs, in % of their median
    bool Unstable() const { return ErrPercent >= UnstableErrPercent; }
};

struct CandidateFigures {
    WorkloadFigures Bench1;
    WorkloadFigures Bench2;
};

// Median of the values (mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
// 100 x median(|v - median|) / median; 0 when the median is 0 or there are no values.
double RelativeMedianAbsoluteDeviation(std::span<const double> values);

// The figures of one workload from its elapsed counts. Raises Error when there are no counts,
// no frequency or no calls.
WorkloadFigures FiguresFromCounts(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  std::int64_t callsPerRepetition);

// The figures of the last benchmark, from Bench1RunTimes, Bench2RunTimes and CounterFrequency;
// nothing when either workload did not complete.
std::optional<CandidateFigures> LastBenchmarkFigures();

// A candidate's best per-call time less the baseline's, per workload.
struct NetTimes {
    double Bench1Ns = 0;
    double Bench2Ns = 0;
};
NetTimes NetTimesOf(const CandidateFigures& candidate, const CandidateFigures& baseline);

// One line of figures for the window's field and for standard error, numbers with the given
// decimal separator:
// "<name>  Bench 1: 14.12 ns/call, median 14.20, err 0.4 %, net 1.62 ns  Bench 2: ..."
// A workload at UnstableErrPercent or above ends in " (unstable)"; without a baseline the net
// part is left out.
std::string FiguresLine(const std::string& name, const CandidateFigures& figures,
                        const std::optional<CandidateFigures>& baseline, char decimalSeparator);

// The decimal separator of the C locale in force (the user's, once set from the environment).
char LocaleDecimalSeparator();

}  // namespace casewright
