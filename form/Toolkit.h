// What the main window's logic needs of a window toolkit, as one interface: the Qt window
// implements it, tests use a recording fake.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace casewright {

// A file type of the save dialog: the text it shows, which names the pattern in parentheses
// as "Text files (*.txt)", and the pattern of the files it lists, matched without regard to
// case.
struct SaveFileFilter {
    std::string Text;
    std::string Pattern;
    bool operator==(const SaveFileFilter&) const = default;
};

// The save-file dialog as Save sets it up.
struct SaveDialogRequest {
    std::vector<SaveFileFilter> Filters;  // in the dialog's order; the first is chosen at first
    std::string InitialDirectory;  // the current directory, where the result files are written
    std::string FileName;          // proposed name
    bool OverwritePrompt = true;   // ask before an existing file is overwritten
    bool HideReadOnly = true;      // no read-only check box
    bool Resizable = true;
    std::string DefaultExtension;  // empty: none is appended to a typed name
    bool operator==(const SaveDialogRequest&) const = default;
};

// The user's answer: the chosen file's path and the filter chosen (its index in Filters).
struct SaveDialogAnswer {
    std::string FileName;
    std::size_t Filter = 0;
    bool operator==(const SaveDialogAnswer&) const = default;
};

// The state of a long run (Validate All, Benchmark All, Bench Test 1 and 2, Spread Test).
struct RunProgress {
    std::string Command;  // caption of the command's button, e.g. "Validate All"
    int Done = 0;         // candidates finished
    int Total = 0;        // candidates the whole command runs
    std::string Running;  // the candidate that runs now; empty between candidates
    bool Finished = false;  // the command has ended (normally or by an error)
    bool Stopped = false;   // the command was stopped before its last candidate
    // Estimate of the time the rest of the command takes, in seconds; -1 while there is none
    // (see EstimatedSecondsLeft in form/MainForm.h) and once the command has ended.
    int SecondsLeft = -1;
    bool operator==(const RunProgress&) const = default;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Repaints the window at once from the controls' state, processing no user input.
    virtual void Repaint() = 0;
    // A message box with the text, the caption and one OK button; returns when it is closed.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Runs the save-file dialog; the chosen file and filter, or none when the user cancels.
    virtual std::optional<SaveDialogAnswer> AskSaveFileName(const SaveDialogRequest& request) = 0;
    // Prints the report as the pane formats it (font, tab stops), as one job with the title.
    virtual void PrintReport(const std::vector<std::string>& lines,
                             const std::string& documentTitle) = 0;
    // Queues the batch message to the window; it is handled once the message loop runs.
    virtual void PostBatchMessage() = 0;
    // Ends the program with the exit code after the normal shutdown.
    virtual void Quit(int exitCode) = 0;
    // The running executable's file name with its directory.
    virtual std::string ExecutableFileName() = 0;
    // The command-line parameters without the program name.
    virtual std::vector<std::string> CommandLineParameters() = 0;
    // The progress of a long run; told when a candidate starts, when it is done and when the
    // command ends. A Repaint follows at the points where the window repaints anyway.
    virtual void ShowProgress(const RunProgress& progress) = 0;
    // The clock that a run's time left is estimated by.
    virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

}  // namespace casewright
