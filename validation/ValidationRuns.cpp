/*
 * Runs the validation suite for one candidate or for the whole list and shows the verdicts in the
 * form. The list run selects each item and then calls the single run's handler, which reads its
 * candidate back from the form. That handler looks at RunActive before opening its own
 * CommandScope, and when a run is already active it leaves the progress notices to its caller.
 */
#include "validation/ValidationRuns.h"

#include <exception>

#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "form/ReportLine.h"
#include "form/ReportLog.h"
#include "platform/ThreadPriority.h"
#include "strings/CandidateStep.h"

namespace casewright {

bool FormValidationHost::ShowErrorDialog() const { return form_.ShowErrorDialogCheckBox.Checked(); }

void FormValidationHost::ShowMessage(const std::string& text, const std::string& caption) {
    form_.Host().ShowMessage(text, caption);
}

void ValidateButtonClick(TMainForm& form) {
    // On its own a Validate names its candidate in the progress display from the start.
    const bool alone = !form.RunActive();
    const CommandScope run(form, form.ValidateButton.DesignCaption(), 1);
    if (alone) form.CandidateStarting(form.ChosenName());
    CandidateStep([&] {
        form.ValidateButton.SetCaption(RunningCaption);
        form.ValidationEdit.SetColour(EditColour::Blue);
        form.Repaint();
        const std::string name = form.SelectedName();
        const std::string digit = form.SelectedDigit();
        FormValidationHost host(form);
        const bool passed = RunValidationSuite(host);
        form.ValidationEdit.SetColour(passed ? EditColour::Green : EditColour::Red);
        form.ReportRichEdit.Add(ValidationLine(name, digit, passed));
        form.ValidateButton.RestoreCaption();
    }, [&](const std::exception&) {
        // Name and digit are read again because the locals of the interrupted step are gone.
        form.ReportRichEdit.Add(ValidationLine(form.SelectedName(), form.SelectedDigit(), false));
    });
    if (alone) form.CandidateDone();
}

void ValidateAllButtonClick(TMainForm& form) {
    // Comes first so that an unwritable file is met before the whole list is run, not at the
    // append after it.
    CheckResultFileWritable(form.ValidationFileName);
    form.ValidateAllButton.SetCaption(RunningCaption);
    form.Repaint();
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
    RadioGroup& list = form.FunctionSelectionRadioGroup;
    const int count = list.ItemCount();
    {
        const CommandScope run(form, form.ValidateAllButton.DesignCaption(), count);
        for (int i = 0; i < count; ++i) {
            // Asked before the selection moves, so a stopped run leaves the list on the last
            // candidate validated.
            if (form.StopBeforeNextCandidate()) break;
            list.SetItemIndex(i);
            form.CandidateStarting(list.Item(i));
            // A failed verdict or an error caught in the step only adds its line, and the loop
            // goes on.
            ValidateButtonClick(form);
            form.CandidateDone();
            form.Repaint();
        }
    }
    form.ValidateAllButton.RestoreCaption();
    // A stopped run keeps its lines in the report and writes no block.
    if (form.RunStopped()) return;
    AppendResultBlock(form, form.ValidationFileName, ResultKind::Validation);
}

void ConnectValidationRuns(TMainForm& form) {
    // The handlers keep a reference to the form, which must outlive them.
    form.ValidateButton.OnClick = [&form] { ValidateButtonClick(form); };
    form.ValidateAllButton.OnClick = [&form] { ValidateAllButtonClick(form); };
}

}  // namespace casewright
