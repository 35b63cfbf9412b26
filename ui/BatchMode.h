// The command-line switches of an unattended run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace casewright {

inline constexpr char ChartOption[] = "--chart";
inline constexpr char MemoryManagerOption[] = "--memory-manager";
inline constexpr char HelpOption[] = "--help";
inline constexpr char VersionOption[] = "--version";

struct BatchSwitches {
    bool Clean = false;      // "C": delete both result files first
    bool Benchmark = false;  // "B": Benchmark All, then exit
    bool Validate = false;   // "V": Validate All, then exit (only without "B")
    std::string ChartFile;   // "--chart FILE": the Candidates chart of the "B" run, PNG or SVG
};

// A parameter is a switch when it starts with "-" or "/" and the rest equals the letter,
// without regard to case; every parameter is tested against each switch. "--chart" takes the
// parameter after it as the chart's file.
BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters);

// What --help or --version, wherever it stands, asks to be printed on standard output, with
// its line ends; nothing when neither is given. The first of them counts. Both are answered
// before anything else starts, so they need no display.
std::optional<std::string> InformationRequested(const std::vector<std::string>& parameters);
// One line for each switch and option the program knows.
std::string HelpText();
// "casewright 3.6.5".
std::string VersionText();

// Whether a start must use Qt's offscreen platform because there is no display to show the
// window on: no platform is chosen (neither QT_QPA_PLATFORM nor Qt's -platform parameter) and
// neither an X display (DISPLAY) nor a Wayland display (WAYLAND_DISPLAY) is set. Null stands
// for an unset variable.
bool NeedsOffscreenPlatform(const char* platform, const char* display, const char* waylandDisplay,
                            const std::vector<std::string>& parameters);

// The parameters the program does not know: no switch, no "--chart FILE" (a "--chart" without
// its file included). The memory manager option is taken out before.
std::vector<std::string> UnknownParameters(const std::vector<std::string>& parameters);
// The lines for standard error, without line ends, that name each unknown parameter as
// ignored. A start without a display that runs nothing and deletes nothing names them in its
// ending instead, so it gets none here.
std::vector<std::string> UnknownParameterNotes(const std::vector<std::string>& parameters, bool unattended);

// A result file that "C" could not delete, and why (the system's text for the error).
struct UndeletedFile {
    std::string Name;
    std::string Reason;
};

// Deletes each file that exists; returns those that could not be deleted.
std::vector<UndeletedFile> DeleteResultFiles(const std::vector<std::string>& files);
// "could not delete V.txt (Directory not empty), B.txt (Permission denied)".
std::string DeletionFailureText(const std::vector<UndeletedFile>& files);

// How a start without a display ends when its parameters ask for no run: there is no window
// to stay open for, so the program says why it ends, on one line, and exits.
struct HeadlessEnding {
    std::string Message;  // the line for standard error, without its line end
    int ExitCode;         // 0 after "C", 1 when "C" could not delete a file, 2 when nothing was asked
};

// The ending of a start with these parameters, none of them "B" or "V". `undeleted` are
// the result files "C" could not delete.
HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters,
                                const std::vector<UndeletedFile>& undeleted);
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
};

// Whether the run's chart is to be saved: a "B" run with "--chart" that finished unstopped and
// received no signal.
bool BatchChartWanted(const BatchRunOutcome& outcome);

// How a batch run ends: the lines for standard error (without line ends) and the exit code,
// none when the command's error already ended the run. A stopped run or a signal gives
// 128 + signal, or 1 without a signal ("casewright: " and the progress text, with the signal's
// name); a chart that could not be saved 1; "--chart" without "B" only a line; a file "C" could
// not delete 1; otherwise 0.
struct BatchRunEnding {
    std::vector<std::string> Messages;
    std::optional<int> ExitCode;
};
BatchRunEnding EndOfBatchRun(const BatchRunOutcome& outcome);

// Takes every "--memory-manager=NAME" and "--memory-manager NAME" out of the parameters and
// returns the last NAME, or nothing when there is none. The option is no batch parameter.
// Throws Error when the option ends the parameters without its NAME.
std::optional<std::string> TakeMemoryManagerOption(std::vector<std::string>& parameters);

}  // namespace casewright
