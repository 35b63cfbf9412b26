// The benchmark commands of the main window: Benchmark of the selected candidate, Benchmark All
// with its result file block, and the sequences Bench Test 1, Bench Test 2 and Spread Test.
#pragma once

namespace casewright {

class TMainForm;

inline constexpr int SpreadTestRuns = 20;

// Runs both workloads on the selected candidate, adds the result line, then sorts and shows
// the spreads. Any error adds the failure line instead (after the result line when it came
// from the analysis) and leaves the caption "Running"; no error leaves the handler.
void BenchmarkButtonClick(TMainForm& form);
// Above-normal priority, every candidate in list order, then a block in BenchmarkFileName.
// A stop request ends it, and the sequences below, after the current candidate; the stopped
// run writes no block.
void BenchmarkAllButtonClick(TMainForm& form);
// Benchmark All three times.
void BenchTest1ButtonClick(TMainForm& form);
// For items 1, 2, 3: Benchmark of that candidate, then Benchmark All.
void BenchTest2ButtonClick(TMainForm& form);
// Benchmark of the selected candidate twenty times.
void SpreadTestButtonClick(TMainForm& form);

// Connects the benchmark and analysis handlers to the form's buttons and to the click of
// MaxSpreadBenchPercentageEdit.
void ConnectBenchmarkRuns(TMainForm& form);

}  // namespace casewright
