// The command line through the program itself, without a display, in a temporary directory: a
// table of parameter lists with their exit codes and the first line of standard error. None of
// them starts a run: each is refused before any work, or asks for a quick answer.
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "app/Modules.h"
#include "results/BenchmarkJson.h"
#include "sysinfo/WindowTitle.h"
#include "form/MainForm.h"
#include "tests/results/ScriptedExport.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

struct Ran {
    int Code = -1;
    std::string Out, Err;
};

// Runs the program in `directory` without any display; `full` sends standard output to /dev/full.
Ran RunProgram(const QString& directory, const QStringList& parameters, bool full = false) {
    QProcess process;
    process.setWorkingDirectory(directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(variable);
    environment.insert("LC_ALL", "C");
    process.setProcessEnvironment(environment);
    if (full) process.setStandardOutputFile("/dev/full");
    process.start(Program, parameters);
    EXPECT_TRUE(process.waitForFinished(60000)) << parameters.join(' ').toStdString();
    Ran ran;
    ran.Out = process.readAllStandardOutput().toStdString();
    ran.Err = process.readAllStandardError().toStdString();
    ran.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

TEST(CommandLine, EveryParameterListEndsWithItsCodeAndItsFirstLine) {
    ASSERT_TRUE(fs::exists(Program)) << Program;
    StartModules();
    QTemporaryDir directory;
    const fs::path dir = directory.path().toStdString();
    WriteBenchmarkJson((dir / "old.json").string(), testing::ScriptedExport(1.0));
    WriteBenchmarkJson((dir / "new.json").string(), testing::ScriptedExport(0.8));
    const ResultFileNames names = BuildMachineTexts(MainFormDesignCaption).FileNames;
    const std::string queries = "--machines, --best, --failures, --alignment, --matrix";
    const std::string noSuchDirectory = ". No such file or directory";
    const struct {
        QStringList parameters;
        int code;
        std::string firstLine;  // of standard error, without its line end
        bool full = false;      // standard output on /dev/full
    } cases[] = {
        // Two commands at once, whichever comes first.
        {{"-b", "--compare", "old.json", "new.json"}, 2, "casewright: -b and --compare ask for two things at once (see --help)"},
        {{"--compare", "old.json", "new.json", "-b"}, 2, "casewright: --compare and -b ask for two things at once (see --help)"},
        {{"-v", "--import", "x"}, 2, "casewright: -v and --import ask for two things at once (see --help)"},
        {{"--import", "x", "-v"}, 2, "casewright: --import and -v ask for two things at once (see --help)"},
        {{"/V", "--rank", "all"}, 2, "casewright: /V and --rank ask for two things at once (see --help)"},
        {{"--rank", "all", "--matrix"}, 2, "casewright: --rank and --matrix ask for two things at once (see --help)"},
        {{"--rank", "all", "--rank", "all"}, 2, "casewright: --rank is given twice"},
        // An option of one command given to another.
        {{"-v", "--chart", "x.png"}, 2, "casewright: --chart goes with -b, --compare, --profile, --matrix, not with -v (see --help)"},
        {{"-c", "--csv"}, 2, "casewright: --csv goes with " + queries + ", not with -c (see --help)"},
        {{"-c", "--rank-seed=1"}, 2, "casewright: --rank-seed goes with --rank, --profile, not with -c (see --help)"},
        {{"--machines", "--memory-manager=glibc"}, 2,
         "casewright: --memory-manager goes with -v, -b, -c, --rank, --profile, --validate, not with --machines (see --help)"},
        {{"--compare", "old.json", "new.json", "--workload", "1"}, 2,
         "casewright: --workload goes with --best, --matrix, not with --compare (see --help)"},
        {{"--workload", "1"}, 2, "casewright: --workload goes with --best, --matrix, and none of them is given (see --help)"},
        // Values missing, refused, or given to a flag; both spellings of a value.
        {{"--compare"}, 2, "casewright: --compare needs OLD NEW (see --help)"},
        {{"--compare", "old.json", "-v"}, 2, "casewright: --compare needs OLD NEW (see --help)"},
        {{"--rank"}, 2, "casewright: --rank needs SET (see --help)"},
        {{"--rank=fastest:0"}, 2, "casewright: --rank fastest:0: N of fastest:N must be a whole number from 1 to 121"},
        {{"--rank", "all", "--rank-time=-1"}, 2, "casewright: --rank-time -1: SECONDS must be a number above 0"},
        {{"--memory-manager=tcmalloc", "-b"}, 2, "casewright: unknown memory manager \"tcmalloc\" (glibc, mimalloc or default)"},
        {{"--rank", "all", "--memory-manager", "tcmalloc"}, 2,
         "casewright: unknown memory manager \"tcmalloc\" (glibc, mimalloc or default)"},
        {{"-b", "--chart", "x.jpg"}, 2, "casewright: --chart x.jpg: the picture's name must end in .png or .svg"},
        {{"/b", "--chart=x"}, 2, "casewright: --chart x: the picture's name must end in .png or .svg"},
        {{"-b", "--chart"}, 2, "casewright: --chart needs FILE (see --help)"},
        {{"--matrix", "--chart", "m.jpg"}, 2, "casewright: --chart m.jpg: the picture's name must end in .png or .svg"},
        {{"--machines=all"}, 2, "casewright: --machines takes no value (see --help)"},
        {{"--version=1"}, 2, "casewright: --version takes no value (see --help)"},
        {{"--machines", "--csv=1"}, 2, "casewright: --csv takes no value (see --help)"},
        // A parameter the table does not know: an error beside a command, a note beside -c.
        {{"--rank", "all", "-x"}, 2, "casewright: unknown parameter -x with --rank (see --help)"},
        {{"--compare", "old.json", "new.json", "/v"}, 2, "casewright: --compare and /v ask for two things at once (see --help)"},
        {{"--compare", "old.json", "new.json", "/machines"}, 2, "casewright: unknown parameter /machines with --compare (see --help)"},
        {{"-c", "-x"}, 0, "casewright: unknown parameter -x ignored (see --help)"},
        // "/" and either letter case for -v, -b and -c only.
        {{"/Machines"}, 2, "casewright: no run switch given (/Machines is no switch) and no display for the window; "
                           "switches: -v runs Validate All, -b runs Benchmark All, -c deletes the result files first"},
        {{"--C"}, 2, "casewright: no run switch given (--C is no switch) and no display for the window; "
                     "switches: -v runs Validate All, -b runs Benchmark All, -c deletes the result files first"},
        {{"/C"}, 0, "casewright: no result file to delete (" + names.Validation + " and " + names.Benchmark +
                        "); no run switch given and no display, so the program ends"},
        // Files that cannot be written, found before any work starts.
        {{"-b", "--chart", "no/such/dir/x.png"}, 1, "casewright: Cannot create file \"no/such/dir/x.png\"" + noSuchDirectory},
        {{"-B", "--chart=no/such/dir/x.svg", "-c"}, 1, "casewright: Cannot create file \"no/such/dir/x.svg\"" + noSuchDirectory},
        {{"--matrix", "--chart", "no/such/dir/m.png"}, 1, "casewright: Cannot create file \"no/such/dir/m.png\"" + noSuchDirectory},
        {{"--compare", "old.json", "new.json", "--chart", "no/such/dir/c.png"}, 1,
         "casewright: Cannot create file \"no/such/dir/c.png\"" + noSuchDirectory},
        // Files that cannot be read.
        {{"--compare", "old.json", "missing.json"}, 1, "casewright: "},
        // The store the query below reads (a query makes none): an import of a directory that
        // holds none of the program's files.
        {{"--import", "."}, 0, ""},
        // Standard output that takes nothing.
        {{"--compare", "old.json", "new.json"}, 1, "casewright: cannot write to standard output: No space left on device", true},
        {{"--alignment"}, 1, "casewright: cannot write to standard output: No space left on device", true},
        {{"--help"}, 1, "casewright: cannot write to standard output: No space left on device", true},
        // Answers.
        {{"--version"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"--rank", "--help"}, 0, ""},
        {{"--compare", "old.json", "new.json"}, 0, ""},
        {{"--compare=old.json", "new.json"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString() + (c.full ? " > /dev/full" : ""));
        const Ran ran = RunProgram(directory.path(), c.parameters, c.full);
        EXPECT_EQ(ran.Code, c.code) << ran.Err;
        const std::string firstLine = ran.Err.substr(0, ran.Err.find('\n'));
        if (c.firstLine == "casewright: ") {
            EXPECT_EQ(firstLine.rfind(c.firstLine, 0), 0u) << ran.Err;
        } else {
            EXPECT_EQ(firstLine, c.firstLine) << ran.Err;
        }
        if (c.code == 2) {
            EXPECT_EQ(ran.Out, "");
        }
        // Nothing ran: no result file, no picture.
        EXPECT_FALSE(fs::exists(dir / names.Validation));
        EXPECT_FALSE(fs::exists(dir / names.Benchmark));
        for (const char* picture : {"x.jpg", "x", "x.png", "m.jpg"}) EXPECT_FALSE(fs::exists(dir / picture)) << picture;
    }
    EXPECT_EQ(RunProgram(directory.path(), {"-h"}).Out, HelpText());
    EXPECT_EQ(RunProgram(directory.path(), {"--version"}).Out, "casewright 3.6.5\n");
}

// The help text's shape, which the manual page and the shell completion are made from: usage
// lines, one line per command and option (two spaces, the spelling with its value in upper
// case, two or more spaces, the description; continuation lines at the description's column),
// then closing lines that do not start with two spaces and a dash.
TEST(CommandLine, TheHelpTextHasOneLinePerCommandAndOptionInTheTablesOrder) {
    const std::string help = HelpText();
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(help.substr(start, end - start));
    std::size_t at = 0;
    ASSERT_EQ(lines[at].rfind("usage: casewright ", 0), 0u);
    while (++at < lines.size() && lines[at].rfind("       casewright ", 0) == 0) {
    }
    std::vector<std::string> spellings;
    std::size_t column = 0;
    for (; at < lines.size() && lines[at].rfind("  ", 0) == 0; ++at) {
        const std::string& line = lines[at];
        if (line.rfind("  -", 0) == 0) {
            const std::size_t gap = line.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << line;
            const std::size_t description = line.find_first_not_of(' ', gap);
            if (column == 0) column = description;
            EXPECT_EQ(description, column) << line;
            spellings.push_back(line.substr(2, gap - 2));
        } else {
            EXPECT_EQ(line.find_first_not_of(' '), column) << "a continuation line at the description's column: " << line;
        }
    }
    for (; at < lines.size(); ++at) EXPECT_NE(lines[at].rfind("  -", 0), 0u) << lines[at];
    std::vector<std::string> expected;
    for (const CommandEntry& command : CommandTable()) {
        if (command.Hidden) continue;
        std::string spelling = command.Alias.empty() ? "" : std::string(command.Alias) + ", ";
        spelling += std::string(command.Name) + (command.Value.empty() ? "" : " " + std::string(command.Value));
        expected.push_back(spelling);
    }
    for (const OptionEntry& option : OptionTable())
        expected.push_back(std::string(option.Name) + (option.Value.empty() ? "" : " " + std::string(option.Value)));
    EXPECT_EQ(spellings, expected);
    EXPECT_NE(help.find("Only -v, -b and -c may also start with / instead of -, and in either letter case"), std::string::npos);
    // Every option that a command names is in the table, and every option is taken by a command.
    for (const CommandEntry& command : CommandTable())
        for (std::string_view name : command.Options) {
            bool found = false;
            for (const OptionEntry& option : OptionTable()) found |= option.Name == name;
            EXPECT_TRUE(found) << command.Name << " names " << name;
        }
}

}  // namespace
}  // namespace casewright
