// TMainForm: the main window's state without a toolkit. Every control of the control list by
// its name, with its design-time caption or text, tooltip and read-only state; the window's
// caption and fields; the handlers that need nothing but the form (selection, Clear, Save, Print). The validation
// and benchmark commands connect their handlers to the buttons from their own layers.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/Controls.h"
#include "form/FiguresDisplay.h"
#include "form/MainFormControls.h"
#include "form/ResultWriter.h"
#include "form/Toolkit.h"
#include "platform/ProjectVersion.h"

namespace casewright {

class CommandScope;

// The window's caption at design time, replaced by the title during creation.
inline constexpr const char* MainFormDesignCaption = "Casewright for Velotrix Version " CASEWRIGHT_VERSION_TEXT;
inline constexpr const char* RunningCaption = "Running";
// The pane's tab stops in points, set at start-up.
inline constexpr int ReportTabStops[] = {120, 140, 170, 200, 240};

// A request to stop a long run after the candidate that runs now. The window asks for it
// (Escape, a close request during the run), and so may a signal handler: it only stores to a
// lock-free atomic, which a handler may do.
class StopRequest {
public:
    static_assert(std::atomic<bool>::is_always_lock_free);
    void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
    void Clear() noexcept { requested_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// What the progress field says: "Validate All: 5 of 121", with the estimate of the time left
// while there is one, "Benchmark All: 5 of 121, about 4 min left" (under a minute in steps of
// 5 s, "about 45 s left"; else in minutes, rounded), or "Benchmark All: stopped after 7 of 121,
// no block written" for a stopped run, whose result file gets no block.
std::string ProgressText(const RunProgress& progress);

// The time a run still takes, in seconds rounded up, at the pace of the candidates done so
// far: once at least one is done and EstimateAfter has passed since the run began (sooner the
// pace of one quick candidate says little); -1 before that and when none are left.
inline constexpr std::chrono::seconds EstimateAfter{2};
int EstimatedSecondsLeft(std::chrono::steady_clock::duration elapsed, int done, int total);
// The same where each step of the run has a weight, its expected share of the time (the
// candidate's workload time in an earlier run): the time so far scaled by the weight left
// over the weight done. Candidates differ several times over in their time, and the list
// runs them by family, so the plain pace of the first tenth is far off; their weights are not.
int WeightedSecondsLeft(std::chrono::steady_clock::duration elapsed, int done, const std::vector<double>& weights);

class TMainForm {
public:
    explicit TMainForm(Toolkit& toolkit);
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    Toolkit& Host() { return toolkit_; }

    // The window's caption.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    std::function<void()> OnCaptionChanged;

    // Repaints the window at once (the toolkit's Repaint).
    void Repaint() { toolkit_.Repaint(); }

    // Every control in the order of the design's table.
    const std::vector<Control*>& Controls() const { return controls_; }
    // The control of that name, or null.
    Control* FindControl(const std::string& name) const;

    // The controls of the window's control list (form/MainFormControls.h), each a member by
    // its name: Panel1, ValidateButton, FunctionSelectionRadioGroup (the 121 names of the
    // candidate table, item 0 chosen), ReportRichEdit, BitBtn1 (the toolkit's Close), ...
#define CASEWRIGHT_CONTROL_MEMBER(Type, Name, ...) Type Name{EntryOf(ControlId::Name)};
    CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_MEMBER)
#undef CASEWRIGHT_CONTROL_MEMBER

    // Window fields. ResultFileLines exists from start-up (FormCreate) to FormDestroy.
    std::unique_ptr<std::vector<std::string>> ResultFileLines;
    std::string ValidationFileName;
    std::string BenchmarkFileName;
    std::string ResultsFileName;
    // Validate All's verdicts as a JUnit XML file too (-v --junit FILE); empty for none.
    std::string JUnitFileName;

    // The benchmarks' per-call figures and the run's warnings, beside the scores.
    FiguresDisplay Figures;

    // Selection: stores the entry of the chosen row in SelectedFunction; "Invalid Function
    // Number" for no item. The radio group's click handler.
    void FunctionSelectionRadioGroupClick();
    // Removes all lines of the report; nothing else changes.
    void ClearButtonClick();
    // The save dialog; on confirmation the report goes to the chosen file (CR LF, no header).
    void SaveReportSpeedButtonClick();
    // Prints the report as one job titled "UpperCase Report".
    void PrintReportSpeedButtonClick();
    // The report's lines with the current environment, taken when a writer asks for it.
    ResultRecord ReportRecord();
    // Frees ResultFileLines.
    void FormDestroy();

    // The name of the chosen item and the alignment digit of SelectedFunction.
    std::string SelectedName() const;
    std::string SelectedDigit() const;
    // The chosen item's name, empty when no item is chosen (for the progress display).
    std::string ChosenName() const;

    // Progress of runs, carried by a CommandScope that names a run (form/CommandScope.h).
    // A candidate of the run starts, or is done. Outside every run they do nothing.
    void CandidateStarting(const std::string& name);
    void CandidateDone();
    const RunProgress& Progress() const { return progress_; }
    // Whether a run is going on, and whether any command is (the window's own included).
    bool RunActive() const { return runScope_ != nullptr; }
    bool CommandRunning() const { return commandDepth_ > 0; }
    // What the toolkit does at the start and the end of the outermost command (the window
    // drops the input made while a command runs); either may be empty.
    std::function<void()> OnCommandStart;
    std::function<void()> OnCommandEnd;

    // Stopping a run: the loops ask before each candidate; when a stop was requested the run
    // is marked stopped and goes no further. Commands made of runs (Bench Test 1 and 2) ask
    // RunStopped after each part.
    // The weights of the next run's steps (see WeightedSecondsLeft), taken by the run that
    // starts next; a run without them estimates by its pace.
    void SetNextRunWeights(std::vector<double> weights) { nextRunWeights_ = std::move(weights); }
    bool HasNextRunWeights() const { return !nextRunWeights_.empty(); }

    StopRequest Stop;
    bool StopBeforeNextCandidate();
    bool RunStopped() const { return progress_.Stopped; }

private:
    Toolkit& toolkit_;
    std::string caption_ = MainFormDesignCaption;
    std::vector<Control*> controls_;
    RunProgress progress_;
    std::chrono::steady_clock::time_point runStart_{};  // of the run, by the toolkit's clock
    // When the run's first candidate started: the time before it (the file check, the
    // baseline) does not recur, and the estimate leaves it out.
    std::optional<std::chrono::steady_clock::time_point> firstCandidateStart_;
    std::vector<double> runWeights_, nextRunWeights_;
    int commandDepth_ = 0;                 // command scopes open, nested
    const CommandScope* runScope_ = nullptr;  // the scope that carries the run, if any

    friend class CommandScope;
};

}  // namespace casewright
