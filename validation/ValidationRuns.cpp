/*
 * Runs the validation suite from the window's buttons, for the selected candidate or for the whole
 * list, and shows the verdicts in the form. ValidateSelected does the work for both: it runs the
 * suite through a RecordingHost, which passes each test's start and verdict to a JUnitSuiteLog,
 * and returns the reason for a failure, empty for a pass. Validate All selects the candidates one
 * after another, gathers their reasons and suites, and writes its files once the loop has ended
 * without a stop.
 */
#include "validation/ValidationRuns.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "form/ReportLine.h"
#include "form/ReportLog.h"
#include "platform/Error.h"
#include "platform/ThreadPriority.h"
#include "strings/CandidateStep.h"
#include "validation/ValidationJUnit.h"

namespace casewright {

bool FormValidationHost::ShowErrorDialog() const { return form_.ShowErrorDialogCheckBox.Checked(); }

void FormValidationHost::ShowMessage(const std::string& text, const std::string& caption) {
    form_.Host().ShowMessage(text, caption);
}

namespace {

// The suite's host that also notes the test a candidate failed and each test's verdict and time.
class RecordingHost : public FormValidationHost {
public:
    RecordingHost(TMainForm& form, JUnitSuiteLog& log) : FormValidationHost(form), log_(log) {}
    void TestStarting(const ValidationTest& test) override { log_.Started(test); }
    void TestFinished(const ValidationTest& test, bool passed) override {
        log_.Finished(passed);
        // The address stays valid after the suite returns, because the tests lie in a static
        // array. The suite stops at its first false verdict, so this is the test that ended it.
        if (!passed) failed_ = &test;
    }
    const ValidationTest* Failed() const { return failed_; }

private:
    JUnitSuiteLog& log_;
    const ValidationTest* failed_ = nullptr;
};

// Gives "ValidateTerminator (Validate11)". A test numbered 0, such as ValidateReferenceCounts,
// appears by name alone.
std::string FailedTestText(const ValidationTest& test) {
    std::string text = test.Name;
    if (test.Number > 0) text += " (Validate" + std::to_string(test.Number) + ")";
    return text;
}

// Validates the selected candidate and adds its line; why it failed (kept as its line's
// tooltip), or empty when it passed. `log` gets each test's verdict and time.
std::string ValidateSelected(TMainForm& form, JUnitSuiteLog& log) {
    // On its own a Validate names its candidate in the progress display from the start.
    const bool alone = !form.RunActive();
    const CommandScope run(form, form.ValidateButton.DesignCaption(), 1);
    // Within Validate All the caller has already announced the candidate, and it also calls
    // CandidateDone itself.
    if (alone) form.CandidateStarting(form.ChosenName());
    std::string reason;
    std::string line;
    CandidateStep([&] {
        form.ValidateButton.SetCaption(RunningCaption);
        form.ValidationEdit.SetColour(EditColour::Blue);
        form.Repaint();
        const std::string name = form.SelectedName();
        const std::string digit = form.SelectedDigit();
        RecordingHost host(form, log);
        const bool passed = RunValidationSuite(host);
        // The reason must be non-empty for a failure, since callers tell pass from fail by it
        // alone. The host is local to this step, so its failed test is read here.
        if (!passed) reason = host.Failed() ? "failed " + FailedTestText(*host.Failed()) : "failed";
        form.ValidationEdit.SetColour(passed ? EditColour::Green : EditColour::Red);
        line = ValidationLine(name, digit, passed);
        form.ReportRichEdit.Add(line);
        form.ValidateButton.RestoreCaption();
    }, [&](const std::exception& failure) {
        reason = "failed with an error: " + ErrorMessage(failure);
        // The line is built anew because the name and digit above are local to the step that the
        // error left.
        line = ValidationLine(form.SelectedName(), form.SelectedDigit(), false);
        form.ReportRichEdit.Add(line);
    });
    if (!reason.empty()) {
        form.Figures.KeepForLine(line, std::string(LineName(line)) + " " + reason);
        // Comes after the step so that both kinds of failure pass through it. For an error this
        // call also closes the test that was running.
        log.Failed(reason);
    }
    if (alone) form.CandidateDone();
    return reason;
}

// The JUnit file must not take the place of the result file it is written beside.
void CheckJUnitBesideResultFile(const std::string& junit, const std::string& resultFile) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Canonical paths make different spellings of an existing file compare equal, for example one
    // that goes through a link or "..". When either path cannot be resolved no comparison is made
    // and the run goes ahead.
    const fs::path a = fs::weakly_canonical(junit, error);
    const fs::path b = error ? fs::path() : fs::weakly_canonical(resultFile, error);
    if (!error && a == b)
        throw Error("--junit " + junit + ": that is the validation result file, which the run appends to");
}

}  // namespace

void ValidateButtonClick(TMainForm& form) {
    // ValidateSelected needs a log to write to; a single Validate produces no JUnit file, so this
    // one is dropped.
    JUnitSuiteLog unused("", "");
    ValidateSelected(form, unused);
}

void ValidateAllButtonClick(TMainForm& form) {
    // The path checks come before the caption, the priority and the selection change, so a refused
    // path leaves the window as it was.
    CheckResultFileWritable(form.ValidationFileName);
    if (!form.JUnitFileName.empty()) {
        CheckJUnitFile(form.JUnitFileName);
        CheckJUnitBesideResultFile(form.JUnitFileName, form.ValidationFileName);
    }
    form.ValidateAllButton.SetCaption(RunningCaption);
    form.Repaint();
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
    RadioGroup& list = form.FunctionSelectionRadioGroup;
    const int count = list.ItemCount();
    int validated = 0;
    std::vector<std::string> failed;
    std::vector<JUnitSuite> suites;
    {
        const CommandScope run(form, form.ValidateAllButton.DesignCaption(), count);
        for (int i = 0; i < count; ++i) {
            // Asked between candidates, so one that has begun completes its suite or fails and
            // still gets its line.
            if (form.StopBeforeNextCandidate()) break;
            // Selecting comes first: SelectedDigit and ValidateSelected both work on the current
            // selection, not on i.
            list.SetItemIndex(i);
            form.CandidateStarting(list.Item(i));
            JUnitSuiteLog log(list.Item(i), form.SelectedDigit());
            const std::string reason = ValidateSelected(form, log);
            suites.push_back(std::move(log).Finish(NotReachedText));
            ++validated;
            if (!reason.empty()) failed.push_back(list.Item(i) + " " + reason);
            form.CandidateDone();
            form.Repaint();
        }
    }
    // The Validation field shows the last candidate's verdict; the status line tells them all.
    std::string status = "Validate All: " + std::to_string(validated - static_cast<int>(failed.size())) + " of " +
                         std::to_string(validated) + " passed";
    // With five candidates run and two failed: "Validate All: 3 of 5 passed; A failed
    // ValidateTerminator (Validate11), B failed with an error: ...". After a stop the total covers
    // just those run.
    for (std::size_t k = 0; k < failed.size(); ++k) status += (k == 0 ? "; " : ", ") + failed[k];
    form.Figures.ShowStatus(status);
    form.ValidateAllButton.RestoreCaption();
    // A stopped run keeps its lines in the report and writes no block.
    if (form.RunStopped()) return;
    // The result block goes first, so an error thrown while appending it leaves the JUnit file
    // unwritten.
    AppendResultBlock(form, form.ValidationFileName, ResultKind::Validation);
    if (!form.JUnitFileName.empty())
        WriteJUnitFile(form.JUnitFileName, JUnitText("Validate All", suites, ThisRunProperties()));
}

void ConnectValidationRuns(TMainForm& form) {
    // The handlers hold the form by reference, so it must outlive any click they answer.
    form.ValidateButton.OnClick = [&form] { ValidateButtonClick(form); };
    form.ValidateAllButton.OnClick = [&form] { ValidateAllButtonClick(form); };
}

}  // namespace casewright
