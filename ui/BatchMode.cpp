/*
 * Turns command-line parameters into decisions for unattended runs, and words the messages and
 * exit codes they end with. The functions that take parameters parse them anew through
 * ReadCommandLine, so no state is kept between calls. The outcome of deleting result files feeds
 * both the one-line report and the exit code of a start that runs nothing; for a real run the
 * caller passes its facts in one struct, from which the chart decision and the ending follow.
 * Messages and codes are returned as values, which leaves printing and exiting to the caller.
 */
#include "ui/BatchMode.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Error.h"

namespace casewright {

namespace {

// An environment variable set to the empty string counts as unset here.
bool IsSet(const char* variable) { return variable != nullptr && *variable != '\0'; }

constexpr const char* SwitchList = "switches: -v runs Validate All, -b runs Benchmark All, -c deletes the result files first";

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

}  // namespace

BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters) {
    const CommandLine line = ReadCommandLine(parameters);
    BatchSwitches switches;
    switches.Clean = line.Clean;
    switches.Benchmark = line.Benchmark;
    switches.Validate = line.Validate;
    switches.ChartFile = line.Option("--chart");
    switches.JUnitFile = line.Option("--junit");
    return switches;
}

bool NeedsOffscreenPlatform(const char* platform, const char* display, const char* waylandDisplay,
                            const std::vector<std::string>& parameters) {
    if (IsSet(platform) || IsSet(display) || IsSet(waylandDisplay)) return false;
    // Qt reads its own options with one dash or two.
    for (const std::string& parameter : parameters)
        if (parameter == "-platform" || parameter == "--platform") return false;
    return true;
}

std::vector<std::string> UnknownParameterNotes(const std::vector<std::string>& parameters, bool unattended) {
    const CommandLine line = ReadCommandLine(parameters);
    std::vector<std::string> notes;
    // EndingWithoutRun names the unknown parameters in this case; notes here as well would report
    // them twice.
    if (unattended && !line.Benchmark && !line.Validate && !line.Clean) return notes;
    for (const std::string& parameter : line.Unknown)
        notes.push_back("casewright: unknown parameter " + parameter + " ignored (see --help)");
    return notes;
}

ResultFileDeletion DeleteResultFiles(const std::vector<std::string>& files) {
    namespace fs = std::filesystem;
    ResultFileDeletion deletion;
    for (const std::string& file : files) {
        std::error_code error;
        // The link itself is examined, not its target, so a dangling link is not skipped as
        // missing: it fails the regular-file test below and is reported.
        if (fs::symlink_status(file, error).type() == fs::file_type::not_found) continue;
        // A link is followed: what it names must be a regular file; the link itself is deleted.
        const fs::file_status status = fs::status(file, error);
        if (!fs::is_regular_file(status)) {
            deletion.Undeleted.push_back({file, fs::is_directory(status) ? std::strerror(EISDIR) : "Not a regular file"});
            continue;
        }
        // remove returns false without an error when the file vanished after the checks above,
        // hence the separate reason.
        if (fs::remove(file, error))
            deletion.Deleted.push_back(file);
        else
            deletion.Undeleted.push_back({file, error ? error.message() : "It was gone"});
    }
    return deletion;
}

std::string DeletionFailureText(const std::vector<UndeletedFile>& files) {
    std::string text = "could not delete";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (i > 0 ? ", " : " ") + files[i].Name + " (" + files[i].Reason + ")";
    return text;
}

std::string DeletionText(const ResultFileDeletion& deletion, const std::vector<std::string>& files) {
    // Both lists are empty only when none of the files was found, since each one found lands in
    // one of them.
    if (deletion.Deleted.empty() && deletion.Undeleted.empty()) return "no result file to delete (" + Listed(files) + ")";
    std::string text;
    if (!deletion.Deleted.empty()) text = "deleted " + Listed(deletion.Deleted);
    if (!deletion.Undeleted.empty()) text += (text.empty() ? "" : "; ") + DeletionFailureText(deletion.Undeleted);
    return text;
}

bool BatchChartWanted(const BatchRunOutcome& outcome) {
    return outcome.Finished && !outcome.Stopped && outcome.Signal == 0 && outcome.Benchmark &&
           !outcome.ChartFile.empty();
}

BatchRunEnding EndOfBatchRun(const BatchRunOutcome& outcome) {
    // No messages and no exit code: the caller can tell this apart from an ending with code 0.
    if (!outcome.Finished) return {};
    // A run that was stopped, or a signal after its last candidate, ends with a code other than
    // 0; a stopped run has written no block.
    BatchRunEnding ending;
    // Written files are named first, so the early returns below still report them.
    for (const std::string& file : outcome.Written) ending.Messages.push_back("casewright: wrote " + file);
    if (outcome.Stopped || outcome.Signal != 0) {
        std::string line = "casewright: " + outcome.Progress;
        if (outcome.Signal != 0) line += std::string(" (") + ::strsignal(outcome.Signal) + ")";
        ending.Messages.push_back(std::move(line));
        // This is the shell's convention for an end by signal: on Linux SIGINT, number 2, gives
        // 130 and SIGTERM, number 15, gives 143.
        ending.ExitCode = outcome.Signal != 0 ? 128 + outcome.Signal : 1;
        return ending;
    }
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

HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters, const ResultFileDeletion& deletion,
                                const std::vector<std::string>& files) {
    const CommandLine line = ReadCommandLine(parameters);
    // Clean is tested first, so unknown parameters go unmentioned here; UnknownParameterNotes has
    // lines for them because Clean is set.
    if (line.Clean) {
        const std::string ends = "; no run switch given and no display, so the program ends";
        return {"casewright: " + DeletionText(deletion, files) + ends, deletion.Undeleted.empty() ? 0 : 1};
    }
    std::string message = "casewright: no run switch given";
    // With -x and -y unknown the text reads "(-x -y are no switches)", with -x alone "(-x is no
    // switch)".
    if (!line.Unknown.empty()) {
        message += " (";
        for (std::size_t i = 0; i < line.Unknown.size(); ++i) message += (i > 0 ? " " : "") + line.Unknown[i];
        message += line.Unknown.size() == 1 ? " is no switch)" : " are no switches)";
    }
    return {message + " and no display for the window; " + SwitchList, 2};
}

}  // namespace casewright
