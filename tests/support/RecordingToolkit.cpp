/*
 * Records calls instead of acting on them: each method adds its name to one common list, which
 * keeps the order across methods, and those with arguments store them in a list or field of their
 * own. Tests read these back, and can hook into repaints and progress through callbacks.
 */
#include "support/RecordingToolkit.h"

#include <algorithm>

namespace casewright::testing {

void RecordingToolkit::Repaint() {
    calls_.emplace_back("Repaint");
    // The callback runs after the recording, so it already finds this call in the list.
    if (OnRepaint) OnRepaint();
}

void RecordingToolkit::ShowMessage(const std::string& text, const std::string& caption) {
    calls_.emplace_back("ShowMessage");
    messages_.push_back({text, caption});
}

void RecordingToolkit::CopyToClipboard(const std::string& text) {
    calls_.emplace_back("CopyToClipboard");
    // Each copy replaces the former text.
    clipboard_ = text;
}

std::optional<SaveDialogAnswer> RecordingToolkit::AskSaveFileName(const SaveDialogRequest& request) {
    calls_.emplace_back("AskSaveFileName");
    saveRequests_.push_back(request);
    return saveAnswer_;
}

void RecordingToolkit::PrintReport(const std::vector<std::string>& lines,
                                   const std::string& documentTitle) {
    calls_.emplace_back("PrintReport");
    prints_.push_back({lines, documentTitle});
}

void RecordingToolkit::PostBatchMessage() {
    calls_.emplace_back("PostBatchMessage");
    ++batchMessages_;
}

void RecordingToolkit::Quit(int exitCode) {
    calls_.emplace_back("Quit");
    // The code is only noted and the caller runs on.
    quitCodes_.push_back(exitCode);
}

void RecordingToolkit::ShowProgress(const RunProgress& progress) {
    calls_.emplace_back("ShowProgress");
    progress_.push_back(progress);
    if (OnProgress) OnProgress(progress);
}

int RecordingToolkit::CountOf(const std::string& call) const {
    // Names must match exactly; one that was not recorded gives 0.
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

}  // namespace casewright::testing
