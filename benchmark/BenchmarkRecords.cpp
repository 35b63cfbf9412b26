#include "benchmark/BenchmarkRecords.h"

#include <ctime>
#include <exception>
#include <functional>

#include "benchmark/BenchmarkJsonWriter.h"
#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "platform/Error.h"
#include "platform/RunContext.h"
#include "results/Baseline.h"
#include "results/RunDrift.h"
#include "results/RunWarnings.h"
#include "strings/CandidateStep.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

struct Session {
    RunResults Records;
    int Generation = 0;
    bool RaiseRefused = false;      // the current run could not raise the priority
    bool BaselineFailed = false;    // the current run could not measure the baseline
    std::optional<RunContext> Context;
    std::time_t Start = 0;          // when the current run began
    PerWorkload<std::vector<double>> DriftBaselineNs;  // the baseline's measurements of the run
    std::string JsonFile;           // written by the latest finished run
};

Session& TheSession() {
    static Session session;
    return session;
}

// A measurement of the baseline; nothing when it fails, which the benchmarks survive.
std::optional<CandidateFigures> TryMeasure(const std::function<CandidateFigures()>& measure) {
    std::optional<CandidateFigures> figures;
    CandidateStep([&] { figures = measure(); }, [](const std::exception&) {});
    return figures;
}

// The baseline's figures of the session, measured when the cache has none for the current
// priority and affinity.
std::optional<CandidateFigures> TryBaseline() {
    return TryMeasure([] { return BaselineFigures(); });
}

void AddDriftMeasurement(const CandidateFigures& baseline) {
    for (Workload w : AllWorkloads) TheSession().DriftBaselineNs[w].push_back(baseline[w].BestNs);
}

}  // namespace

const RunResults& LatestBenchmarkRecords() { return TheSession().Records; }

int BenchmarkRecordsGeneration() { return TheSession().Generation; }

const std::string& LatestBenchmarkJsonFile() { return TheSession().JsonFile; }

void ClearBenchmarkRecords() {
    TheSession().Records = {};
    ++TheSession().Generation;
}

RecordedRun::RecordedRun(TMainForm& form, const CommandScope& run) : form_(form), outer_(run.CarriesRun()) {
    if (!outer_) return;
    Session& session = TheSession();
    ClearBenchmarkRecords();
    session.Start = std::time(nullptr);
    session.Context = StartRunContext(RealSystemReadings(), CounterFrequency,
                                      StringBytes(ProgramVersionText().Get()), session.RaiseRefused);
    session.Context->Warnings = RunContextWarnings(*session.Context);
    form_.Figures.SetWarnings(session.Context->Warnings);
    // The baseline is measured afresh at every run's start, under the run's priority.
    InvalidateBaselineFigures();
    const std::optional<CandidateFigures> baseline = TryBaseline();
    session.BaselineFailed = !baseline;
    if (baseline) AddDriftMeasurement(*baseline);
}

RecordedRun::~RecordedRun() {
    if (!outer_) return;
    Session& session = TheSession();
    session.RaiseRefused = false;
    session.BaselineFailed = false;
    session.Context.reset();
    session.DriftBaselineNs = {};
}

void RecordedRun::Finish() {
    Session& session = TheSession();
    if (!outer_ || form_.RunStopped()) return;
    RunContext context = session.Context.value_or(RunContext{});
    SystemReadings& readings = RealSystemReadings();
    FinishRunContext(context, readings);
    // The priority the benchmarks ran at: Benchmark All raises it after a run has begun.
    context.Nice = readings.NiceValue();
    context.PriorityRaiseRefused = session.RaiseRefused;
    context.Warnings = RunContextWarnings(context);
    const std::vector<std::string> drift = DriftWarnings(DriftPercents(session.DriftBaselineNs));
    context.Warnings.insert(context.Warnings.end(), drift.begin(), drift.end());
    form_.Figures.SetWarnings(context.Warnings);
    session.Records.Context =
        CurrentExportContext(form_.Host().ExecutableFileName(), context, session.Start);
    session.Records.Context.DriftBaselineNs = session.DriftBaselineNs;
    BenchmarkJsonWriter writer(form_.BenchmarkFileName, session.Records);
    writer.Write(form_.ReportRecord());
    session.JsonFile = writer.Path();
}

bool DriftMeasurementDue(int done, int count) { return done > 0 && (done % 10 == 0 || done == count); }

void MeasureDriftBaseline() {
    Session& session = TheSession();
    // Only while a run's record is open, and not after its start could not measure at all.
    if (!session.Context || session.BaselineFailed) return;
    if (const std::optional<CandidateFigures> baseline = TryMeasure(&MeasureBaselineFigures)) {
        AddDriftMeasurement(*baseline);
    }
}

void NotePriorityRaise(bool raised) {
    if (!raised) TheSession().RaiseRefused = true;
}

void RecordBenchmark(TMainForm& form, const std::string& reportLine,
                     const PerWorkload<std::optional<WorkloadRun>>& runs, const std::string& error) {
    Session& session = TheSession();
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
        if (complete && !session.BaselineFailed) baseline = TryBaseline();
        if (baseline) session.Records.Baseline = BaselineResultsOf(*baseline);
        std::string figures;
        if (complete) {
            CandidateFigures own;
            for (Workload w : AllWorkloads) own[w] = record.Workloads[w]->Figures;
            figures = FiguresLine(name, own, baseline ? BaselineResultsOf(*baseline) : BaselineResults{},
                                  LocaleDecimalSeparator());
        } else {
            figures = name + "  no per-call figures" + (error.empty() ? "" : ": " + error);
        }
        session.Records.Candidates.push_back(std::move(record));
        ++session.Generation;
        form.Figures.Show(reportLine, std::move(figures));
    }, [](const std::exception&) {});
}

}  // namespace casewright
