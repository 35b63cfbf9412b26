/*
 * Runs a comparison in stages, and a failure in one ends the command with 1: both files are read
 * to warn of different origins, then the table is built and flushed, then the chart is drawn if
 * one was asked for. The stages after the warning get the two paths, not the results already read.
 * The table goes to `out`, warnings and failures to `err`.
 */
#include "ui/CompareCommand.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "results/BenchmarkJson.h"
#include "results/CompareRuns.h"
#include "results/RunFigures.h"
#include "ui/Charts.h"
#include "ui/CommandLine.h"
#include "ui/PictureApplication.h"

namespace casewright {

namespace {

// Each line of the messages with the program's name before it.
void WriteMessages(const std::string& messages, std::ostream& err) {
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) err << "casewright: " << line << "\n";
}

}  // namespace

std::optional<std::string> DifferentOriginsWarning(const RunResults& older, const RunResults& newer) {
    std::vector<std::string> parts;
    const auto differ = [&](const std::string& a, const std::string& b, const char* what) {
        if (!a.empty() && !b.empty() && a != b) parts.push_back(std::string(what) + " (" + a + " and " + b + ")");
    };
    differ(older.Context.HostName, newer.Context.HostName, "machines");
    differ(older.Context.Run.ProgramVersion, newer.Context.Run.ProgramVersion, "program versions");
    if (parts.empty()) return std::nullopt;
    std::string text = "the two files come from different " + parts[0];
    // One call of `differ` adds at most one part, so two is the maximum and a single "and" joins
    // them: "different machines (A and B) and program versions (1 and 2)".
    if (parts.size() > 1) text += " and " + parts[1];
    return text + ": each change below is theirs as much as the candidates'";
}

int RunCompareCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    // Needs two values: at() throws std::out_of_range here, outside the try below.
    const std::string& oldPath = line.Values.at(0);
    const std::string& newPath = line.Values.at(1);
    try {
        const RunResults older = ReadBenchmarkJson(oldPath);
        const RunResults newer = ReadBenchmarkJson(newPath);
        if (const std::optional<std::string> warning = DifferentOriginsWarning(older, newer))
            err << "casewright: " << *warning << "\n";
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
    // The table is held back until RunCompare succeeds, so a failed comparison leaves no partial
    // table on `out`.
    std::ostringstream table, problems;
    if (RunCompare(oldPath, newPath, table, problems) != 0) {
        WriteMessages(problems.str(), err);
        return 1;
    }
    out << table.str();
    std::string unwritten;
    if (!FlushStandardOutput(unwritten)) {
        err << unwritten << "\n";
        return 1;
    }
    // The table is already out by now, so a chart that fails changes only the exit code and `err`.
    if (!line.Has("--chart")) return 0;
    const PictureApplication application;
    std::ostringstream chartProblems;
    if (RunCompareChart(oldPath, newPath, line.Option("--chart"), chartProblems,
                        ChartStyle{LocaleDecimalSeparator(), 0}) != 0) {
        WriteMessages(chartProblems.str(), err);
        return 1;
    }
    return 0;
}

}  // namespace casewright
