// casewright --rank SET [--rank-time SECONDS] [--rank-seed N]: a Rank on standard output, with
// progress on standard error and its JSON file in the current directory; no window opens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
