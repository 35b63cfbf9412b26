#include "benchmark/BenchmarkRecords.h"

#include <ctime>
#include <exception>
#include <functional>

#include "benchmark/BenchmarkJsonWriter.h"
#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "platform/Error.h"
#include "platform/RunContext.h"
#include "benchmark/Baseline.h"
#include "results/RunDrift.h"
#include "results/RunWarnings.h"
#include "strings/CandidateStep.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

// A measurement of the baseline; nothing when it fails, which the benchmarks survive.
std::optional<CandidateFigures> TryMeasure(const std::function<CandidateFigures()>& measure) {
    std::optional<CandidateFigures> figures;
    CandidateStep([&] { figures = measure(); }, [](const std::exception&) {});
    return figures;
}

// The baseline's figures of the session, measured when its cache has none for the current
// priority and affinity.
std::optional<CandidateFigures> TryBaseline(Session& session) {
    return TryMeasure([&session] { return session.Baseline().Figures(); });
}

void AddDriftMeasurement(RecordingState& run, const CandidateFigures& baseline) {
    for (Workload w : AllWorkloads) run.DriftBaselineNs[w].push_back(baseline[w].BestNs);
}

}  // namespace

RecordedRun::RecordedRun(TMainForm& form, Session& session, const CommandScope& run)
    : form_(form), session_(session), outer_(run.CarriesRun()) {
    if (!outer_) return;
    RecordingState& recording = session_.Recording();
    session_.ClearRecords();
    recording.Start = std::time(nullptr);
    recording.Context = StartRunContext(RealSystemReadings(), CounterFrequency,
                                        StringBytes(ProgramVersionText().Get()), recording.RaiseRefused);
    recording.Context->Warnings = RunContextWarnings(*recording.Context);
    form_.Figures.SetWarnings(recording.Context->Warnings);
    // The baseline is measured afresh at every run's start, under the run's priority.
    session_.Baseline().Invalidate();
    const std::optional<CandidateFigures> baseline = TryBaseline(session_);
    recording.BaselineFailed = !baseline;
    if (baseline) AddDriftMeasurement(recording, *baseline);
}

RecordedRun::~RecordedRun() {
    if (outer_) session_.Recording() = {};
}

void RecordedRun::Finish() {
    if (!outer_ || form_.RunStopped()) return;
    RecordingState& run = session_.Recording();
    RunContext context = run.Context.value_or(RunContext{});
    SystemReadings& readings = RealSystemReadings();
    FinishRunContext(context, readings);
    // The priority the benchmarks ran at: Benchmark All raises it after a run has begun.
    context.Nice = readings.NiceValue();
    context.PriorityRaiseRefused = run.RaiseRefused;
    context.Warnings = RunContextWarnings(context);
    const std::vector<std::string> drift = DriftWarnings(DriftPercents(run.DriftBaselineNs));
    context.Warnings.insert(context.Warnings.end(), drift.begin(), drift.end());
    form_.Figures.SetWarnings(context.Warnings);
    ExportContext exportContext = CurrentExportContext(form_.Host().ExecutableFileName(), context, run.Start);
    exportContext.DriftBaselineNs = run.DriftBaselineNs;
    session_.SetRecordsContext(exportContext);
    BenchmarkJsonWriter writer(form_.BenchmarkFileName, session_.Records());
    writer.Write(form_.ReportRecord());
    session_.SetLatestJsonFile(writer.Path());
}

bool DriftMeasurementDue(int done, int count) { return done > 0 && (done % 10 == 0 || done == count); }

void MeasureDriftBaseline(Session& session) {
    RecordingState& run = session.Recording();
    // Only while a run's record is open, and not after its start could not measure at all.
    if (!run.Context || run.BaselineFailed) return;
    if (const std::optional<CandidateFigures> baseline = TryMeasure(&MeasureBaselineFigures)) {
        AddDriftMeasurement(run, *baseline);
    }
}

void NotePriorityRaise(Session& session, bool raised) {
    if (!raised) session.Recording().RaiseRefused = true;
}

void RecordBenchmark(TMainForm& form, Session& session, const std::string& reportLine,
                     const PerWorkload<std::optional<WorkloadRun>>& runs, const std::string& error) {
    // The figures are an addition to the scores: the benchmark's outcome stands without them.
    CandidateStep([&] {
        const std::string name = form.SelectedName();
        CandidateResult record =
            ResultOfBenchmark(name, form.SelectedDigit(), form.FunctionSelectionRadioGroup.ItemIndex(),
                              runs, CounterFrequency, error);
        // Only figures are given net of the baseline; a run whose baseline failed at its start
        // (marked for as long as its recording lasts) does not try again for every candidate.
        const bool complete = record.Complete();
        std::optional<CandidateFigures> baseline;
        if (complete && !session.Recording().BaselineFailed) baseline = TryBaseline(session);
        std::string figures;
        if (complete) {
            CandidateFigures own;
            for (Workload w : AllWorkloads) own[w] = record.Workloads[w]->Figures;
            figures = FiguresLine(name, own, baseline ? BaselineResultsOf(*baseline) : BaselineResults{},
                                  LocaleDecimalSeparator());
        } else {
            figures = name + "  no per-call figures" + (error.empty() ? "" : ": " + error);
        }
        session.AddRecord(std::move(record),
                          baseline ? std::optional<BaselineResults>(BaselineResultsOf(*baseline)) : std::nullopt);
        form.Figures.Show(reportLine, std::move(figures));
    }, [](const std::exception&) {});
}

}  // namespace casewright
