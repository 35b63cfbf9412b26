/*
 * Carries out the benchmark commands as button handlers that nest: Bench Test 1 and 2 call
 * Benchmark All, which runs the single Benchmark for the list items in turn. A handler opens a
 * CommandScope, and the longer runs then make a RecordedRun inside it; a nested handler sees the
 * active run and skips the steps that belong to a run of its own, such as the time weights. The
 * candidate passes between them through the form's selection, so an item is selected before its
 * step. Results go to the report and the session, and an unstopped Benchmark All also appends a
 * block to the result file.
 */
#include "benchmark/BenchmarkRuns.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <vector>
#include <optional>
#include <string>

#include "benchmark/BenchmarkRecords.h"
#include "benchmark/ResultAnalysis.h"
#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "form/ReportLine.h"
#include "form/ReportLog.h"
#include "harness/Workloads.h"
#include "results/BenchmarkJson.h"
#include "results/ChartData.h"
#include "platform/Error.h"
#include "platform/ThreadPriority.h"
#include "strings/CandidateStep.h"

namespace casewright {

namespace {

// One Benchmark as a step of a longer run.
void BenchmarkAsStep(TMainForm& form, Session& session) {
    // The click below finds a run active and skips its own CandidateStarting and CandidateDone, so
    // this step makes both calls around it.
    form.CandidateStarting(form.ChosenName());
    BenchmarkButtonClick(form, session);
    form.CandidateDone();
}

// Each item's share of a Benchmark All's time: its workload time in the newest benchmark JSON
// file beside the result file (calls times nanoseconds per call, all repetitions); an item
// the file lacks gets the mean of the others. None without such a file.
std::vector<double> ItemWeights(const TMainForm& form) {
    const std::filesystem::path resultFile(form.BenchmarkFileName);
    std::vector<double> weights;
    try {
        // A result file name without a folder has an empty parent path; the current folder is
        // searched then.
        const std::vector<std::string> files =
            LatestJsonFiles(resultFile.has_parent_path() ? resultFile.parent_path().string() : std::string("."),
                            resultFile.filename().string());
        if (files.empty()) return {};
        std::map<std::string, double> seconds;
        for (const CandidateResult& candidate : ReadBenchmarkJson(files.back()).Candidates) {
            double sum = 0;
            for (Workload w : AllWorkloads) {
                if (!candidate.Workloads[w]) continue;
                const WorkloadFigures& f = candidate.Workloads[w]->Figures;
                // A repetition of 1,000,000 calls at 200 ns each adds 0.2 s, so three of them give
                // a weight of 0.6.
                for (double ns : f.RepetitionNs) sum += ns * static_cast<double>(f.CallsPerRepetition) * 1e-9;
            }
            // A candidate without any measured time stays out of the map and so gets the mean
            // below, not a weight of 0.
            if (sum > 0) seconds[candidate.Name] = sum;
        }
        if (seconds.empty()) return {};
        double mean = 0;
        // Candidates of 2 s and 4 s give 1 + 2 = 3 s. The check above keeps the divisor from being
        // 0.
        for (const auto& [name, value] : seconds) mean += value / static_cast<double>(seconds.size());
        const RadioGroup& list = form.FunctionSelectionRadioGroup;
        for (int i = 0; i < list.ItemCount(); ++i) {
            const auto found = seconds.find(list.Item(i));
            weights.push_back(found == seconds.end() ? mean : found->second);
        }
    } catch (const std::exception&) {
        // An unreadable file only costs the estimate its weights.
        return {};
    }
    return weights;
}

// Without an earlier file, each item's weight from the sample (SampledWeights) of its entry in
// the candidate table. Nothing of it is recorded or shown.
std::vector<double> SampledItemWeights(const TMainForm& form) {
    std::map<std::string, UpperCaseFunction> entries;
    for (const CandidateRow& row : CandidateTable()) entries[row.Name] = row.Entry;
    const RadioGroup& list = form.FunctionSelectionRadioGroup;
    std::vector<UpperCaseFunction> items;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const auto found = entries.find(list.Item(i));
        // An item without a table row keeps its place as a null entry, because weights and list
        // items are matched by position.
        items.push_back(found == entries.end() ? nullptr : found->second);
    }
    return SampledWeights(items);
}

}  // namespace

// Scales each workload's fastest sample up to the full workload and adds the results. A count of
// 250 over 100 passes is 2.5 ticks a pass, which is then multiplied by the workload's passes and
// BenchRepeats; dividing as double keeps the half tick.
double SampledWorkloadTicks(const std::array<std::int64_t, WorkloadCount>& fastestCounts) {
    double ticks = 0;
    for (Workload w : AllWorkloads) {
        const std::size_t i = WorkloadIndex(w);
        ticks += static_cast<double>(fastestCounts[i]) / SamplePasses[i] * ShapeOf(w).Passes * BenchRepeats;
    }
    return ticks;
}

// Samples the entries in order and fills the gaps afterwards, since the mean is known only at the
// end. With one entry at 6 ticks, one that fails and one null, the sum is 6 over two sampled
// entries, so the weights are 6, 0 and 3.
std::vector<double> SampledWeights(std::span<const UpperCaseFunction> entries) {
    std::vector<double> weights;
    double sum = 0;
    int sampled = 0;
    for (UpperCaseFunction entry : entries) {
        double weight = -1;  // not sampled
        if (entry) {
            try {
                std::array<std::int64_t, WorkloadCount> fastest{};
                for (Workload w : AllWorkloads)
                    fastest[WorkloadIndex(w)] =
                        BestCount(TimeWorkload(entry, w, SamplePasses[WorkloadIndex(w)], SampleRepetitions));
                weight = SampledWorkloadTicks(fastest);
            } catch (const std::exception&) {
                // The failed entry still counts as sampled below, so its 0 lowers the mean given
                // to null entries.
                weight = 0;
            }
            sum += weight;
            ++sampled;
        }
        weights.push_back(weight);
    }
    // Also empty when every sampled entry failed: weights that are all 0 would say nothing about
    // how the time is shared.
    if (sampled == 0 || !(sum > 0)) return {};
    for (double& weight : weights)
        if (weight < 0) weight = sum / sampled;
    return weights;
}

// Times both workloads in one guarded step, analyses in a second and then records, so that a
// failure in either step still reaches the recording. The check for an active run must come before
// the CommandScope, which makes this command a run itself.
void BenchmarkButtonClick(TMainForm& form, Session& session) {
    // On its own a Benchmark shows its caption and its candidate before the workloads start;
    // as a step of a longer run it repaints only where that run does.
    const bool alone = !form.RunActive();
    const CommandScope run(form, form.BenchmarkButton.DesignCaption(), 1);
    PerWorkload<std::optional<WorkloadRun>> runs;
    std::string line, error;
    const bool ran = CandidateStep([&] {
        const std::string name = form.SelectedName();
        const std::string digit = form.SelectedDigit();
        form.BenchmarkButton.SetCaption(RunningCaption);
        if (alone) {
            form.CandidateStarting(name);
            form.Repaint();
        }
        // Each run is stored before its score is read, so when the second workload fails the first
        // one's figures are still there to be recorded.
        const int bench1 = (runs[Workload::Bench1] = RunBenchmark1(SelectedFunction))->Score;
        const int bench2 = (runs[Workload::Bench2] = RunBenchmark2(SelectedFunction))->Score;
        // The total is a 32-bit sum.
        const auto total = static_cast<std::int32_t>(static_cast<std::uint32_t>(bench1) +
                                                     static_cast<std::uint32_t>(bench2));
        // Two scores of 2,000,000,000 show as -294967296: the unsigned addition wraps, where a
        // signed one would be undefined.
        form.RuntimeEdit.SetText(std::to_string(total));
        line = BenchmarkLine(name, digit, bench1, bench2, total);
        form.ReportRichEdit.Add(line);
    }, [&](const std::exception& failure) {
        // The name and digit are read from the form again because those of the failed step were
        // local to it.
        line = BenchmarkFailureLine(form.SelectedName(), form.SelectedDigit());
        error = ErrorMessage(failure);
        form.ReportRichEdit.Add(line);
    });
    // The analysis is not the candidate's: an error of it goes to the status line, and the
    // candidate keeps its one result line.
    std::string analysisError;
    // A failed candidate skips the analysis and keeps the "Running" caption; an error of the
    // analysis itself still lets the caption be restored.
    if (ran) {
        CandidateStep([&] {
            SortResults(form);
            ShowSpread(form);
            ShowAlignmentSpread(form);
        }, [&](const std::exception& failure) { analysisError = ErrorMessage(failure); });
        form.BenchmarkButton.RestoreCaption();
    }
    RecordBenchmark(form, session, line, runs, error);
    if (!analysisError.empty())
        form.Figures.ShowStatus("The sort and the spreads stopped after " + form.SelectedName() + ": " + analysisError);
    if (alone) form.CandidateDone();
}

// Runs the whole list as one command, or as part of a sequence. The file check comes before the
// caption, the priority and any timing are touched.
void BenchmarkAllButtonClick(TMainForm& form, Session& session) {
    CheckResultFileWritable(form.BenchmarkFileName);
    form.BenchmarkAllButton.SetCaption(RunningCaption);
    form.Repaint();
    // Raised before the sample and before this run's own baseline, so that both are timed at the
    // priority the candidates get.
    NotePriorityRaise(session, SetCurrentThreadPriority(ThreadPriority::AboveNormal));
    RadioGroup& list = form.FunctionSelectionRadioGroup;
    const int count = list.ItemCount();
    // The weights come before the run's start (its context, its baseline), so the sample
    // changes none of its figures; weights given for the run already are kept.
    if (!form.RunActive() && !form.HasNextRunWeights()) {
        std::vector<double> weights = ItemWeights(form);
        if (weights.empty()) weights = SampledItemWeights(form);
        form.SetNextRunWeights(std::move(weights));
    }
    const CommandScope run(form, form.BenchmarkAllButton.DesignCaption(), count);
    RecordedRun recording(form, session, run);
    for (int i = 0; i < count; ++i) {
        if (form.StopBeforeNextCandidate()) break;
        // The Benchmark takes its candidate from the selection, so this must precede the step. The
        // selection stays on the last item reached.
        list.SetItemIndex(i);
        BenchmarkAsStep(form, session);
        // The count passed is of finished candidates, hence i + 1: in a list of 25 a measurement
        // is due after 10, 20 and 25.
        if (DriftMeasurementDue(i + 1, count)) MeasureDriftBaseline(session);
        form.Repaint();
    }
    form.BenchmarkAllButton.RestoreCaption();
    // A stopped run keeps its lines in the report and writes no block.
    if (form.RunStopped()) return;
    // Appended at the end of each complete pass, so Bench Test 1 leaves three blocks, while Finish
    // writes the records only in the outermost scope.
    AppendResultBlock(form, form.BenchmarkFileName, ResultKind::Benchmark);
    recording.Finish();
}

void BenchTest1ButtonClick(TMainForm& form, Session& session) {
    form.BenchTest1Button.SetCaption(RunningCaption);
    form.Repaint();
    {
        // The step count covers all the passes: a list of 40 items makes 120 steps. The nested
        // Benchmark All runs open scopes of their own inside this one.
        const int runs = 3;
        const CommandScope run(form, form.BenchTest1Button.DesignCaption(),
                               runs * form.FunctionSelectionRadioGroup.ItemCount());
        RecordedRun recording(form, session, run);
        for (int i = 0; i < runs && !form.RunStopped(); ++i) BenchmarkAllButtonClick(form, session);
        recording.Finish();
    }
    form.BenchTest1Button.RestoreCaption();
}

void BenchTest2ButtonClick(TMainForm& form, Session& session) {
    form.BenchTest2Button.SetCaption(RunningCaption);
    form.Repaint();
    {
        const int firstItem = 1;
        const int lastItem = 3;
        // Each of the three items takes one Benchmark and one pass over the list: with 40 items, 3
        // * (1 + 40) = 123 steps.
        const int steps = (lastItem - firstItem + 1) * (1 + form.FunctionSelectionRadioGroup.ItemCount());
        const CommandScope run(form, form.BenchTest2Button.DesignCaption(), steps);
        RecordedRun recording(form, session, run);
        for (int i = firstItem; i <= lastItem; ++i) {
            if (form.StopBeforeNextCandidate()) break;
            // Set anew each time, because the Benchmark All of the previous turn moved the
            // selection through the list. Indices start at 0, so items 1 to 3 are the second to
            // fourth entries.
            form.FunctionSelectionRadioGroup.SetItemIndex(i);
            BenchmarkAsStep(form, session);
            BenchmarkAllButtonClick(form, session);
            if (form.RunStopped()) break;
        }
        recording.Finish();
    }
    form.BenchTest2Button.RestoreCaption();
}

// Leaves the selection alone, so all its steps time the same candidate.
void SpreadTestButtonClick(TMainForm& form, Session& session) {
    const CommandScope run(form, form.SpreadTestButton.DesignCaption(), SpreadTestRuns);
    RecordedRun recording(form, session, run);
    for (int i = 0; i < SpreadTestRuns; ++i) {
        if (form.StopBeforeNextCandidate()) break;
        BenchmarkAsStep(form, session);
        form.Repaint();
    }
    recording.Finish();
}

// The handlers hold references, not copies: form and session must both exist whenever a click can
// arrive.
void ConnectBenchmarkRuns(TMainForm& form, Session& session) {
    form.BenchmarkButton.OnClick = [&form, &session] { BenchmarkButtonClick(form, session); };
    form.BenchmarkAllButton.OnClick = [&form, &session] { BenchmarkAllButtonClick(form, session); };
    form.BenchTest1Button.OnClick = [&form, &session] { BenchTest1ButtonClick(form, session); };
    form.BenchTest2Button.OnClick = [&form, &session] { BenchTest2ButtonClick(form, session); };
    form.SpreadTestButton.OnClick = [&form, &session] { SpreadTestButtonClick(form, session); };
    form.CleanResultsButton.OnClick = [&form] { CleanResultsButtonClick(form); };
    form.AlignCheckButton.OnClick = [&form] { AlignCheckButtonClick(form); };
    form.MaxSpreadBenchPercentageEdit.OnClick = [&form] { MaxSpreadBenchPercentageEditClick(form); };
}

}  // namespace casewright
