// A Benchmark All's drift: its candidates' repetitions run back to back, so the machine's speed
// over the run is read from the harness baseline, measured at the run's start, after every tenth
// candidate and at its end. The spread of those measurements is the run's drift, the least change
// a comparison of two such runs can tell from the machine's own swings.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "results/RunFigures.h"

namespace casewright {

// From this drift on, a run warns that its figures moved with the machine.
inline constexpr double DriftWarningPercent = 2.0;

// 100 x (max - min) / median of the baseline's best ns per call of each measurement; nothing for
// fewer than two measurements or a median of 0.
std::optional<double> DriftPercent(std::span<const double> baselineBestNs);

// The drift of each workload from the baseline's measurements of the run.
PerWorkload<std::optional<double>> DriftPercents(const PerWorkload<std::vector<double>>& baselineBestNs);

// One sentence per workload whose drift exceeds DriftWarningPercent.
std::vector<std::string> DriftWarnings(const PerWorkload<std::optional<double>>& drift);

}  // namespace casewright
