// The main window's creation steps, which set up the benchmark data among the form's own, and
// the release of that data when the main window's module finishes.
#pragma once

namespace casewright {

class TMainForm;

// FormCreate, in this order: the reference selected; the report emptied; the result fields
// emptied (AlignCheckEdit keeps its text); the report's five tab stops; both benchmark string
// sets; the selection handler; CounterFrequency ("QueryPerformanceFrequency failed" stops the
// steps that follow); RunTimes; the title and the three file names; ResultFileLines; and the
// batch message posted when the command line holds any parameter.
void FormCreate(TMainForm& form);

// Releases Bench1Strings, Bench2Strings and RunTimes (the main window's module at shutdown;
// the validation strings are released by the validation suite's ReleaseValidationStrings).
void ReleaseBenchmarkData();

}  // namespace casewright
