/*
 * Connects the form's own buttons to their handlers, hands the report to the file and print
 * writers, and keeps the progress of a run with its estimate of the time left. A run's loop asks
 * StopBeforeNextCandidate, then calls CandidateStarting and CandidateDone around each candidate.
 * The first start sets the time from which the estimate counts, and each completion updates the
 * count before the estimate is made from it. Widgets, dialogs, printing and the clock are reached
 * through the Toolkit reference, which must outlive the form.
 */
#include "form/MainForm.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "form/ResultWriters.h"
#include "platform/Error.h"

namespace casewright {

namespace {

// Names in table order, so an item's index in the radio group is also its row in the candidate
// table. FunctionSelectionRadioGroupClick relies on this when it passes the index on; sorting or
// filtering the names here would select the wrong candidate.
std::vector<std::string> CandidateNames() {
    std::vector<std::string> names;
    names.reserve(CandidateCount);
    for (const CandidateRow& row : CandidateTable()) names.emplace_back(row.Name);
    return names;
}

// Where the result files are written: the current directory.
std::string CurrentDirectory() {
    // The overload with an error code does not throw. When the directory cannot be determined, for
    // example because it was removed, the relative path "." stands in and the save dialog can
    // still be opened.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string(".") : here.string();
}

}  // namespace

std::string ProgressText(const RunProgress& progress) {
    // Stopped is tested first, so a stopped run gets neither an estimate nor the plain count,
    // whatever the other fields hold.
    if (progress.Stopped)
        return progress.Command + ": stopped after " + std::to_string(progress.Done) + " of " +
               std::to_string(progress.Total) + ", no block written";
    std::string text = progress.Command + ": " + std::to_string(progress.Done) + " of " +
                       std::to_string(progress.Total);
    // A negative SecondsLeft means there is no estimate, the -1 of the two functions below. A
    // finished run shows its count alone even if an old estimate is still stored.
    if (progress.SecondsLeft < 0 || progress.Finished) return text;
    // Integer division rounds up to the next multiple of 5: 41 gives 45 / 5 * 5 = 45, and 45 stays
    // 45. From 56 on the result is 60, so the text changes to minutes and "60 s" is not shown.
    const int seconds = (progress.SecondsLeft + 4) / 5 * 5;
    if (seconds < 60) return text + ", about " + std::to_string(seconds) + " s left";
    // Rounds the unrounded seconds to the nearest minute: 89 gives 119 / 60 = 1, 90 gives 2. The
    // smallest value that gets here is 56, which gives 86 / 60 = 1, so the text does not say 0
    // min.
    return text + ", about " + std::to_string((progress.SecondsLeft + 30) / 60) + " min left";
}

int EstimatedSecondsLeft(std::chrono::steady_clock::duration elapsed, int done, int total) {
    // done < 1 also guards the division by done below.
    if (done < 1 || done >= total || elapsed < EstimateAfter) return -1;
    using Milliseconds = std::chrono::duration<long long, std::milli>;
    const long long taken = std::chrono::duration_cast<Milliseconds>(elapsed).count();
    // Multiplies before dividing to keep the precision, in 64 bits so that the product has room.
    // With 10000 ms taken for 3 of 10 candidates, 10000 * 7 / 3 = 23333 ms are left.
    const long long left = taken * (total - done) / done;  // milliseconds
    // Adding 999 rounds up to whole seconds: 23333 ms become 24 s, and a remainder of 1 ms still
    // counts as 1 s.
    return static_cast<int>((left + 999) / 1000);
}

// weights holds one entry per step in the order the run takes them, because the first done entries
// are counted as finished. Its size serves as the total. With weights 1, 1, 3, 5 and two steps
// done in 10 s, the result is 10 * 8 / 2 = 40 s, where the plain pace would say 10 s.
int WeightedSecondsLeft(std::chrono::steady_clock::duration elapsed, int done, const std::vector<double>& weights) {
    const int total = static_cast<int>(weights.size());
    if (done < 1 || done >= total || elapsed < EstimateAfter) return -1;
    double weightDone = 0, weightLeft = 0;
    // The conditional picks which of the two sums the weight is added to, so one pass fills both.
    for (int i = 0; i < total; ++i) (i < done ? weightDone : weightLeft) += weights[static_cast<std::size_t>(i)];
    // Written as negated comparisons so that a NaN among the weights fails them too and gives -1.
    // A finished part of weight zero is refused here as well, since it would be the divisor.
    if (!(weightDone > 0) || !(weightLeft >= 0)) return -1;
    const double seconds = std::chrono::duration<double>(elapsed).count() * weightLeft / weightDone;
    return static_cast<int>(std::ceil(seconds));
}

TMainForm::TMainForm(Toolkit& toolkit)
    : FunctionSelectionRadioGroup(EntryOf(ControlId::FunctionSelectionRadioGroup), CandidateNames()),
      toolkit_(toolkit) {
    // Item 0 is chosen at design time; the handler is connected afterwards, so choosing it
    // runs nothing.
    FunctionSelectionRadioGroup.SetItemIndex(0);
    // The handlers capture this, so they are valid only while this form exists at its address. The
    // deleted copy operations in the class keep a copy from carrying handlers that point to
    // another form.
    FunctionSelectionRadioGroup.OnClick = [this] { FunctionSelectionRadioGroupClick(); };
    ClearButton.OnClick = [this] { ClearButtonClick(); };
    SaveReportSpeedButton.OnClick = [this] { SaveReportSpeedButtonClick(); };
    PrintReportSpeedButton.OnClick = [this] { PrintReportSpeedButtonClick(); };

    // Expands the control list once more, here to the address of each member, so controls_ has the
    // same order as ControlId and MainFormControls. The pointers refer to members of this form and
    // own nothing.
    controls_ = {
#define CASEWRIGHT_CONTROL_POINTER(Type, Name, ...) &Name,
        CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_POINTER)
#undef CASEWRIGHT_CONTROL_POINTER
    };
}

void TMainForm::SetCaption(std::string caption) {
    // Setting the caption it already has is no change, so OnCaptionChanged does not run for it.
    if (caption == caption_) return;
    caption_ = std::move(caption);
    if (OnCaptionChanged) OnCaptionChanged();
}

// Compares the names exactly, with upper and lower case distinct. The names are the member names
// of the control list, for example "ClearButton", not the captions. The control returned can be
// changed although the method is const, since only the pointers are part of the form's constness.
Control* TMainForm::FindControl(const std::string& name) const {
    for (Control* control : controls_) {
        if (control->Name() == name) return control;
    }
    return nullptr;
}

void TMainForm::FunctionSelectionRadioGroupClick() {
    SelectCandidate(FunctionSelectionRadioGroup.ItemIndex());
}

void TMainForm::ClearButtonClick() { ReportRichEdit.Clear(); }

void TMainForm::SaveReportSpeedButtonClick() {
    const std::vector<SaveFormat>& formats = SaveFormats();
    SaveDialogRequest request;
    // The filters go in the order of SaveFormats, because the answer's Filter is used below as an
    // index into that same list.
    for (const SaveFormat& format : formats) request.Filters.push_back(format.Filter);
    // The dialog opens beside the result files, not in the executable's directory, which on
    // this platform is not where users keep their results.
    request.InitialDirectory = CurrentDirectory();
    request.FileName = ResultsFileName;
    request.OverwritePrompt = true;
    request.HideReadOnly = true;
    request.Resizable = true;
    const std::optional<SaveDialogAnswer> chosen = toolkit_.AskSaveFileName(request);
    // A cancelled dialog ends here, before a writer is made, so no file is touched.
    if (!chosen) return;
    // Checked before it is used as an index. It counts from 0: with two formats, 0 and 1 are
    // accepted and 2 throws.
    if (chosen->Filter >= formats.size()) throw Error("The save dialog chose no file type");
    formats[chosen->Filter].MakeWriter(chosen->FileName)->Write(ReportRecord());
}

void TMainForm::PrintReportSpeedButtonClick() {
    ReportPrintJob(toolkit_, "UpperCase Report").Write(ReportRecord());
}

// The environment is passed as a function, so it is not collected while the record is being built.
// That function captures this, so a writer has to ask for it while the form still exists.
ResultRecord TMainForm::ReportRecord() {
    return ResultRecord(ReportRichEdit.Lines(),
                        [this] { return CurrentResultEnvironment(toolkit_.ExecutableFileName()); });
}

// Leaves the pointer null, so nothing may dereference ResultFileLines afterwards. A second call
// does nothing.
void TMainForm::FormDestroy() { ResultFileLines.reset(); }

// Uses the item index without checking it, so an item has to be chosen. Where there may be none,
// ChosenName tests the range and returns an empty name.
std::string TMainForm::SelectedName() const {
    return FunctionSelectionRadioGroup.Item(FunctionSelectionRadioGroup.ItemIndex());
}

// Reads SelectedFunction, not the radio group. It therefore matches SelectedName only once the
// chosen index has been passed on through FunctionSelectionRadioGroupClick.
std::string TMainForm::SelectedDigit() const { return AlignmentDigit(SelectedFunction); }

std::string TMainForm::ChosenName() const {
    const RadioGroup& list = FunctionSelectionRadioGroup;
    const int index = list.ItemIndex();
    return index >= 0 && index < list.ItemCount() ? list.Item(index) : std::string();
}

void TMainForm::CandidateStarting(const std::string& name) {
    if (!RunActive()) return;
    progress_.Running = name;
    // Set only while empty, so later candidates of the run leave the first start time alone and
    // the elapsed time covers all candidates done.
    if (!firstCandidateStart_) firstCandidateStart_ = toolkit_.Now();
    toolkit_.ShowProgress(progress_);
}

// Records the stop in progress_, where RunStopped and ProgressText find it. The request itself is
// not cleared here, so asking again gives the same answer until Stop.Clear is called.
bool TMainForm::StopBeforeNextCandidate() {
    if (!Stop.Requested()) return false;
    progress_.Stopped = true;
    return true;
}

void TMainForm::CandidateDone() {
    if (!RunActive()) return;
    // Counted before the estimate, because the elapsed time taken below already includes this
    // candidate.
    ++progress_.Done;
    progress_.Running.clear();
    // Falls back to the start of the run when no candidate start was recorded.
    const auto elapsed = toolkit_.Now() - firstCandidateStart_.value_or(runStart_);
    // Weights are used only when there is exactly one for each step; with another number, weight i
    // would not belong to step i. A run without weights has size 0 against its Total and so takes
    // the plain pace.
    progress_.SecondsLeft = static_cast<int>(runWeights_.size()) == progress_.Total
                                ? WeightedSecondsLeft(elapsed, progress_.Done, runWeights_)
                                : EstimatedSecondsLeft(elapsed, progress_.Done, progress_.Total);
    toolkit_.ShowProgress(progress_);
}

}  // namespace casewright
