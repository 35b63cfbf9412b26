// The main window's creation steps. Three of them set up process-wide benchmark data; the
// benchmark layer provides those (benchmark/BenchmarkStartUp.h) and FormCreate runs them in
// their place among its own.
#pragma once

#include <functional>

namespace casewright {

class TMainForm;

struct BenchmarkStartUp {
    std::function<void()> BuildStringSets;       // Bench1Strings and Bench2Strings
    std::function<void()> ReadCounterFrequency;  // CounterFrequency; raises when it is unknown
    std::function<void()> SizeRunTimes;          // RunTimes' eight entries
};

// FormCreate, in this order: the reference selected; the report emptied; the result fields
// emptied (AlignCheckEdit keeps its text); the report's five tab stops; both benchmark string
// sets; the selection handler; CounterFrequency ("QueryPerformanceFrequency failed" stops the
// steps that follow); RunTimes; the title and the three file names; ResultFileLines; and the
// batch message posted when the command line holds any parameter.
void FormCreate(TMainForm& form, const BenchmarkStartUp& benchmark);

}  // namespace casewright
