// casewright --compare OLD.json NEW.json [--chart FILE.png|.svg]: the comparison of two
// benchmark JSON files on standard output, and with --chart its Compare view as a picture,
// drawn without a display; no window opens.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace casewright {

struct CommandLine;
struct RunResults;

inline constexpr char CompareOption[] = "--compare";

// Runs a command line read for --compare: the table on `out`, exit code 0; a file that cannot
// be read or compared, or a chart that cannot be written: the message on `err`, exit code 1.
// Files from two machines or two program versions get a line on `err` before the table.
int RunCompareCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

// The line (without "casewright: ") that says the two files come from different machines (the
// context's host name) or program versions; nothing when both are the same or a file does not
// say.
std::optional<std::string> DifferentOriginsWarning(const RunResults& older, const RunResults& newer);

}  // namespace casewright
