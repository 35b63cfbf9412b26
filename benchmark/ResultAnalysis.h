// Analysis of the report's lines (their fields: form/ReportLine.h): sorting by total, removing
// repeated results of a candidate, the largest run-to-run and alignment spreads, and the check
// of the copies' entry offsets.
//
// The sort, the spreads and Clean Results read the benchmark outcomes only (IsBenchmarkResult:
// result and failure lines); validation lines, Align Check's listing lines and typed text keep
// their places and take no part. Align Check reads every line with a TAB; lines without one
// have no name or digit, and it neither collects nor flags them.
#pragma once

#include <string>

#include "form/ReportLine.h"

namespace casewright {

class TMainForm;

inline constexpr double SpreadYellowAbove = 2.0;
inline constexpr double SpreadRedAbove = 5.0;

// 100 * |a - b| / ((a + b) / 2); a zero sum raises the floating-point error of the division
// ("Floating point division by zero", or "Invalid floating point operation" for 0 / 0).
double Spread(double a, double b);
// One decimal in the locale's decimal separator, e.g. "2.5".
std::string FormatPercentage(double value);

void SortResults(TMainForm& form);
void ShowSpread(TMainForm& form);
void ShowAlignmentSpread(TMainForm& form);
void RemoveDuplicateResults(TMainForm& form);
void CleanResultsButtonClick(TMainForm& form);
void AlignCheckButtonClick(TMainForm& form);
void MaxSpreadBenchPercentageEditClick(TMainForm& form);

}  // namespace casewright
