// casewright --profile SET [--lengths LIST] [--rank-time SECONDS] [--rank-seed N] [--chart FILE]:
// a length profile on standard output, with progress on standard error and its JSON file in the
// current directory; no window opens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casewright {

inline constexpr char ProfileOption[] = "--profile";
inline constexpr char LengthsOption[] = "--lengths";

struct ProfileRequest {
    std::string Set;
    std::vector<int> Lengths;  // ascending
    double Seconds = 60;
    std::optional<std::uint64_t> Seed;  // none: one drawn at the start, and printed
    std::string Chart;                  // a picture to draw of it; empty for none
};

struct CommandLine;

// LIST of --lengths: lengths from 0 to ProfileMaxLength separated by commas, each once, given in
// any order and returned ascending. Error with the message for a bad one:
// "--lengths 4,x: x is no length (LIST: whole numbers from 0 to 65536, separated by commas)".
std::vector<int> ParseProfileLengths(std::string_view text);

// The request of a command line read for --profile (ui/CommandLine.h), its values checked there;
// the default lengths (DefaultProfileLengths) without --lengths.
ProfileRequest ProfileRequestOf(const CommandLine& line);

// Runs the profile of a parsed request: the modules must be started. Prints the table, the
// crossovers and the fits (results/ProfileReport.h) to `out`, progress, the file written and
// errors to `err`; draws the chart when asked. Returns 0; 1 when the profile failed or its
// workers failed until it ended (the rounds done are still printed and written); 128 + the
// signal when SIGINT or SIGTERM stopped it.
int RunProfileCommand(const ProfileRequest& request, std::ostream& out, std::ostream& err);

}  // namespace casewright
