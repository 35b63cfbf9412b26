// The program's command line: one table of its commands and the options each takes, read in one
// pass, and the help text made from the same table. Nothing here needs Qt.
//
// A new command is one entry in the table (ui/CommandLine.cpp: `Commands`) and its handler in
// app/main.cpp (`Handlers`); a new option is one entry in `Options` and its name in the entries
// of the commands that take it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace casewright {

// Parameters the table refuses: the message without "casewright: ". The program ends with 2.
class UsageError : public Error {
public:
    using Error::Error;
};

// How many values a command or option takes after its name.
enum class Values { None, One, Two, Many };

struct OptionEntry {
    std::string_view Name{};     // "--chart"
    std::string_view Value{};    // its placeholder in the help text: "FILE"; empty for a flag
    std::string_view Help{};     // the description; "\n" starts a continuation line
    // Refuses a value the option cannot take (throws UsageError); null: any value.
    void (*Check)(std::string_view value) = nullptr;
};

struct CommandEntry {
    std::string_view Name{};     // "--compare"
    std::string_view Value{};    // "OLD NEW", "SET", "PATH..."; empty when it takes none
    Values Takes = Values::None;
    std::string_view Help{};
    std::vector<std::string_view> Options{};  // the options it takes
    // -v, -b and -c: given together, each also spelled with "/" and in either letter case, and
    // a parameter the table does not know beside them is noted and ignored.
    bool Batch = false;
    std::string_view Alias{};    // a second spelling: "-h" for "--help"
    // The usage line after "casewright "; empty: made from the name, the value and the options;
    // "-": none of its own (the batch line names -b and -c, --help and --version stand alone).
    std::string_view Usage{};
    bool Hidden = false;       // not in the help text: the Rank's worker processes
    // Checks the command's values (throws UsageError); null: any value.
    void (*Check)(std::string_view value) = nullptr;
};

const std::vector<CommandEntry>& CommandTable();
const std::vector<OptionEntry>& OptionTable();

// One command line, read.
struct CommandLine {
    // The command's name as the table spells it ("--compare", "--help"); empty for the batch
    // switches and for a start with none of them (the window).
    std::string Command;
    bool Validate = false, Benchmark = false, Clean = false;  // -v, -b, -c
    std::vector<std::string> Values;              // the command's own values
    std::map<std::string, std::string> Options;   // each option given, its last value ("" for a flag)
    std::vector<std::string> Unknown;             // beside the batch switches or the window only

    bool Has(std::string_view option) const { return Options.count(std::string(option)) > 0; }
    // The option's value, or `otherwise` when it was not given.
    std::string Option(std::string_view option, std::string otherwise = {}) const;
    bool IsBatch() const { return Command.empty(); }
};

// Reads the parameters (without the program's name). -h, --help or --version anywhere, not
// the value of an option, answers whatever else is given (the first of them counts). Throws
// UsageError for: an option or value of one command given to another, two commands at once, a
// command given twice, an option without its value or a flag with one, a value the option
// refuses, and beside any command but the batch switches a parameter the table does not know.
CommandLine ReadCommandLine(const std::vector<std::string>& parameters);

// Whether the table knows the parameter as a command or an option ("--chart=x" included).
bool IsKnownParameter(std::string_view parameter);

// The help text: usage lines, one line per command and option, closing lines.
std::string HelpText();
// "casewright 3.6.5\n".
std::string VersionText();

// Whether a picture's name ends in .png or .svg, in either letter case.
bool IsPictureName(std::string_view name);

// Checks before any work starts that each file the command will write can be written (its
// directory exists and lets the user create it, or it is a writable regular file). Throws
// Error with the message; the program ends with 1. A --junit FILE that cannot be written throws
// UsageError instead, so the program ends with 2, as for any parameter it cannot take.
void CheckOutputFiles(const CommandLine& line);

// Writes what is still buffered for standard output; false, with the line for standard error
// in `message`, when standard output could not take it.
bool FlushStandardOutput(std::string& message);

}  // namespace casewright
