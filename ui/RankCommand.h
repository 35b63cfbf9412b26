// casewright --rank SET [--rank-time SECONDS] [--rank-seed N]: a Rank on standard output, with
// progress on standard error and its JSON file in the current directory; no window opens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark/RankRounds.h"
#include "results/RankReport.h"

namespace casewright {

inline constexpr char RankOption[] = "--rank";
inline constexpr char RankTimeOption[] = "--rank-time";
inline constexpr char RankSeedOption[] = "--rank-seed";

struct RankRequest {
    std::string Set;
    double Seconds = 60;
    std::optional<std::uint64_t> Seed;  // none: one drawn at the start, and printed
};

struct CommandLine;
class StopRequest;

// A Rank's or a profile's exit code once its table and file are out: 128 + the signal that
// stopped it, else 1 when its workers failed until it ended, else 0.
int RoundsExitCode(RankEnd end);

// This program's own path, which its Rank and profile workers run; "" when it cannot be read.
std::string ExecutablePath();

// What a Rank and a profile start from: the workloads' strings built, the counter read, and the
// members of `set` as a Rank takes them (fastest:N by the newest benchmark JSON file here, else
// a one-round scan), with its lines on `err`.
struct RankStart {
    std::string BenchmarkFileName;
    RankSet Set;
    std::vector<RankMember> Members;
    std::string MembersFile;  // the benchmark JSON file fastest:N took them from; "" for none
};
RankStart StartRank(const std::string& setText, const RankRunSettings& settings, const StopRequest& stop,
                    std::ostream& err);

// The request of a command line read for --rank (ui/CommandLine.h), its values checked there.
RankRequest RankRequestOf(const CommandLine& line);
// SECONDS of --rank-time and N of --rank-seed; Error with the message for a bad one.
double ParseRankSeconds(std::string_view text);
std::uint64_t ParseRankSeed(std::string_view text);

// Runs the Rank of a parsed request: the modules must be started. Prints the table (and for
// copies:NAME the sentence on code alignment) to `out`, progress, the file written and
// errors to `err`. Returns 0; 1 when the Rank failed, or when its worker processes failed until
// it ended (the rounds done are still printed and written, with a line per fault); 128 + the
// signal when SIGINT or SIGTERM stopped it after a round (what was gathered is still printed
// and written).
int RunRankCommand(const RankRequest& request, std::ostream& out, std::ostream& err);

}  // namespace casewright
