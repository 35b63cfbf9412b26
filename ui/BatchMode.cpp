#include "ui/BatchMode.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/Error.h"
#include "platform/ProjectVersion.h"

namespace casewright {

namespace {

bool IsSwitch(const std::string& parameter, char letter) {
    return parameter.size() == 2 && (parameter[0] == '-' || parameter[0] == '/') &&
           std::toupper(static_cast<unsigned char>(parameter[1])) == letter;
}

bool IsAnySwitch(const std::string& parameter) {
    return IsSwitch(parameter, 'C') || IsSwitch(parameter, 'B') || IsSwitch(parameter, 'V');
}

bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

constexpr const char* SwitchList = "switches: -v runs Validate All, -b runs Benchmark All, -c deletes the result files first";

}  // namespace

BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters) {
    BatchSwitches switches;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& parameter = parameters[i];
        if (parameter == ChartOption && i + 1 < parameters.size()) switches.ChartFile = parameters[++i];
        switches.Clean |= IsSwitch(parameter, 'C');
        switches.Benchmark |= IsSwitch(parameter, 'B');
        switches.Validate |= IsSwitch(parameter, 'V');
    }
    return switches;
}

std::string HelpText() {
    return "usage: casewright [-v | -b] [-c] [--chart FILE] [--memory-manager NAME]\n"
           "       casewright --compare OLD NEW [--chart FILE]\n"
           "       casewright --rank SET [--rank-time SECONDS] [--rank-seed N] [--memory-manager NAME]\n"
           "       casewright --validate SET [--memory-manager NAME]\n"
           "       casewright [--store FILE|URI] --import PATH...\n"
           "       casewright [--store FILE|URI] --machines | --failures | --alignment [--csv]\n"
           "       casewright [--store FILE|URI] --best [--workload 1|2] [--machine TAG] [--csv]\n"
           "       casewright [--store FILE|URI] --matrix [--workload 1|2] [--chart FILE] [--csv]\n"
           "  -v                     run Validate All, append its block to the validation result file, exit\n"
           "  -b                     run Benchmark All (about 10 minutes), append its block to the benchmark result file, exit\n"
           "  -c                     delete both result files first; alone, the window opens (without a display the program ends)\n"
           "  --chart FILE           draw the Candidates chart of the -b run (or the --compare chart) as FILE, .png or .svg\n"
           "  --memory-manager NAME  the strings' memory manager: default (the program's own), glibc or mimalloc\n"
           "  --compare OLD NEW      compare two benchmark JSON files on standard output; no window opens\n"
           "  --rank SET             rank candidates in interleaved rounds (SET: all, fastest:N, copies:NAME or NAME,NAME,...),\n"
           "                         print the table, write its JSON file here; no window opens\n"
           "  --rank-time SECONDS    the Rank's time budget (default 60)\n"
           "  --rank-seed N          the seed of the Rank's round order and placements (default: a new one, printed)\n"
           "  --validate SET         validate candidates, the extra ones for AVX2 and AVX-512BW too (SET: all, extra,\n"
           "                         all+extra, copies:NAME or NAME,NAME,...), print a table of verdicts; no file, no window\n"
           "  --store FILE|URI       the results store: an SQLite file (default casewright-results.sqlite here, created\n"
           "                         when missing) or postgresql://[user@]host[:port]/database; passwords from libpq's\n"
           "                         own sources (PGPASSWORD, ~/.pgpass, PGSERVICE)\n"
           "  --import PATH...       store result files, Benchmark and Rank JSON files, or directories of them; a line per file\n"
           "  --machines             the machines in the store with their runs\n"
           "  --best                 the fastest candidates per machine (--workload 1|2, --machine TAG)\n"
           "  --failures             every candidate that failed anywhere: machine, run date, message\n"
           "  --alignment            per algorithm and machine whether its four copies differ beyond the measured noise\n"
           "  --matrix               candidates against machines, each relative to the machine's fastest (--chart FILE)\n"
           "  --csv                  print a query's table as CSV\n"
           "  --help                 show this text and exit\n"
           "  --version              show the program's version and exit\n"
           "A switch may start with / instead of -, in either letter case. Without a display a run\n"
           "uses Qt's offscreen platform; without -v or -b the window opens.\n";
}

std::string VersionText() { return std::string("casewright ") + CASEWRIGHT_VERSION_TEXT + "\n"; }

std::optional<std::string> InformationRequested(const std::vector<std::string>& parameters) {
    for (const std::string& parameter : parameters) {
        if (parameter == HelpOption) return HelpText();
        if (parameter == VersionOption) return VersionText();
    }
    return std::nullopt;
}

bool NeedsOffscreenPlatform(const char* platform, const char* display, const char* waylandDisplay,
                            const std::vector<std::string>& parameters) {
    if (IsSet(platform) || IsSet(display) || IsSet(waylandDisplay)) return false;
    // Qt reads its own options with one dash or two.
    for (const std::string& parameter : parameters)
        if (parameter == "-platform" || parameter == "--platform") return false;
    return true;
}

std::vector<std::string> UnknownParameters(const std::vector<std::string>& parameters) {
    std::vector<std::string> unknown;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& parameter = parameters[i];
        if (parameter == ChartOption && i + 1 < parameters.size()) {
            ++i;
            continue;
        }
        if (!IsAnySwitch(parameter)) unknown.push_back(parameter);
    }
    return unknown;
}

std::vector<std::string> UnknownParameterNotes(const std::vector<std::string>& parameters, bool unattended) {
    const BatchSwitches switches = ParseBatchSwitches(parameters);
    std::vector<std::string> notes;
    if (unattended && !switches.Benchmark && !switches.Validate && !switches.Clean) return notes;
    for (const std::string& parameter : UnknownParameters(parameters))
        notes.push_back("casewright: " +
                        (parameter == ChartOption ? std::string(ChartOption) + " without its FILE"
                                                  : "unknown parameter " + parameter) +
                        " ignored (see --help)");
    return notes;
}

std::vector<UndeletedFile> DeleteResultFiles(const std::vector<std::string>& files) {
    std::vector<UndeletedFile> undeleted;
    for (const std::string& file : files) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) undeleted.push_back({file, error.message()});
    }
    return undeleted;
}

std::string DeletionFailureText(const std::vector<UndeletedFile>& files) {
    std::string text = "could not delete";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (i > 0 ? ", " : " ") + files[i].Name + " (" + files[i].Reason + ")";
    return text;
}

bool BatchChartWanted(const BatchRunOutcome& outcome) {
    return outcome.Finished && !outcome.Stopped && outcome.Signal == 0 && outcome.Benchmark &&
           !outcome.ChartFile.empty();
}

BatchRunEnding EndOfBatchRun(const BatchRunOutcome& outcome) {
    if (!outcome.Finished) return {};
    // A run that was stopped, or a signal after its last candidate, ends with a code other than
    // 0; a stopped run has written no block.
    if (outcome.Stopped || outcome.Signal != 0) {
        std::string line = "casewright: " + outcome.Progress;
        if (outcome.Signal != 0) line += std::string(" (") + ::strsignal(outcome.Signal) + ")";
        return {{std::move(line)}, outcome.Signal != 0 ? 128 + outcome.Signal : 1};
    }
    BatchRunEnding ending;
    if (!outcome.ChartFile.empty() && !outcome.Benchmark)
        ending.Messages.push_back(std::string("casewright: ") + ChartOption +
                                  " draws the results of -b; no chart without it");
    if (outcome.ChartError) {
        ending.Messages.push_back("casewright: " + *outcome.ChartError);
        ending.ExitCode = 1;
        return ending;
    }
    // A file that could not be deleted stays, and the next run appends to it: a run that
    // otherwise succeeds ends with 1.
    ending.ExitCode = outcome.FilesUndeleted ? 1 : 0;
    return ending;
}

HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters,
                                const std::vector<UndeletedFile>& undeleted) {
    if (ParseBatchSwitches(parameters).Clean) {
        const std::string ends = "; no run switch given and no display, so the program ends";
        if (undeleted.empty()) return {"casewright: the result files were deleted" + ends, 0};
        return {"casewright: " + DeletionFailureText(undeleted) + ends, 1};
    }
    std::string message = "casewright: no run switch given";
    if (!parameters.empty()) {
        message += " (";
        for (std::size_t i = 0; i < parameters.size(); ++i) message += (i > 0 ? " " : "") + parameters[i];
        message += parameters.size() == 1 ? " is no switch)" : " are no switches)";
    }
    return {message + " and no display for the window; " + SwitchList, 2};
}

std::optional<std::string> TakeMemoryManagerOption(std::vector<std::string>& parameters) {
    const std::string joined = std::string(MemoryManagerOption) + "=";
    std::optional<std::string> name;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& parameter = parameters[i];
        if (parameter.starts_with(joined)) {
            name = parameter.substr(joined.size());
        } else if (parameter == MemoryManagerOption) {
            if (i + 1 == parameters.size())
                throw Error(std::string(MemoryManagerOption) + " needs a NAME (glibc, mimalloc or default)");
            name = parameters[++i];
        } else {
            rest.push_back(parameter);
        }
    }
    parameters = std::move(rest);
    return name;
}

}  // namespace casewright
