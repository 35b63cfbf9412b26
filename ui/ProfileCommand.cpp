/*
 * Turns the text of the length profile's options into a checked request and carries that request
 * out. Parsing throws Error on a bad length before a run can start, while the run itself catches
 * standard exceptions and reports them as one line on the error stream with exit code 1. The seed,
 * time budget and worker path go into the settings first, because both the member selection and
 * the rounds read them. The table is printed before the chart is drawn from the JSON file.
 */
#include "ui/ProfileCommand.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <random>

#include "benchmark/ProfileSession.h"
#include "benchmark/RankSession.h"
#include "harness/BenchmarkStrings.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "results/ChartData.h"
#include "results/LengthProfile.h"
#include "results/ProfileReport.h"
#include "results/RankReport.h"
#include "sysinfo/WindowTitle.h"
#include "ui/ChartsProfile.h"
#include "ui/CommandLine.h"
#include "ui/PictureApplication.h"
#include "ui/RankSetText.h"
#include "ui/RankCommand.h"
#include "ui/StopSignals.h"

namespace casewright {

std::vector<int> ParseProfileLengths(std::string_view text) {
    const std::string head = std::string(LengthsOption) + " " + std::string(text) + ": ";
    const std::string rule = " (LIST: whole numbers from 0 to " + std::to_string(ProfileMaxLength) +
                             ", separated by commas)";
    std::vector<int> lengths;
    for (const std::string& item : SplitText(text, ',')) {
        if (item.empty()) throw Error(head + "a length is missing" + rule);
        int length = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), length);
        // from_chars takes a leading minus, so "-5" would parse to the end as a number; the digit
        // test rejects it.
        const bool digits = std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || error == std::errc::invalid_argument || end != item.data() + item.size())
            throw Error(head + item + " is no length" + rule);
        // An overflowing number such as 99999999999 still consumes all its digits, so it passes
        // the syntax test above and is reported here as too large. Its length stays 0, which is
        // why the error code is tested as well.
        if (error == std::errc::result_out_of_range || length > ProfileMaxLength)
            throw Error(head + item + " is beyond " + std::to_string(ProfileMaxLength) + rule);
        // Values are compared, not spellings: "8,08" is a duplicate.
        if (std::find(lengths.begin(), lengths.end(), length) != lengths.end())
            throw Error(head + "the length " + std::to_string(length) + " is given twice");
        lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

ProfileRequest ProfileRequestOf(const CommandLine& line) {
    ProfileRequest request;
    request.Set = line.Values.at(0);
    request.Lengths = line.Has(LengthsOption) ? ParseProfileLengths(line.Option(LengthsOption)) : DefaultProfileLengths();
    if (line.Has(RankTimeOption)) request.Seconds = ParseRankSeconds(line.Option(RankTimeOption));
    if (line.Has(RankSeedOption)) request.Seed = ParseRankSeed(line.Option(RankSeedOption));
    request.Chart = line.Option("--chart");
    return request;
}

int RunProfileCommand(const ProfileRequest& request, std::ostream& out, std::ostream& err) {
    try {
        // The optional is tested, not its value, so a given seed of 0 is kept.
        const std::uint64_t seed = request.Seed ? *request.Seed : std::random_device{}();
        ProfileRunSettings settings;
        settings.Rounds.Seed = seed;
        settings.Rounds.BudgetSeconds = request.Seconds;
        settings.Rounds.Worker = ExecutablePath();
        settings.Lengths = request.Lengths;
        StopRequest stop;
        // Named so that it lives until the try block ends; it refers to stop, which is declared
        // first and therefore outlives it.
        const StopSignals stopSignals(stop);
        // The members as a Rank of the same set takes them.
        const RankStart start = StartRank(request.Set, settings.Rounds, stop, err);
        const std::vector<RankMember>& members = start.Members;
        const std::string& benchmarkFileName = start.BenchmarkFileName;

        RankCallbacks callbacks;
        callbacks.StopRequested = [&] { return stop.Requested(); };
        // A line a second at most.
        double shown = -1;
        callbacks.Progress = [&](const RankProgress& p) {
            // The negative start lets the first report through. After one printed at 0.5 s, a
            // report at 1.2 s is dropped and one at 1.5 s is printed.
            if (shown >= 0 && p.ElapsedSeconds < shown + 1) return;
            shown = p.ElapsedSeconds;
            err << "casewright: round " << p.Round << ", " << ChartNumber(p.ElapsedSeconds, 1, '.') << " s\n";
        };
        const ProfileOutcome outcome =
            RunProfileBeside(members, settings, callbacks, benchmarkFileName, ExecutablePath());
        out << ProfileReportText(outcome.Records, LocaleDecimalSeparator());
        out.flush();
        err << "casewright: wrote " << outcome.JsonFile << "\n";
        ReleaseBenchmarkStrings();
        if (!request.Chart.empty()) {
            // Drawn from the file as written, as a reader of the file would draw it.
            const PictureApplication application;
            SaveProfileChart(ReadBenchmarkJson(outcome.JsonFile), request.Chart, ChartStyle{LocaleDecimalSeparator(), 0});
            err << "casewright: wrote " << request.Chart << "\n";
        }
        return RoundsExitCode(outcome.Profile.End);
    } catch (const std::exception& error) {
        // A chart that fails arrives here after the release above, so this call can be the second
        // one. The table and the JSON file are already written by then, yet the exit code is 1.
        ReleaseBenchmarkStrings();
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
}

}  // namespace casewright
