// The command-line switches of an unattended run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace casewright {

inline constexpr char ChartOption[] = "--chart";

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

// How a start without a display ends when its parameters ask for no run: there is no window
// to stay open for, so the program says why it ends, on one line, and exits.
struct HeadlessEnding {
    std::string Message;  // the line for standard error, without its line end
    int ExitCode;         // 0 after "C", 2 when nothing was asked
};

// The ending of a start with these parameters, none of them "B" or "V". `remainingFiles` are
// the result files "C" could not delete.
HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters,
                                const std::vector<std::string>& remainingFiles);
// Takes every "--memory-manager=NAME" out of the parameters and returns the last NAME, or
// nothing when there is none. The option is no batch parameter.
std::optional<std::string> TakeMemoryManagerOption(std::vector<std::string>& parameters);

}  // namespace casewright
