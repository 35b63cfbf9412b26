// The benchmark commands of the main window: Benchmark of the selected candidate, Benchmark All
// with its result file block, and the sequences Bench Test 1, Bench Test 2 and Spread Test.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "candidates/UpperCaseFunction.h"
#include "harness/Workloads.h"

namespace casewright {

class Session;
class TMainForm;

inline constexpr int SpreadTestRuns = 20;

// Each command records in the session it is given (benchmark/BenchmarkRecords.h).
// Runs both workloads on the selected candidate, adds the result line, then sorts and shows
// the spreads. Any error adds the failure line instead (after the result line when it came
// from the analysis) and leaves the caption "Running"; no error leaves the handler.
void BenchmarkButtonClick(TMainForm& form, Session& session);
// Above-normal priority, every candidate in list order, then a block in BenchmarkFileName.
// A stop request ends it, and the sequences below, after the current candidate; the stopped
// run writes no block.
void BenchmarkAllButtonClick(TMainForm& form, Session& session);
// Benchmark All three times.
void BenchTest1ButtonClick(TMainForm& form, Session& session);
// For items 1, 2, 3: Benchmark of that candidate, then Benchmark All.
void BenchTest2ButtonClick(TMainForm& form, Session& session);
// Benchmark of the selected candidate twenty times.
void SpreadTestButtonClick(TMainForm& form, Session& session);

// A Benchmark All without an earlier JSON file weighs its time left by a sample taken before
// its start: each candidate's fastest of SampleRepetitions repetitions of SamplePasses passes
// of each workload (about a tenth of a second for the whole list).
inline constexpr int SampleRepetitions = 3;
inline constexpr std::array<int, WorkloadCount> SamplePasses{100, 5};
// A candidate's expected workload time, in counter ticks, from its sample's fastest counts:
// per pass, times the workload's own passes and repetitions.
double SampledWorkloadTicks(const std::array<std::int64_t, WorkloadCount>& fastestCounts);
// The sampled weight of each entry, through the benchmark counter. An entry that fails its
// sample (a fault) gets 0, as its run ends at once; a null entry the mean of the others.
// Empty when no entry could be sampled.
std::vector<double> SampledWeights(std::span<const UpperCaseFunction> entries);

// Connects the benchmark and analysis handlers to the form's buttons and to the click of
// MaxSpreadBenchPercentageEdit; the benchmarks record in `session`, which outlives the form.
void ConnectBenchmarkRuns(TMainForm& form, Session& session);

}  // namespace casewright
