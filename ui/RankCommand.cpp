/*
 * Carries out the command line's --rank request from its option texts to an exit code.
 * RankRequestOf checks the option values, then RunRankCommand settles the seed, has StartRank
 * build the strings and gather the members, runs the rounds and prints the outcome. The table and
 * its closing sentences go to one stream, and progress, the written file's name and errors to the
 * other, so the result can be redirected alone. One stop request, tied to the signals, is polled
 * both while members are gathered and during the rounds. Strings built in StartRank are released
 * by RunRankCommand on its normal and its error path.
 */
#include "ui/RankCommand.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <random>

#include "benchmark/RankSession.h"
#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "platform/Error.h"
#include "results/ChartData.h"
#include "results/RankReport.h"
#include "ui/RankSetText.h"
#include "sysinfo/WindowTitle.h"
#include "ui/CommandLine.h"
#include "ui/StopSignals.h"
#include "form/MainForm.h"

namespace casewright {

// The error_code overload keeps a failed read from throwing; the caller gets an empty path
// instead.
std::string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// from_chars takes no leading blank or plus sign and stops at the first character it cannot use,
// so comparing `end` with the text's end refuses "10s". It does accept "inf" and "nan", which is
// why isfinite is tested too.
double ParseRankSeconds(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0)
        throw Error(std::string(RankTimeOption) + " " + std::string(text) + ": SECONDS must be a number above 0");
    if (seconds > RankMaxBudgetSeconds)
        throw Error(std::string(RankTimeOption) + " " + std::string(text) + ": SECONDS must be at most " +
                    std::to_string(static_cast<int>(RankMaxBudgetSeconds)) + " (an hour)");
    return seconds;
}

// Parsing into an unsigned type refuses a minus sign, and 18446744073709551616 comes back as out
// of range instead of wrapping to 0.
std::uint64_t ParseRankSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw Error(std::string(RankSeedOption) + " " + std::string(text) +
                    ": N must be a whole number from 0 to 18446744073709551615");
    return seed;
}

// Options left out keep the defaults of RankRequest: 60 seconds and no seed.
RankRequest RankRequestOf(const CommandLine& line) {
    RankRequest request;
    request.Set = line.Values.at(0);
    if (line.Has(RankTimeOption)) request.Seconds = ParseRankSeconds(line.Option(RankTimeOption));
    if (line.Has(RankSeedOption)) request.Seed = ParseRankSeed(line.Option(RankSeedOption));
    return request;
}

// A stop signal outranks failed workers: after SIGINT, which is 2, the code is 130 whatever `end`
// says.
int RoundsExitCode(RankEnd end) {
    const int signal = StopSignals::Received();
    if (signal != 0) return 128 + signal;
    return end == RankEnd::WorkerFailed ? 1 : 0;
}

// The caller must release the benchmark strings built here, also when this throws. Set text is
// parsed before members are gathered, so a bad set costs no scan.
RankStart StartRank(const std::string& setText, const RankRunSettings& settings, const StopRequest& stop,
                    std::ostream& err) {
    BuildBench1Strings();
    BuildBench2Strings();
    ReadCounterFrequency();
    RankStart start;
    start.BenchmarkFileName = BuildMachineTexts("").FileNames.Benchmark;
    start.Set = ParseRankSet(setText);
    RankMembersSource source;
    start.Members = GatherRankMembers(start.Set, start.BenchmarkFileName, settings, &source,
                                      [&] { return stop.Requested(); });
    start.MembersFile = source.File;
    for (const std::string& line : source.PassedOver) err << "casewright: " << line << "\n";
    if (start.Set.Kind == RankSetKind::Fastest) {
        if (source.File.empty())
            err << "casewright: no " << (source.PassedOver.empty() ? "" : "readable ")
                << "benchmark JSON file of this machine here; one round of all candidates orders them\n";
        else
            err << "casewright: the fastest " << start.Set.Count << " of each workload of " << source.File << "\n";
    }
    return start;
}

int RunRankCommand(const RankRequest& request, std::ostream& out, std::ostream& err) {
    try {
        // Tests whether a seed was given, not its value, so --rank-seed 0 is honoured.
        const std::uint64_t seed = request.Seed ? *request.Seed : std::random_device{}();
        RankRunSettings settings;
        settings.Seed = seed;
        settings.BudgetSeconds = request.Seconds;
        settings.Worker = ExecutablePath();
        StopRequest stop;
        // Set up ahead of StartRank, so that a signal during the gathering of members already
        // reaches `stop`.
        const StopSignals signals(stop);
        const RankStart start = StartRank(request.Set, settings, stop, err);
        const RankSet& set = start.Set;
        const std::vector<RankMember>& members = start.Members;
        const std::string& benchmarkFileName = start.BenchmarkFileName;

        RankCallbacks callbacks;
        callbacks.StopRequested = [&] { return stop.Requested(); };
        // A line a second at most: a round of a few members takes milliseconds.
        double shown = -1;
        // Starting at -1 lets the first report through; after a line at 0.4 s the next one waits
        // for 1.4 s or later.
        callbacks.Progress = [&](const RankProgress& p) {
            if (shown >= 0 && p.ElapsedSeconds < shown + 1) return;
            shown = p.ElapsedSeconds;
            err << "casewright: round " << p.Round << ", " << ChartNumber(p.ElapsedSeconds, 1, '.')
                << " s, fastest " << p.Leader[Workload::Bench1] << " (Bench 1), " << p.Leader[Workload::Bench2]
                << " (Bench 2)\n";
        };
        const RankOutcome outcome = RunRankBeside(members, settings, callbacks, benchmarkFileName, ExecutablePath());
        const char separator = LocaleDecimalSeparator();
        out << RankTableText(outcome.Rank, separator);
        if (set.Kind == RankSetKind::Copies)
            out << "\n" << AlignmentSentence(outcome.Rank, settings.Statistics, separator) << "\n";
        if (set.Kind == RankSetKind::Fastest)
            out << "\n" << FastestSetSentence(set.Count, members.size(), start.MembersFile) << "\n";
        if (const std::string note = RankFaultNote(outcome.Rank); !note.empty()) out << "\n" << note;
        // Pushes the table out ahead of the line on `err`, which keeps the two in order when both
        // streams share a terminal.
        out.flush();
        err << "casewright: wrote " << outcome.JsonFile << "\n";
        ReleaseBenchmarkStrings();
        return RoundsExitCode(outcome.Rank.End);
    } catch (const std::exception& error) {
        ReleaseBenchmarkStrings();
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
}

}  // namespace casewright
