// A toolkit for tests: records every call in order, answers the save dialog with a scripted
// file name, and lets a test look at the form whenever the window would repaint.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/Toolkit.h"

namespace casewright::testing {

struct RecordedMessage {
    std::string Text;
    std::string Caption;
    bool operator==(const RecordedMessage&) const = default;
};

struct RecordedPrint {
    std::vector<std::string> Lines;
    std::string Title;
};

class RecordingToolkit : public Toolkit {
public:
    void Repaint() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void CopyToClipboard(const std::string& text) override;
    std::optional<SaveDialogAnswer> AskSaveFileName(const SaveDialogRequest& request) override;
    void PrintReport(const std::vector<std::string>& lines,
                     const std::string& documentTitle) override;
    void PostBatchMessage() override;
    void Quit(int exitCode) override;
    std::string ExecutableFileName() override { return executable_; }
    std::vector<std::string> CommandLineParameters() override { return parameters_; }
    void ShowProgress(const RunProgress& progress) override;
    // A clock that stands still unless a test moves it, so that runs show no time left.
    std::chrono::steady_clock::time_point Now() override { return now_; }
    void AdvanceClock(std::chrono::steady_clock::duration by) { now_ += by; }

    // Every call by name, in order: "Repaint", "ShowMessage", "CopyToClipboard",
    // "AskSaveFileName", "PrintReport", "PostBatchMessage", "Quit", "ShowProgress".
    const std::vector<std::string>& Calls() const { return calls_; }
    int CountOf(const std::string& call) const;
    void ClearCalls() { calls_.clear(); }

    int Repaints() const { return CountOf("Repaint"); }
    const std::vector<RecordedMessage>& Messages() const { return messages_; }
    const std::string& Clipboard() const { return clipboard_; }
    const std::vector<SaveDialogRequest>& SaveRequests() const { return saveRequests_; }
    const std::vector<RecordedPrint>& Prints() const { return prints_; }
    int BatchMessages() const { return batchMessages_; }
    const std::vector<int>& QuitCodes() const { return quitCodes_; }
    const std::vector<RunProgress>& ProgressReports() const { return progress_; }

    // Scripting.
    void SetExecutableFileName(std::string path) { executable_ = std::move(path); }
    void SetCommandLineParameters(std::vector<std::string> parameters) {
        parameters_ = std::move(parameters);
    }
    // The answer of the next save dialogs: a path and the index of the chosen filter, or none
    // for Cancel.
    void AnswerSaveDialog(std::optional<std::string> path, std::size_t filter = 0) {
        saveAnswer_.reset();
        if (path) saveAnswer_ = SaveDialogAnswer{std::move(*path), filter};
    }
    // Runs at every Repaint, so a test can look at captions and colours during a run.
    std::function<void()> OnRepaint;
    // Runs at every ShowProgress.
    std::function<void(const RunProgress&)> OnProgress;

private:
    std::vector<std::string> calls_;
    std::vector<RecordedMessage> messages_;
    std::string clipboard_;
    std::vector<SaveDialogRequest> saveRequests_;
    std::vector<RecordedPrint> prints_;
    int batchMessages_ = 0;
    std::vector<int> quitCodes_;
    std::vector<RunProgress> progress_;
    std::chrono::steady_clock::time_point now_{};
    std::string executable_ = "/opt/casewright/bin/casewright";
    std::vector<std::string> parameters_;
    std::optional<SaveDialogAnswer> saveAnswer_;
};

}  // namespace casewright::testing
