// The switches of an unattended run (-v, -b, -c), what -c deletes and how a run ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/CommandLine.h"

namespace casewright {

struct BatchSwitches {
    bool Clean = false;      // "C": delete both result files first
    bool Benchmark = false;  // "B": Benchmark All, then exit
    bool Validate = false;   // "V": Validate All, then exit (only without "B")
    std::string ChartFile;   // "--chart FILE": the Candidates chart of the "B" run, PNG or SVG
    std::string JUnitFile;   // "--junit FILE": the "V" run's verdicts as JUnit XML too
};

// The batch switches of the parameters, read by the command-line table (ui/CommandLine.h),
// which the program has checked before: -v, -b and -c, each also with "/" and in either
// letter case, "--chart FILE" and "--junit FILE".
BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters);

// Whether a start must use Qt's offscreen platform because there is no display to show the
// window on: no platform is chosen (neither QT_QPA_PLATFORM nor Qt's -platform parameter) and
// neither an X display (DISPLAY) nor a Wayland display (WAYLAND_DISPLAY) is set. Null stands
// for an unset variable.
bool NeedsOffscreenPlatform(const char* platform, const char* display, const char* waylandDisplay,
                            const std::vector<std::string>& parameters);

// The lines for standard error, without line ends, that name each parameter the table does
// not know as ignored. A start without a display that runs nothing and deletes nothing names
// them in its ending instead, so it gets none here.
std::vector<std::string> UnknownParameterNotes(const std::vector<std::string>& parameters, bool unattended);

// A result file that "C" could not delete, and why (the system's text for the error).
struct UndeletedFile {
    std::string Name;
    std::string Reason;
};

// What "C" did: the files it deleted, those it could not delete.
struct ResultFileDeletion {
    std::vector<std::string> Deleted;
    std::vector<UndeletedFile> Undeleted;
};

// Deletes each of the files that exists and is a regular file (or a symbolic link to one);
// anything else in a file's place (a directory, say) stays, with its reason.
ResultFileDeletion DeleteResultFiles(const std::vector<std::string>& files);
// "could not delete V.txt (Is a directory), B.txt (Permission denied)".
std::string DeletionFailureText(const std::vector<UndeletedFile>& files);
// What "C" did, on one line without "casewright: ": "deleted V.txt and B.txt", "deleted
// B.txt; could not delete V.txt (Is a directory)", "no result file to delete (V.txt, B.txt)".
std::string DeletionText(const ResultFileDeletion& deletion, const std::vector<std::string>& files);

// How a start without a display ends when its parameters ask for no run: there is no window
// to stay open for, so the program says why it ends, on one line, and exits.
struct HeadlessEnding {
    std::string Message;  // the line for standard error, without its line end
    int ExitCode;         // 0 after "C", 1 when "C" could not delete a file, 2 when nothing was asked
};

// The ending of a start with these parameters, none of them "B" or "V"; `deletion` is what
// "C" did with `files`, the two result files.
HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters, const ResultFileDeletion& deletion,
                                const std::vector<std::string>& files);
// What a batch run's command ("B" or "V") came to: the facts its ending is decided by.
struct BatchRunOutcome {
    bool Finished = false;     // the command returned; an error leaving it has ended the run already
    bool Stopped = false;      // the run was stopped before its last candidate
    std::string Progress;      // the progress field's text at the run's end
    int Signal = 0;            // the stop signal received during the run, 0 for none
    bool Benchmark = false;    // the run was "B"
    std::string ChartFile;     // "--chart FILE", empty without it
    std::optional<std::string> ChartError;  // why the chart could not be saved
    bool FilesUndeleted = false;            // "C" left a result file it could not delete
    std::vector<std::string> Written;       // the files the run wrote: result file, JSON file, chart
};

// Whether the run's chart is to be saved: a "B" run with "--chart" that finished unstopped and
// received no signal.
bool BatchChartWanted(const BatchRunOutcome& outcome);

// How a batch run ends: the lines for standard error (without line ends) and the exit code,
// none when the command's error already ended the run. First a line "casewright: wrote FILE"
// for each file written. A stopped run or a signal gives 128 + signal, or 1 without a signal
// ("casewright: " and the progress text, with the signal's name); a chart that could not be
// saved its message and 1; a file "C" could not delete 1; otherwise 0.
struct BatchRunEnding {
    std::vector<std::string> Messages;
    std::optional<int> ExitCode;
};
BatchRunEnding EndOfBatchRun(const BatchRunOutcome& outcome);

}  // namespace casewright
