// Writes the package's manual page and bash completion from the program's own --help text and
// the candidate table, so that neither can drift from the program:
//   cw_package_texts man PROGRAM TEMPLATE OUTPUT
//   cw_package_texts completion PROGRAM TEMPLATE OUTPUT
// PROGRAM is run with --help; TEMPLATE holds the fixed text with @NAME@ places filled here.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "platform/ProjectVersion.h"
#include "strings/MemoryManager.h"

namespace {

// One line of the option table: "--rank SET" or "-h, --help", and what it does.
struct Option {
    // In the order written; ParseSpelling puts the spelling that carries the values last, and
    // ValueArm relies on that when it looks at Names.back().
    std::vector<std::string> Names;  // "--rank"; "-h" and "--help"
    std::string Values;              // "SET", "OLD NEW", "FILE|URI", "" for a switch
    std::string Spelling;            // the line's left column as written
    std::string Description;
};

// Filled by ParseHelp and then read by ManPage and Completion. Options keeps the table's order,
// with the options known from the usage lines alone appended at the end.
struct Help {
    std::vector<std::string> Usage;    // "casewright [-v | -b] ..."
    std::vector<Option> Options;
    std::vector<std::string> Closing;  // the free lines after the table
};

// Runs through the shell, the single quotes keeping a path with blanks one word. Standard error is
// not captured and goes where this tool's own goes.
std::string ReadProgramOutput(const std::string& program) {
    const std::string command = "'" + program + "' --help";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + program);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // The shell starts even when the program cannot, so popen succeeds and a missing program shows
    // only here, as a nonzero status. A help text cut short by a crash is refused the same way.
    if (::pclose(pipe) != 0) throw std::runtime_error(program + " --help failed");
    return text;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "--rank SET" gives Names {"--rank"} and Values "SET"; "-h, --help" gives Names {"-h", "--help"}
// and empty Values.
Option ParseSpelling(const std::string& spelling) {
    Option option;
    option.Spelling = spelling;
    std::string rest = spelling;
    // "-h, --help": aliases before the last spelling, which carries the values.
    for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos;) {
        option.Names.push_back(rest.substr(0, comma));
        rest = rest.substr(comma + 2);
    }
    const std::size_t blank = rest.find(' ');
    // Without a blank the count is npos, which takes the whole rest as the name.
    option.Names.push_back(rest.substr(0, blank));
    if (blank != std::string::npos) option.Values = rest.substr(blank + 1);
    return option;
}

// A token of a usage line and whether it stands inside brackets (an optional part).
struct UsageToken {
    std::string Text;
    bool Optional;
};

// Splits at blanks and brackets, which are dropped, while "|" standing between blanks stays a
// token. "casewright [-v | -b]" gives "casewright" as required, then "-v", "|" and "-b" as
// optional.
std::vector<UsageToken> UsageTokens(const std::string& usage) {
    std::vector<UsageToken> tokens;
    int depth = 0;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) tokens.push_back({word, depth > 0});
        word.clear();
    };
    for (char c : usage) {
        if (c == '[' || c == ']' || c == ' ') {
            // Must come before the depth changes: the word just ended belongs to the depth it was
            // written at, so "-b" before "]" still counts as optional.
            flush();
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        } else {
            word += c;
        }
    }
    flush();
    return tokens;
}

bool Named(const Help& help, const std::string& name) {
    for (const Option& option : help.Options)
        for (const std::string& n : option.Names)
            if (n == name) return true;
    return false;
}

// Options that the usage lines show but the table does not describe (such as a query's
// --workload 1|2) join the options, described as belonging to the commands they go with.
void AddUsageOnlyOptions(Help& help) {
    // Kept apart from help.Options until the end, so that Named goes on answering for the table
    // alone. An option met again in a later usage line then reaches the search below and gains
    // another command instead of being skipped.
    std::vector<Option> added;
    for (const std::string& usage : help.Usage) {
        const std::vector<UsageToken> tokens = UsageTokens(usage);
        std::string command;
        for (const UsageToken& token : tokens)
            if (!token.Optional && token.Text.starts_with("-")) command = command.empty() ? token.Text : command;
        // The first switch outside brackets is taken as the line's command; a line with none
        // leaves it empty and adds nothing to a description.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string& name = tokens[i].Text;
            if (!name.starts_with("-") || Named(help, name)) continue;
            // Looked up afresh for each token, because push_back may move the elements and leave
            // an older pointer dangling.
            Option* option = nullptr;
            for (Option& a : added)
                if (a.Names.front() == name) option = &a;
            if (option == nullptr) {
                added.push_back({{name}, "", name, ""});
                option = &added.back();
                // The next token is the value unless it is another switch or a separator.
                // "--workload 1|2" has no blanks around its bar, so "1|2" is one token and the
                // spelling becomes "--workload 1|2". Only the first usage line showing the option
                // decides this.
                if (i + 1 < tokens.size() && !tokens[i + 1].Text.starts_with("-") && tokens[i + 1].Text != "|") {
                    option->Values = tokens[i + 1].Text;
                    option->Spelling += " " + option->Values;
                }
            }
            if (!command.empty() && option->Description.find(command) == std::string::npos)
                option->Description += (option->Description.empty() ? "" : ", ") + command;
        }
    }
    for (Option& option : added) {
        // Until here Description holds just the commands: "--rank, --validate" turns into "with
        // --rank, --validate (see there)".
        option.Description = option.Description.empty() ? "as the usage lines of SYNOPSIS show"
                                                        : "with " + option.Description + " (see there)";
        help.Options.push_back(option);
    }
}

// Sorts the help text line by line into usage, options, continued descriptions and closing lines;
// the first test that fits wins. Throws when the layout is not recognised, so a changed help
// format stops the run instead of giving an empty page.
Help ParseHelp(const std::string& text) {
    Help help;
    std::istringstream in(text);
    std::size_t column = 0;  // where the last option's description starts
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("usage: ")) {
            help.Usage.push_back(line.substr(7));
        } else if (!inTable && line.starts_with("       casewright ")) {
            // Further usage lines are indented by seven blanks, the width of "usage: ", so the
            // same cut serves both. Past the first option line this form is no longer taken as
            // usage.
            help.Usage.push_back(line.substr(7));
        } else if (line.starts_with("  -")) {
            inTable = true;
            // Two blanks end the left column, since a single one separates a name from its values.
            // The search starts behind the indent, itself two blanks. In "  --rank SET  Ranks" the
            // gap is at 12, the spelling is the 10 characters from 2, and column becomes 14.
            const std::size_t gap = line.find("  ", 2);
            if (gap == std::string::npos) throw std::runtime_error("option line without a description: " + line);
            column = line.find_first_not_of(' ', gap);
            Option option = ParseSpelling(line.substr(2, gap - 2));
            option.Description = line.substr(column);
            help.Options.push_back(option);
        } else if (inTable && help.Closing.empty() && column > 0 && line.size() > column &&
                   line.find_first_not_of(' ') == column) {
            // A line whose text begins exactly at the description column continues the last
            // option; the wrapped parts are joined by one blank.
            help.Options.back().Description += " " + line.substr(column);
        } else if (!line.empty()) {
            // Blank lines are dropped. Once one line has landed here, later indented lines are no
            // longer joined to an option, even if they happen to start at the description column.
            help.Closing.push_back(line);
        }
    }
    if (help.Usage.empty() || help.Options.empty())
        throw std::runtime_error("the --help text has no usage lines or no options");
    // Has to wait for the end of the text: the usage lines come before the table, and only the
    // full table tells which options it leaves undescribed.
    AddUsageOnlyOptions(help);
    return help;
}

// Text for the roff input: backslashes and hyphens escaped, a leading dot or quote made literal.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Roff may print a plain "-" as a typographic hyphen; "\-" gives the minus sign that can
        // be copied into a shell.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A dot or quote at the start of a line would make roff read it as a request; "\&" is an
    // invisible character of no width that prevents it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// A usage line or an option's spelling: switches bold, placeholders (upper case) italic.
std::string RoffSyntax(const std::string& text) {
    // Copies the text from left to right, one word or one other character at a time. "--rank SET"
    // becomes "\fB\-\-rank\fR \fISET\fR".
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '-' || std::isupper(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c)) ||
            std::isdigit(static_cast<unsigned char>(c))) {
            // A bar ends a switch but not another word, so "-v|-b" is set as two switches while
            // "FILE|URI" stays a single placeholder.
            std::size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '[' && text[end] != ']' &&
                   text[end] != ',' && !(text[end] == '|' && c == '-'))
                ++end;
            std::string word = text.substr(i, end - i);
            std::string tail;
            while (word.ends_with(".")) {  // "PATH..." keeps its dots roman
                tail += ".";
                word.pop_back();
            }
            // A digit or lower-case letter rules a placeholder out, so literal values such as
            // "1|2" stay roman.
            bool placeholder = !word.empty();
            for (char w : word)
                if (!(std::isupper(static_cast<unsigned char>(w)) || w == '|' || w == '_')) placeholder = false;
            if (c == '-' || word == "casewright") out += "\\fB" + Roff(word) + "\\fR";
            else if (placeholder) out += "\\fI" + Roff(word) + "\\fR";
            else out += Roff(word);
            out += tail;
            i = end;
        } else {
            out += Roff(std::string(1, c));
            ++i;
        }
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    // Copying an empty file sets the fail bit of the string stream, but str() still returns the
    // empty text, so an empty template is no error.
    text << in.rdbuf();
    return text.str();
}

// Places without an entry in the map stay as they are. The leading "@" belongs to the mark, so
// "@CANDIDATES@" does not match inside "@EXTRA_CANDIDATES@".
std::string Fill(std::string text, const std::map<std::string, std::string>& places) {
    for (const auto& [name, value] : places) {
        const std::string mark = "@" + name + "@";
        // Continues behind the inserted value, so a value containing its own mark cannot make the
        // loop run for ever.
        for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size())
            text.replace(at, mark.size(), value);
    }
    return text;
}

std::string ManPage(const Help& help, const std::string& templ) {
    std::string synopsis;
    // Roff would otherwise fill the usage lines into one paragraph; ".br" breaks after each.
    for (const std::string& usage : help.Usage) synopsis += RoffSyntax(usage) + "\n.br\n";
    // ".TP" takes the next input line as the tag and what follows as its indented text, so
    // spelling and description need lines of their own.
    std::string options;
    for (const Option& option : help.Options)
        options += ".TP\n" + RoffSyntax(option.Spelling) + "\n" + Roff(option.Description) + "\n";
    std::string closing;
    for (const std::string& line : help.Closing) closing += Roff(line) + "\n";
    return Fill(templ, {{"SYNOPSIS", synopsis},
                        {"OPTIONS", options},
                        {"CLOSING", closing},
                        {"VERSION", CASEWRIGHT_VERSION_TEXT}});
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// How the completion offers an option's values, by its placeholder: a shell case arm setting
// the kind of value and how many words follow the option ("many" for PATH...).
std::string ValueArm(const Option& option) {
    // "PATH..." gives kind files and count many, "OLD NEW" files and 2, "1|2" words:1|2 and 1. A
    // switch has no values and gets no arm.
    const std::vector<std::string> values = Words(option.Values);
    if (values.empty()) return "";
    std::string kind;
    const std::string& first = values.front();
    // The tests run from special to general: the lower-case and digit test recognises literal
    // words, and what no test knows falls through to "none".
    if (first == "SET") kind = option.Names.back() == "--validate" ? "validate" : "rank";
    else if (first == "NAME" && option.Names.back() == "--memory-manager") kind = "memory";
    else if (first.find_first_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
        kind = "words:" + first;  // literal alternatives such as 1|2
    else if (first.starts_with("FILE") || first.starts_with("PATH") || first == "OLD") kind = "files";
    else kind = "none";  // a number, a machine's tag: nothing to offer
    const std::string count = first.ends_with("...") ? "many" : std::to_string(values.size());
    // The names become alternatives of one case pattern, joined by "|".
    std::string patterns;
    for (const std::string& name : option.Names) patterns += (patterns.empty() ? "" : "|") + name;
    return "        " + patterns + ") kind='" + kind + "' count=" + count + " ;;\n";
}

std::string Completion(const Help& help, const std::string& templ) {
    std::vector<std::string> options;
    std::string arms;
    for (const Option& option : help.Options) {
        for (const std::string& name : option.Names) options.push_back(name);
        arms += ValueArm(option);
    }
    std::vector<std::string> candidates;
    std::vector<std::string> algorithms;
    // Shared by both loops, so an algorithm already listed from the main table is not repeated
    // among the extra ones.
    std::set<std::string> seen;
    for (const casewright::CandidateRow& row : casewright::CandidateTable()) {
        candidates.push_back(row.Name);
        // A row with an empty Copy offers its name but not its algorithm. The insertion comes
        // second in the condition, so such a row does not mark the algorithm as seen either.
        if (*row.Copy != '\0' && seen.insert(row.Algorithm).second) algorithms.push_back(row.Algorithm);
    }
    // --validate and --rank also take the extra candidates.
    std::vector<std::string> extraCandidates;
    std::vector<std::string> extraAlgorithms;
    for (const casewright::ExtraCandidateRow& extra : casewright::ExtraCandidateTable()) {
        extraCandidates.push_back(extra.Row.Name);
        if (seen.insert(extra.Row.Algorithm).second) extraAlgorithms.push_back(extra.Row.Algorithm);
    }
    // Offers just those names that ParseMemoryManagerChoice accepts.
    std::vector<std::string> managers;
    for (const char* name : {"default", "glibc", "mimalloc"})
        if (casewright::ParseMemoryManagerChoice(name)) managers.push_back(name);
    return Fill(templ, {{"OPTIONS", Joined(options)},
                        {"VALUE_ARMS", arms},
                        {"CANDIDATES", Joined(candidates)},
                        {"ALGORITHMS", Joined(algorithms)},
                        {"EXTRA_CANDIDATES", Joined(extraCandidates)},
                        {"EXTRA_ALGORITHMS", Joined(extraAlgorithms)},
                        {"MEMORY_MANAGERS", Joined(managers)}});
}

}  // namespace

// Exits with 2 for a wrong number of arguments, 1 for any reported failure and 0 once the output
// is written.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: cw_package_texts man|completion PROGRAM TEMPLATE OUTPUT\n";
        return 2;
    }
    try {
        const std::string mode = argv[1];
        const Help help = ParseHelp(ReadProgramOutput(argv[2]));
        const std::string templ = ReadFile(argv[3]);
        std::string text;
        if (mode == "man") text = ManPage(help, templ);
        else if (mode == "completion") text = Completion(help, templ);
        else throw std::runtime_error("unknown mode " + mode);
        // Opened only when the text is complete, because opening truncates: a failure before this
        // point leaves an existing output file untouched.
        std::ofstream out(argv[4]);
        out << text;
        // A failed open shows here too, since writing to such a stream does nothing. Without the
        // explicit flush, an error on the last buffered bytes would be lost in the destructor.
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& error) {
        std::cerr << "cw_package_texts: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
