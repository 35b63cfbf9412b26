// The harness baseline: a routine with the candidate signature that only sizes its result, run
// through both workloads so that each candidate's time can be given net of what every candidate
// pays at least. It is no candidate: it has no table row, report line or result file entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "harness/Workloads.h"
#include "strings/CountedString.h"

// Sizes *result to the source's length through SetStringLength and converts nothing.
extern "C" void HarnessBaseline(casewright::CountedString source, casewright::CountedString* result);

namespace casewright {

// The baseline's name where its figures are shown or exported.
inline constexpr char BaselineName[] = "HarnessBaseline";

// The elapsed counts of HarnessBaseline through both workloads, indexed by workload, each at
// its own pass count and BenchRepeats times, through the baseline's own timing loop. Errors as
// TimeWorkload.
std::array<std::vector<std::int64_t>, WorkloadCount> TimeBaseline();

// The baseline over `passes` passes of the given strings, `repetitions` times: a sample of any
// length, beside a candidate's sample over the same strings, through the baseline's own timing
// loop. Errors as TimeWorkload.
std::vector<std::int64_t> TimeBaselineSample(std::span<const CountedString> strings, int passes,
                                             int repetitions);

}  // namespace casewright
