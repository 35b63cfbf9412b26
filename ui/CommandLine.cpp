/*
 * Turns the program's parameters into a CommandLine, or into a UsageError that says what is wrong
 * with them. Two static tables, one of commands and one of options, drive both the reading and the
 * help text, so an entry added there is parsed, checked and documented together. ReadCommandLine
 * first walks the parameters and runs each entry's check on its value, then judges the combination
 * of commands and options it found. The output helpers stand apart from the parsing:
 * CheckOutputFiles tests the files a parsed line wants to write, and FlushStandardOutput reports
 * whether standard output could be written.
 */
#include "ui/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/Files.h"
#include "platform/ProjectVersion.h"
#include "results/LengthProfile.h"
#include "ui/RankSetText.h"
#include "strings/MemoryManager.h"
#include "ui/ProfileCommand.h"
#include "ui/RankCommand.h"
#include "validation/ValidationBatch.h"
#include "validation/ValidationJUnit.h"

namespace casewright {

namespace {

// The Check functions share one signature so that the tables can hold pointers to them. Returning
// accepts the value and throwing refuses it; the value itself is stored as text by
// ReadCommandLine.
void CheckPicture(std::string_view name) {
    if (!IsPictureName(name))
        throw UsageError("--chart " + std::string(name) + ": the picture's name must end in .png or .svg");
}

void CheckMemoryManager(std::string_view name) {
    if (!ParseMemoryManagerChoice(name))
        throw UsageError("unknown memory manager \"" + std::string(name) + "\" (glibc, mimalloc or default)");
}

// Compares text and not a number, so "01" or "+1" is refused.
void CheckWorkload(std::string_view workload) {
    if (workload != "1" && workload != "2")
        throw UsageError("--workload " + std::string(workload) + ": the workload is 1 or 2");
}

void CheckStringLength(std::string_view length) {
    int value = -1;
    // from_chars stops at the first character that is no digit and takes neither leading blanks
    // nor a plus sign. The end must therefore be the end of the text: "12x" stops at the x and is
    // refused, "-5" parses but fails the range, and a number too large for an int sets the error.
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), value);
    if (length.empty() || error != std::errc() || end != length.data() + length.size() || value < 0 ||
        value > ProfileMaxLength)
        throw UsageError("--length " + std::string(length) + ": the length is a number of bytes from 0 to " +
                         std::to_string(ProfileMaxLength));
}

// The parsed result is dropped in these four; only the exception for a bad value matters here.
void CheckRankSet(std::string_view set) { ParseRankSet(std::string(set)); }
void CheckRankSeconds(std::string_view seconds) { ParseRankSeconds(seconds); }
void CheckRankSeed(std::string_view seed) { ParseRankSeed(seed); }
void CheckProfileLengths(std::string_view lengths) { ParseProfileLengths(lengths); }
// A profile's set is a Rank's, its errors named by --profile.
void CheckProfileSet(std::string_view set) {
    try {
        ParseRankSet(std::string(set));
    } catch (const Error& error) {
        std::string message = error.what();
        const std::string rank = std::string(RankOption) + " ";
        // rfind from position 0 tests for a prefix. Only a message that begins with the Rank's
        // option has that part replaced; any other text passes on as it is.
        if (message.rfind(rank, 0) == 0) message.replace(0, rank.size(), std::string(ProfileOption) + " ");
        throw UsageError(message);
    }
}
void CheckValidationSet(std::string_view set) { ParseValidationSet(std::string(set), "--validate"); }

// The options the window takes, started without any command.
const std::vector<std::string_view> WindowOptions = {"--memory-manager"};

// The pointer leads into the static table, so it stays valid and two finds of one command compare
// equal. The test for an empty alias matters: without it an empty parameter would match the first
// command that has no alias.
const CommandEntry* Find(std::string_view name) {
    for (const CommandEntry& command : CommandTable())
        if (command.Name == name || (!command.Alias.empty() && command.Alias == name)) return &command;
    return nullptr;
}

// A batch switch: "-" or "/" and its letter in either case.
const CommandEntry* FindSwitch(std::string_view parameter) {
    if (parameter.size() != 2 || (parameter[0] != '-' && parameter[0] != '/')) return nullptr;
    // Relies on each batch command's name being "-" and one lower-case letter: "/V" gives 'v',
    // which matches the second character of "-v".
    for (const CommandEntry& command : CommandTable())
        if (command.Batch && std::tolower(static_cast<unsigned char>(parameter[1])) == command.Name[1]) return &command;
    return nullptr;
}

const OptionEntry* FindOption(std::string_view name) {
    for (const OptionEntry& option : OptionTable())
        if (option.Name == name) return &option;
    return nullptr;
}

// "--chart=x.png" as its name and its value; a parameter without "=" as itself.
std::pair<std::string_view, std::optional<std::string_view>> Split(std::string_view parameter) {
    // Splits at the first "=", so a value may contain more of them. "--chart=" yields an empty
    // value, which differs from none, and "-b=x" stays whole because it lacks the double dash. The
    // views point into the parameter, which must outlive them.
    const auto at = parameter.find('=');
    if (!parameter.starts_with("--") || at == std::string_view::npos) return {parameter, std::nullopt};
    return {parameter.substr(0, at), parameter.substr(at + 1)};
}

// The commands that take the option, "-b, --compare, --matrix".
std::string TakenBy(std::string_view option) {
    std::string names;
    // Hidden commands are left out, so --rank-worker shows up neither in the help nor in an error
    // message.
    for (const CommandEntry& command : CommandTable())
        if (!command.Hidden &&
            std::find(command.Options.begin(), command.Options.end(), option) != command.Options.end()) {
            if (!names.empty()) names += ", ";
            names += command.Name;
        }
    return names;
}

void CheckValue(void (*check)(std::string_view), std::string_view value) {
    // An option or command without a check accepts any value at this stage.
    if (check == nullptr) return;
    try {
        check(value);
    } catch (const UsageError&) {
        // Passed on unchanged. Any other Error becomes a UsageError below, because ReadCommandLine
        // holds back only that type; another one would end its loop before a later --help is seen.
        throw;
    } catch (const Error& error) {
        throw UsageError(error.what());
    }
}

}  // namespace

// An entry with an empty value name, such as --csv, is a flag and refuses a value. An entry
// without a check has its value taken as given.
const std::vector<OptionEntry>& OptionTable() {
    static const std::vector<OptionEntry> options = {
        {"--chart", "FILE", "draw the Candidates chart of the -b run, the --compare chart, the --profile chart\n"
                            "or the --matrix chart as FILE, .png or .svg", &CheckPicture},
        {"--memory-manager", "NAME", "the strings' memory manager: default (the program's own), glibc or mimalloc",
         &CheckMemoryManager},
        {"--rank-time", "SECONDS", "the Rank's time budget, at most 3600 (default 60); also the profile's",
         &CheckRankSeconds},
        {"--rank-seed", "N", "the seed of the Rank's round order and placements (default: a new one, printed)",
         &CheckRankSeed},
        {"--lengths", "LIST", "the profile's string lengths, from 0 to 65536, separated by commas (default\n"
                              "0 to 16, 24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096)",
         &CheckProfileLengths},
        {"--store", "FILE|URI", "the results store: an SQLite file (default casewright-results.sqlite here, created\n"
                                "when missing) or postgresql://[user@]host[:port]/database; passwords from libpq's\n"
                                "own sources (PGPASSWORD, ~/.pgpass, PGSERVICE)"},
        {"--workload", "1|2", "the workload of --best or --matrix (default: both for --best, 1 for --matrix)",
         &CheckWorkload},
        {"--machine", "TAG", "only this machine's fastest candidates"},
        {"--length", "N", "--best at one string length: each machine's fastest member at N bytes in its latest\n"
                          "length profile, with its time per call and 95 % interval (instead of the workloads)",
         &CheckStringLength},
        {"--csv", "", "print a query's table as CSV"},
        {"--junit", "FILE", "write the verdicts as JUnit XML too: a test suite per candidate, a test case per\n"
                            "validation test with its failure or skip and its wall-clock time (the test's own,\n"
                            "on the steady clock), the machine's facts as properties; refused before the run\n"
                            "when FILE cannot be written"},
    };
    return options;
}

// The order here is the order of the help. An empty Usage has the usage line built from Value and
// Options, "-" leaves the line out, and other text is printed as it stands. Batch commands may be
// combined and repeated; a command without Batch must stand alone.
const std::vector<CommandEntry>& CommandTable() {
    static const std::vector<CommandEntry> commands = {
        {.Name = "-v",
         .Help = "run Validate All, append its block to the validation result file, exit",
         .Options = {"--memory-manager", "--junit"},
         .Batch = true,
         .Usage = "[-v | -b] [-c] [--chart FILE] [--junit FILE] [--memory-manager NAME]"},
        {.Name = "-b",
         .Help = "run Benchmark All (about 6 minutes), append its block to the benchmark result file,\n"
                 "write its JSON file beside it, exit; with -v only the benchmark runs",
         .Options = {"--chart", "--memory-manager"},
         .Batch = true,
         .Usage = "-"},
        {.Name = "-c",
         .Help = "delete both result files first; alone, the window opens (without a display the program ends)",
         .Options = {"--memory-manager"},
         .Batch = true,
         .Usage = "-"},
        {.Name = "--compare",
         .Value = "OLD NEW",
         .Takes = Values::Two,
         .Help = "compare two benchmark JSON files on standard output; no window opens",
         .Options = {"--chart"}},
        {.Name = "--rank",
         .Value = "SET",
         .Takes = Values::One,
         .Help = "rank candidates in interleaved rounds (SET: all, extra, all+extra, fastest:N, copies:NAME\n"
                 "or NAME,NAME,...), the extra ones this processor runs too, fastest:N taking the N fastest\n"
                 "of each workload; print the table, write its JSON file here; no window opens",
         .Options = {"--rank-time", "--rank-seed", "--memory-manager"},
         .Check = &CheckRankSet},
        {.Name = "--profile",
         .Value = "SET",
         .Takes = Values::One,
         .Help = "time per call of each member at each of a list of string lengths, in a Rank's interleaved\n"
                 "rounds (SET as for --rank); print the table, the crossovers and per member its fixed cost\n"
                 "and cost per byte, write its JSON file here, draw it with --chart; no window opens",
         .Options = {"--lengths", "--rank-time", "--rank-seed", "--chart", "--memory-manager"},
         .Check = &CheckProfileSet},
        {.Name = "--validate",
         .Value = "SET",
         .Takes = Values::One,
         .Help = "validate candidates, the extra ones for AVX2 and AVX-512BW too (SET: all, extra,\n"
                 "all+extra, copies:NAME or NAME,NAME,...), print a table of verdicts; no window, no\n"
                 "file but --junit's",
         .Options = {"--memory-manager", "--junit"},
         .Check = &CheckValidationSet},
        {.Name = "--import",
         .Value = "PATH...",
         .Takes = Values::Many,
         .Help = "store result files, Benchmark, Rank and profile JSON files, or directories of them; a line\n"
                 "per file",
         .Options = {"--store"}},
        {.Name = "--machines", .Help = "the machines in the store with their runs", .Options = {"--store", "--csv"}},
        {.Name = "--best",
         .Help = "the fastest candidates per machine and workload",
         .Options = {"--store", "--workload", "--machine", "--length", "--csv"}},
        {.Name = "--failures",
         .Help = "every candidate that failed anywhere: machine, run date, message",
         .Options = {"--store", "--csv"}},
        {.Name = "--alignment",
         .Help = "per algorithm and machine whether its four copies differ beyond the measured noise",
         .Options = {"--store", "--csv"}},
        {.Name = "--matrix",
         .Help = "candidates against machines, each relative to the machine's fastest",
         .Options = {"--store", "--workload", "--chart", "--csv"}},
        {.Name = "--help", .Help = "show this text and exit", .Alias = "-h", .Usage = "-"},
        {.Name = "--version", .Help = "show the program's version and exit", .Usage = "-"},
        // A Rank's worker process allocates with the manager of the Rank that started it.
        {.Name = "--rank-worker", .Options = {"--memory-manager"}, .Hidden = true},
    };
    return commands;
}

// A flag is stored with an empty value, so for a flag that was given this returns empty text and
// not the fallback.
std::string CommandLine::Option(std::string_view option, std::string otherwise) const {
    const auto at = Options.find(std::string(option));
    return at == Options.end() ? otherwise : at->second;
}

// Decides where a value ends: a parameter known here is not swallowed as the value of the one
// before it. So "--rank --csv" reports a missing SET, while "--length -1" hands "-1" to the check,
// which refuses it by its range.
bool IsKnownParameter(std::string_view parameter) {
    if (Find(parameter) || FindSwitch(parameter) || FindOption(parameter)) return true;
    const auto [name, value] = Split(parameter);
    return value && (Find(name) || FindOption(name));
}

// Works in a fixed order: collect everything, answer --help or --version, throw the first error
// met while collecting, then judge which commands and options go together, and last the unknown
// parameters. A bad value is thus reported before a bad combination.
CommandLine ReadCommandLine(const std::vector<std::string>& parameters) {
    CommandLine line;
    std::optional<UsageError> failed;
    const CommandEntry* information = nullptr;
    // Holds pointers into the static table, in the order given and with repeats; givenAs has the
    // matching spelling at the same index.
    std::vector<const CommandEntry*> given;
    std::vector<std::string> givenAs;  // each command as it was spelt
    std::vector<std::string> options, unknown;
    // Keeps the first error: --help later on the line still answers.
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const UsageError& error) {
            // A step that throws leaves the rest of its work undone, so its command or option may
            // be missing from the lists. That does no harm, as the kept error is thrown before the
            // lists are read.
            if (!failed) failed = error;
        }
    };
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& parameter = parameters[i];
        const auto [name, inlineValue] = Split(parameter);
        // The next parameter as a value, unless the table knows it.
        const auto next = [&]() -> std::optional<std::string> {
            // Advances the outer loop's index, so the value is not read again as a parameter of
            // its own.
            if (i + 1 < parameters.size() && !IsKnownParameter(parameters[i + 1])) return parameters[++i];
            return std::nullopt;
        };
        const auto noValue = [&](std::string_view spelling) {
            if (inlineValue) throw UsageError(std::string(spelling) + " takes no value (see --help)");
        };
        const CommandEntry* command = Find(name);
        // Exact names and aliases come first; only then is a batch letter tried, which is how "-V"
        // or "/b" is found.
        if (!command && !inlineValue) command = FindSwitch(parameter);
        if (command) {
            if (command->Name == "--help" || command->Name == "--version") {
                // The first of --help and --version wins. Written with "=value" it is an error
                // instead, though a plain one elsewhere on the line still answers.
                if (!inlineValue && !information) information = command;
                if (inlineValue) attempt([&] { noValue(name); });
                continue;
            }
            attempt([&] {
                std::vector<std::string> values;
                const std::string missing =
                    std::string(command->Name) + " needs " + std::string(command->Value) + " (see --help)";
                if (command->Takes == Values::None) {
                    noValue(name);
                } else {
                    // An inline value counts as the first one, so "--compare=old.json new.json"
                    // has both of its values.
                    if (inlineValue) values.emplace_back(*inlineValue);
                    // A command that takes many values also needs at least one; the loop further
                    // down collects the rest.
                    const std::size_t wanted = command->Takes == Values::Two ? 2 : 1;
                    while (values.size() < wanted) {
                        const std::optional<std::string> value = next();
                        if (!value) throw UsageError(missing);
                        values.push_back(*value);
                    }
                    // A list runs to the next parameter the table knows or that starts with "--".
                    while (command->Takes == Values::Many && i + 1 < parameters.size() &&
                           !parameters[i + 1].starts_with("--") && !IsKnownParameter(parameters[i + 1]))
                        values.push_back(parameters[++i]);
                }
                for (const std::string& value : values) CheckValue(command->Check, value);
                // Only batch switches may be repeated: "-b -b" means the same as "-b".
                if (!command->Batch && std::find(given.begin(), given.end(), command) != given.end())
                    throw UsageError(std::string(command->Name) + " is given twice");
                if (!command->Batch) line.Values = std::move(values);
                // Both lists grow together and only after every check has passed, which keeps
                // their indices in step.
                given.push_back(command);
                givenAs.emplace_back(name);
            });
            continue;
        }
        if (const OptionEntry* option = FindOption(name)) {
            attempt([&] {
                std::string value;
                if (option->Value.empty()) {
                    noValue(name);
                } else if (inlineValue) {
                    // An inline value is taken even if it looks like a known parameter, as in
                    // "--chart=-b", where the separate form would report a missing value.
                    value = *inlineValue;
                } else if (const std::optional<std::string> following = next()) {
                    value = *following;
                } else {
                    throw UsageError(std::string(option->Name) + " needs " + std::string(option->Value) + " (see --help)");
                }
                CheckValue(option->Check, value);
                // When an option is given twice the last value stays.
                line.Options[std::string(option->Name)] = value;
                options.emplace_back(option->Name);
            });
            continue;
        }
        // Only collected here, since whether it is an error depends on the command, which may come
        // later on the line.
        unknown.push_back(parameter);
    }
    // Answers from a fresh CommandLine, so everything else on the line, errors included, is
    // dropped.
    if (information) {
        CommandLine answer;
        answer.Command = information->Name;
        return answer;
    }
    if (failed) throw *failed;

    const CommandEntry* command = nullptr;
    // Starts from the window's options. Batch switches add theirs to these, whereas another
    // command replaces them with its own, so --memory-manager is refused beside --compare.
    std::vector<std::string_view> allowed = WindowOptions;
    for (const CommandEntry* c : given) {
        if (!c->Batch && !command) command = c;
        line.Validate |= c->Name == "-v";
        line.Benchmark |= c->Name == "-b";
        line.Clean |= c->Name == "-c";
    }
    if (command) {
        // The first two commands, as they were given.
        const std::size_t first = static_cast<std::size_t>(std::find(given.begin(), given.end(), command) - given.begin());
        // Any other command beside this one is a conflict, a batch switch too. For "-b --rank all"
        // the command is --rank at index 1 and k is 0, so min and max name "-b" and then "--rank",
        // in the order typed.
        for (std::size_t k = 0; k < given.size(); ++k)
            if (given[k] != command) {
                const std::string& a = givenAs[std::min(k, first)];
                const std::string& b = givenAs[std::max(k, first)];
                throw UsageError(a + " and " + b + " ask for two things at once (see --help)");
            }
        line.Command = command->Name;
        allowed = command->Options;
    } else {
        // A union: "-v -b --chart x.png" passes because -b takes --chart, although -v does not.
        for (const CommandEntry* c : given) allowed.insert(allowed.end(), c->Options.begin(), c->Options.end());
    }
    // Reports the first option that does not fit, in the order given.
    for (const std::string& option : options) {
        if (std::find(allowed.begin(), allowed.end(), option) != allowed.end()) continue;
        std::string with;
        std::vector<std::string_view> named;
        for (std::size_t k = 0; k < given.size(); ++k) {
            // Names each command once, in its first spelling: "-b /B" is listed as "-b".
            if (std::find(named.begin(), named.end(), given[k]->Name) != named.end()) continue;
            named.push_back(given[k]->Name);
            if (!with.empty()) with += ", ";
            with += givenAs[k];
        }
        // For "-b --csv" this reads "--csv goes with --machines, --best, --failures, --alignment,
        // --matrix, not with -b (see --help)".
        throw UsageError(option + " goes with " + TakenBy(option) +
                         (with.empty() ? ", and none of them is given" : ", not with " + with) + " (see --help)");
    }
    // With -b only the benchmark runs: no verdicts to write.
    if (line.Benchmark && line.Has("--junit"))
        throw UsageError("--junit goes with -v or --validate, and beside -b no validation runs (see --help)");
    // Without such a command the unknown parameters are no error here; they are handed to the
    // caller in line.Unknown.
    if (command && !unknown.empty())
        throw UsageError("unknown parameter " + unknown.front() + " with " + line.Command + " (see --help)");
    line.Unknown = std::move(unknown);
    return line;
}

// Builds the usage lines first, then a two-column list of commands and options, then the closing
// rules. All but the last part comes from the tables.
std::string HelpText() {
    std::string text;
    const auto usage = [&](const std::string& line) {
        // Only the first line carries "usage:"; the blanks in the others have the same width, so
        // the program's name lines up.
        text += (text.empty() ? "usage: casewright " : "       casewright ") + line + "\n";
    };
    for (const CommandEntry& command : CommandTable()) {
        if (command.Hidden || command.Usage == "-") continue;
        if (!command.Usage.empty()) {
            usage(std::string(command.Usage));
            continue;
        }
        std::string line(command.Name);
        if (!command.Value.empty()) line += " " + std::string(command.Value);
        for (std::string_view name : command.Options) {
            // The result is used without a test for null, so each name in a command's Options must
            // have an entry in OptionTable. For --rank the line becomes "--rank SET [--rank-time
            // SECONDS] [--rank-seed N] [--memory-manager NAME]".
            const OptionEntry* option = FindOption(name);
            line += " [" + std::string(name) + (option->Value.empty() ? "" : " " + std::string(option->Value)) + "]";
        }
        usage(line);
    }
    // The spellings with their values, and the column the descriptions start in.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandEntry& command : CommandTable()) {
        if (command.Hidden) continue;
        std::string spelling = command.Alias.empty() ? std::string(command.Name)
                                                     : std::string(command.Alias) + ", " + std::string(command.Name);
        if (!command.Value.empty()) spelling += " " + std::string(command.Value);
        rows.emplace_back(spelling, std::string(command.Help));
    }
    for (const OptionEntry& option : OptionTable()) {
        std::string spelling(option.Name);
        if (!option.Value.empty()) spelling += " " + std::string(option.Value);
        std::string taken = TakenBy(option.Name);
        // Looks at the first window option only; a second one added to WindowOptions would need
        // this condition widened.
        if (option.Name == WindowOptions.front()) taken += " and the window";
        rows.emplace_back(spelling, std::string(option.Help) + "\n(with " + taken + ")");
    }
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    // Two blanks before the spelling and two after the longest one. The longest is
    // "--memory-manager NAME" with 21 characters, so descriptions start after 25, and "--csv" is
    // padded with 18 blanks.
    const std::string indent(2 + width + 2, ' ');
    for (const auto& [spelling, help] : rows) {
        text += "  " + spelling + std::string(width + 2 - spelling.size(), ' ');
        std::size_t start = 0;
        // Each line break inside a help text is followed by the indent, which keeps further lines
        // in the description's column. The last piece has no break of its own and is added after
        // the loop.
        for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
            text += help.substr(start, end - start) + "\n" + indent;
        text += help.substr(start) + "\n";
    }
    text += "Only -v, -b and -c may also start with / instead of -, and in either letter case (/V, -B).\n"
            "Every option takes its value as --option VALUE or --option=VALUE (the second for a value that\n"
            "starts with -). -h, --help or --version answers wherever it stands.\n"
            "Beside -v, -b or -c a parameter the program does not know is named on standard error and\n"
            "ignored; beside any other command it is an error.\n"
            "Exit codes: 0 done, 1 a failure while running, 2 parameters the program cannot take.\n"
            "Without a display a run uses Qt's offscreen platform; without -v or -b the window opens.\n";
    return text;
}

std::string VersionText() { return std::string("casewright ") + CASEWRIGHT_VERSION_TEXT + "\n"; }

bool IsPictureName(std::string_view name) {
    const auto endsWith = [&](std::string_view end) {
        // The size is tested first because stepping back from the end of a shorter name would
        // leave the text. Only the name's characters are lowered, so the endings passed in must be
        // lower case; "X.PNG" matches.
        return name.size() >= end.size() &&
               std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                          [](char e, char at) { return std::tolower(static_cast<unsigned char>(at)) == e; });
    };
    return endsWith(".png") || endsWith(".svg");
}

// Depends on a line that ReadCommandLine has accepted. An Error from the --junit check is turned
// into a UsageError, while whatever the --chart check throws passes through unchanged.
void CheckOutputFiles(const CommandLine& line) {
    if (line.Has("--chart") && (line.Benchmark || !line.IsBatch())) CheckFileWritable(line.Option("--chart"));
    // A JUnit file that could not be written is a parameter the program cannot take.
    if (line.Has("--junit")) {
        try {
            CheckJUnitFile(line.Option("--junit"));
        } catch (const Error& error) {
            throw UsageError(error.what());
        }
    }
}

bool FlushStandardOutput(std::string& message) {
    // errno is left as it is: a write that failed before, while a buffer filled, set it.
    std::cout.flush();
    // Two buffers can hold output, the stream's and the C library's, and both are flushed. ferror
    // also catches a write that failed earlier, when the final flush has nothing left to write and
    // succeeds.
    const bool written = std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Read before the message is put together, since the library calls made for that could change
    // errno. When it is 0 the message gives no reason.
    const int error = errno;
    if (written) return true;
    message = std::string("casewright: cannot write to standard output") +
              (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
    return false;
}

}  // namespace casewright
