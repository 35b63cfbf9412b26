// The benchmark commands' record in the session (benchmark/Session.h): the per-call figures of
// every candidate the latest command benchmarked, the harness baseline and the run's context.
// The window shows them beside the scores, the chart window draws them, and a run's end writes
// them to the JSON file beside the benchmark result file.
#pragma once

#include <optional>
#include <string>

#include "benchmark/Session.h"
#include "harness/Workloads.h"
#include "results/BenchmarkJson.h"
#include "results/RunFigures.h"

namespace casewright {

class CommandScope;
class TMainForm;

// One run's recording in the session (Benchmark All, Bench Test 1 and 2, Spread Test), made
// inside the run's command scope; only the recording of the scope that carries the run counts,
// so a run nested in another is recorded as part of it. Its start begins a new record set, takes the run
// context (its warnings go to the form) and its start time (the JSON file's date), and
// measures the baseline afresh.
class RecordedRun {
public:
    RecordedRun(TMainForm& form, Session& session, const CommandScope& run);
    ~RecordedRun();
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;

    // The end of a run that was not stopped: in the outermost scope the context is finished
    // and the records go to the JSON file beside the form's benchmark result file. A file that
    // cannot be written raises the Error naming it.
    void Finish();

private:
    TMainForm& form_;
    Session& session_;
    bool outer_;
};

// Benchmark All measures the harness baseline again after every tenth candidate and after its
// last one; with the run's start, the spread of those measurements is the run's drift
// (results/RunDrift.h), which its JSON file holds. Whether one is due after `done` of `count`.
bool DriftMeasurementDue(int done, int count);
// Measures the baseline once more for the current run's drift. The figures the candidates are
// given net of stay those of the run's start; a failed measurement is left out. Outside a
// recorded run, or in one whose baseline failed at its start, it measures nothing.
void MeasureDriftBaseline(Session& session);

// Benchmark All tells whether raising the priority succeeded; a refusal is a warning of the run.
void NotePriorityRaise(Session& session, bool raised);

// After a Benchmark of the selected candidate: records it in the session from what its
// workloads returned and shows its figures in the form, kept for `reportLine`. `runs` holds the workloads that
// completed, `error` why the benchmark failed. Nothing but an out-of-memory error leaves it.
void RecordBenchmark(TMainForm& form, Session& session, const std::string& reportLine,
                     const PerWorkload<std::optional<WorkloadRun>>& runs, const std::string& error);

}  // namespace casewright
