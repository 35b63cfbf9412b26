// The benchmark data's part of the main window's creation, and its release when the main
// window's module finishes.
#pragma once

#include "form/MainFormStartUp.h"

namespace casewright {

// The string sets (BuildBench1Strings, BuildBench2Strings), ReadCounterFrequency and
// SizeRunTimes, for FormCreate.
BenchmarkStartUp BenchmarkDataStartUp();

// Releases Bench1Strings, Bench2Strings and RunTimes (the validation strings are released by
// the validation suite's ReleaseValidationStrings).
void ReleaseBenchmarkData();

}  // namespace casewright
