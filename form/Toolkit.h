// What the main window's logic needs of a window toolkit, as one interface: the Qt window
// implements it, tests use a recording fake.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace casewright {

// The save-file dialog as Save sets it up.
struct SaveDialogRequest {
    std::string Filter;            // "Text files (*.txt)|*.TXT": shown text | pattern
    std::string InitialDirectory;  // the current directory, where the result files are written
    std::string FileName;          // proposed name
    bool OverwritePrompt = true;   // ask before an existing file is overwritten
    bool HideReadOnly = true;      // no read-only check box
    bool Resizable = true;
    std::string DefaultExtension;  // empty: none is appended to a typed name
    bool operator==(const SaveDialogRequest&) const = default;
};

// The state of a long run (Validate All, Benchmark All, Bench Test 1 and 2, Spread Test).
struct RunProgress {
    std::string Command;  // caption of the command's button, e.g. "Validate All"
    int Done = 0;         // candidates finished
    int Total = 0;        // candidates the whole command runs
    std::string Running;  // the candidate that runs now; empty between candidates
    bool Finished = false;  // the command has ended (normally or by an error)
    bool Stopped = false;   // the command was stopped before its last candidate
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
    // Runs the save-file dialog; the chosen file's path, or none when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const SaveDialogRequest& request) = 0;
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
};

}  // namespace casewright
