/*
 * Checks the decisions around a batch start, mostly as tables of parameters or outcomes with the
 * expected answer: which switches are set, what the command line reader accepts or refuses, when
 * the offscreen platform is needed, and which messages and exit code end the program. The
 * functions get their surroundings as arguments (display variables, deletion results, the signal),
 * so no window, run or signal is needed here. Only the last test touches the disk, in a temporary
 * directory of its own. Message texts are compared whole, so a change of wording in the program
 * has to be repeated here.
 */
#include "ui/BatchMode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Error.h"
#include "ui/CommandLine.h"
#include "platform/ProjectVersion.h"

namespace casewright {
namespace {

// A switch is a whole parameter: one prefix, - or /, and one letter in either case. Parameters
// that do not fit are passed over without stopping the search, so "file.txt" before "/v" still
// leaves Validate set.
TEST(BatchSwitches, EveryParameterIsTestedAgainstEachSwitch) {
    struct Case {
        std::vector<std::string> parameters;
        bool clean, benchmark, validate;
    } cases[] = {
        {{}, false, false, false},
        {{"-b"}, false, true, false},
        {{"/B"}, false, true, false},
        {{"-B"}, false, true, false},
        {{"-c", "-v"}, true, false, true},
        {{"/V", "/B"}, false, true, true},
        {{"file.txt", "/v"}, false, false, true},
        // Not switches: two letters, no prefix, a doubled prefix, an unknown letter, a bare prefix.
        {{"-CB"}, false, false, false},
        {{"B"}, false, false, false},
        {{"--B"}, false, false, false},
        {{"-x"}, false, false, false},
        {{"-"}, false, false, false},
        {{"/"}, false, false, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        BatchSwitches s = ParseBatchSwitches(c.parameters);
        EXPECT_EQ(s.Clean, c.clean) << shown;
        EXPECT_EQ(s.Benchmark, c.benchmark) << shown;
        EXPECT_EQ(s.Validate, c.validate) << shown;
    }
}

// Three exit codes are told apart: 2 when neither a run nor a deletion was asked for, 0 after a
// deletion that left nothing behind, and 1 when a file stayed. Having no file to delete counts as
// success.
TEST(HeadlessEnding, SaysWhyTheProgramEndsAndWhatCleanDidAndExitsWithZeroOnlyAfterACleanThatLeftNothing) {
    const std::string switches =
        " and no display for the window; switches: -v runs Validate All, -b runs Benchmark All, "
        "-c deletes the result files first";
    const std::string cleaned = "; no run switch given and no display, so the program ends";
    // The names looked for, in the order the message lists them when there was nothing to delete.
    const std::vector<std::string> files = {"V.txt", "B.txt"};
    struct Case {
        std::vector<std::string> parameters;
        // Holds the deleted names first, then the pairs of name and reason for those that stayed.
        // It is passed in ready-made, so no file is deleted by this test.
        ResultFileDeletion deletion;
        std::string message;
        int exitCode;
    } cases[] = {
        {{}, {}, "casewright: no run switch given" + switches, 2},
        {{"-x"}, {}, "casewright: no run switch given (-x is no switch)" + switches, 2},
        {{"--B", "-CB"}, {}, "casewright: no run switch given (--B -CB are no switches)" + switches, 2},
        // The window's own option is no reason to list.
        {{"--memory-manager", "glibc"}, {}, "casewright: no run switch given" + switches, 2},
        {{"-c"}, {{"V.txt", "B.txt"}, {}}, "casewright: deleted V.txt and B.txt" + cleaned, 0},
        {{"notes.txt", "/C"}, {{"B.txt"}, {}}, "casewright: deleted B.txt" + cleaned, 0},
        {{"-c"}, {}, "casewright: no result file to delete (V.txt and B.txt)" + cleaned, 0},
        {{"-c"}, {{"B.txt"}, {{"V.txt", "Is a directory"}}},
         "casewright: deleted B.txt; could not delete V.txt (Is a directory)" + cleaned, 1},
        {{"-c"}, {{}, {{"V.txt", "Is a directory"}, {"B.txt", "Permission denied"}}},
         "casewright: could not delete V.txt (Is a directory), B.txt (Permission denied)" + cleaned, 1},
    };
    for (const Case& c : cases) {
        // Parameters that are no switch are listed only when -c is absent: "-x" alone is named in
        // the message, while "notes.txt" beside "/C" is not.
        const HeadlessEnding ending = EndingWithoutRun(c.parameters, c.deletion, files);
        EXPECT_EQ(ending.Message, c.message);
        EXPECT_EQ(ending.ExitCode, c.exitCode) << c.message;
    }
}

// The signal outranks the other results: the exit code is 128 plus its number, 128 + 2 = 130 for
// SIGINT and 128 + 15 = 143 for SIGTERM, even when the run had already finished. Without a signal,
// a stop, an undeleted file or a chart error gives 1.
TEST(BatchRunEnding, AStoppedRunOrASignalEndsWithoutZeroAndAChartOrFileFailureWithOne) {
    const std::string stopped = "Benchmark All: stopped after 7 of 121, no block written";
    const std::string done = "Validate All: 121 of 121";
    const std::string chartFailed = "Cannot save the chart to c.png";
    struct Case {
        const char* name;
        bool finished, stopped;
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& progress;
        int signal;
        bool benchmark;
        std::string chartFile;
        // Empty when no error occurred. A text becomes the last message, after the lines for the
        // files that were written.
        std::optional<std::string> chartError;
        bool undeleted;
        std::vector<std::string> written;
        bool chartWanted;
        std::vector<std::string> messages;
        // Empty when an error ended the run: EndOfBatchRun then gives neither a message nor an
        // exit code, not even for an undeleted file.
        std::optional<int> exitCode;
    } cases[] = {
        {"an error ended the run", false, false, done, 0, true, "c.png", {}, false, {}, false, {}, {}},
        {"an error ended the run, a file undeleted", false, false, done, 0, false, "", {}, true, {}, false, {}, {}},
        {"finished", true, false, done, 0, false, "", {}, false, {"V.txt"}, false, {"casewright: wrote V.txt"}, 0},
        {"finished, a file undeleted", true, false, done, 0, false, "", {}, true, {"V.txt"}, false,
         {"casewright: wrote V.txt"}, 1},
        {"stopped", true, true, stopped, 0, true, "", {}, false, {}, false, {"casewright: " + stopped}, 1},
        {"stopped by SIGINT", true, true, stopped, SIGINT, false, "", {}, false, {}, false,
         {"casewright: " + stopped + " (Interrupt)"}, 130},
        // The block was written before the signal came.
        {"SIGTERM after the last candidate", true, false, done, SIGTERM, false, "", {}, false, {"V.txt"}, false,
         {"casewright: wrote V.txt", "casewright: " + done + " (Terminated)"}, 143},
        {"stopped, with a chart and a file undeleted", true, true, stopped, 0, true, "c.svg", {}, true, {}, false,
         {"casewright: " + stopped}, 1},
        {"chart saved", true, false, done, 0, true, "c.png", {}, false, {"B.txt", "B_1.json", "c.png"}, true,
         {"casewright: wrote B.txt", "casewright: wrote B_1.json", "casewright: wrote c.png"}, 0},
        {"chart saved, a file undeleted", true, false, done, 0, true, "c.png", {}, true, {"B.txt"}, true,
         {"casewright: wrote B.txt"}, 1},
        {"chart not saved", true, false, done, 0, true, "c.png", chartFailed, false, {"B.txt", "B_1.json"}, true,
         {"casewright: wrote B.txt", "casewright: wrote B_1.json", "casewright: " + chartFailed}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchRunOutcome outcome;
        outcome.Finished = c.finished;
        outcome.Stopped = c.stopped;
        outcome.Progress = c.progress;
        outcome.Signal = c.signal;
        outcome.Benchmark = c.benchmark;
        outcome.ChartFile = c.chartFile;
        outcome.ChartError = c.chartError;
        outcome.FilesUndeleted = c.undeleted;
        outcome.Written = c.written;
        // A chart is wanted only after a finished Benchmark run that was not stopped and has a
        // chart file. The answer does not depend on ChartError, as the row "chart not saved"
        // shows.
        EXPECT_EQ(BatchChartWanted(outcome), c.chartWanted);
        const BatchRunEnding ending = EndOfBatchRun(outcome);
        // The "wrote" lines follow Written, not ChartFile: the row with B.txt alone in Written
        // expects no line for c.png although a chart file is set.
        EXPECT_EQ(ending.Messages, c.messages);
        EXPECT_EQ(ending.ExitCode, c.exitCode);
    }
}

// When the option is repeated the last name wins: "mimalloc" followed by "=glibc" gives glibc. The
// name taken from the next parameter is used up and must not show among the unknown ones.
TEST(BatchSwitches, TheMemoryManagerOptionTakesItsNameAfterEqualsOrAsTheNextParameter) {
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> name;
        std::vector<std::string> unknown;
    } cases[] = {
        {{}, std::nullopt, {}},
        {{"-b"}, std::nullopt, {}},
        {{"--memory-manager=glibc"}, "glibc", {}},
        {{"-c", "--memory-manager=mimalloc", "-b"}, "mimalloc", {}},
        {{"--memory-manager=glibc", "--memory-manager=default"}, "default", {}},
        // The name after a space.
        {{"--memory-manager", "glibc", "-v"}, "glibc", {}},
        {{"-b", "--memory-manager", "mimalloc", "--memory-manager=glibc"}, "glibc", {}},
        {{"--rank", "all", "--memory-manager", "glibc"}, "glibc", {}},
        // Not the option: another spelling is a parameter the table does not know.
        {{"-v", "-memory-manager=glibc", "--memory-manager-glibc", "--memory-managers"}, std::nullopt,
         {"-memory-manager=glibc", "--memory-manager-glibc", "--memory-managers"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        const CommandLine line = ReadCommandLine(c.parameters);
        // Has is asked first so that an option that was not given compares as no value rather than
        // as some text.
        EXPECT_EQ(line.Has("--memory-manager") ? std::optional(line.Option("--memory-manager")) : std::nullopt, c.name)
            << shown;
        EXPECT_EQ(line.Unknown, c.unknown) << shown;
    }
    // Without its name, or with a name no manager has, the option is a usage error that says so.
    const struct {
        // A following parameter such as "-v" is not taken as the name, so the name counts as
        // lacking. "--memory-manager=" does give a name, an empty one, and is refused later by the
        // check against the known managers.
        std::vector<std::string> parameters;
        std::string message;
    } errors[] = {
        {{"--memory-manager"}, "--memory-manager needs NAME (see --help)"},
        {{"-v", "--memory-manager"}, "--memory-manager needs NAME (see --help)"},
        {{"--memory-manager", "-v"}, "--memory-manager needs NAME (see --help)"},
        {{"--memory-manager="}, "unknown memory manager \"\" (glibc, mimalloc or default)"},
        {{"-b", "--memory-manager", "tcmalloc"}, "unknown memory manager \"tcmalloc\" (glibc, mimalloc or default)"},
    };
    for (const auto& c : errors) {
        try {
            ReadCommandLine(c.parameters);
            // Reached only if nothing was thrown; without it a parameter list that is wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.parameters.back();
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// Of --help and --version the first one given wins, unlike the memory manager option, where the
// last does. The spelling is exact: "-help" and "--Help" are not answered.
TEST(BatchSwitches, HelpAndVersionAnswerWhereverTheyStand) {
    const std::string version = std::string("casewright ") + CASEWRIGHT_VERSION_TEXT + "\n";
    // Pins the number itself, so this line has to change with CASEWRIGHT_VERSION_TEXT.
    EXPECT_EQ(version, "casewright 3.6.5\n");
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> answer;
    } cases[] = {
        {{}, std::nullopt},
        {{"-v", "-b", "-c", "--chart", "x.png"}, std::nullopt},
        {{"-help"}, std::nullopt},
        {{"--Help"}, std::nullopt},
        {{"--help"}, HelpText()},
        {{"-h"}, HelpText()},
        // Even beside parameters that would be refused.
        {{"--compare", "--help"}, HelpText()},
        {{"--machines", "--best", "--version"}, version},
        {{"-v", "--help"}, HelpText()},
        {{"--version"}, version},
        {{"-b", "--version", "--help"}, version},
        {{"--help", "--version"}, HelpText()},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        const CommandLine line = ReadCommandLine(c.parameters);
        // Command holds the long spelling: "-h" must arrive here as "--help", or its row would get
        // no answer.
        const std::optional<std::string> answer = line.Command == "--help"      ? std::optional(HelpText())
                                                  : line.Command == "--version" ? std::optional(VersionText())
                                                                                : std::nullopt;
        EXPECT_EQ(answer, c.answer) << shown;
    }
}

TEST(BatchSwitches, TheHelpHasOneLineForEverySwitchAndOption) {
    const std::string help = HelpText();
    // The two blanks in front and the one behind are part of the search, so "  --rank SET " cannot
    // be met by the lines of --rank-time or --rank-seed.
    for (const char* start : {"  -v ", "  -b ", "  -c ", "  --chart FILE ", "  --memory-manager NAME ",
                              "  --compare OLD NEW ", "  --rank SET ", "  --rank-time SECONDS ", "  --rank-seed N ",
                              "  -h, --help ", "  --version ", "  --store FILE|URI ", "  --import PATH... "}) {
        SCOPED_TRACE(start);
        int lines = 0;
        // The newline in front limits matches to the start of a line, so a switch mentioned inside
        // another description is not counted. Each search resumes one character after the last
        // match.
        for (auto at = help.find(std::string("\n") + start); at != std::string::npos;
             at = help.find(std::string("\n") + start, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << help;
    }
    EXPECT_EQ(help.rfind("usage: casewright ", 0), 0u) << help;
    EXPECT_EQ(help.back(), '\n');
}

// The fallback needs all conditions at once: platform, display and Wayland display each null or
// empty, and no -platform or --platform among the parameters. Null stands for an unset variable,
// as getenv reports it, and an empty text counts the same. Whether a run switch is given plays no
// part.
TEST(BatchSwitches, OnlyAStartWithoutAnyDisplayOrChosenPlatformFallsBackToOffscreen) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        std::vector<std::string> parameters;
        bool offscreen;
    } cases[] = {
        {nullptr, nullptr, nullptr, {"-v"}, true},
        {nullptr, nullptr, nullptr, {}, true},
        {"", "", "", {"-b"}, true},
        {"xcb", nullptr, nullptr, {"-v"}, false},
        {"offscreen", nullptr, nullptr, {"-v"}, false},
        {nullptr, ":0", nullptr, {"-v"}, false},
        {nullptr, nullptr, "wayland-0", {"-v"}, false},
        {nullptr, nullptr, nullptr, {"-platform", "vnc", "-v"}, false},
        {nullptr, nullptr, nullptr, {"--platform", "minimal"}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        EXPECT_EQ(NeedsOffscreenPlatform(c.platform, c.display, c.wayland, c.parameters), c.offscreen)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-") << " " << shown;
    }
}

// Notes keep the order of the parameters. They are left out only when the start is unattended and
// has neither a run switch nor -c, because EndingWithoutRun then names the parameters itself; "-c
// -x" still gets its note.
TEST(BatchSwitches, EveryUnknownParameterGetsOneNoteUnlessTheEndingNamesIt) {
    const std::string ignored = " ignored (see --help)";
    struct Case {
        std::vector<std::string> parameters;
        // True means that there is no window to stay open for the user.
        bool unattended;
        std::vector<std::string> notes;
    } cases[] = {
        {{"-b", "-c", "--chart", "x.png"}, true, {}},
        {{"-v", "-x"}, true, {"casewright: unknown parameter -x" + ignored}},
        {{"/B", "glibc", "--B", "-CB"}, false,
         {"casewright: unknown parameter glibc" + ignored, "casewright: unknown parameter --B" + ignored,
          "casewright: unknown parameter -CB" + ignored}},
        // The file of --chart is no parameter of its own.
        {{"-b", "--chart", "x.svg"}, true, {}},
        {{"-b", "--chart=c.png", "--memory-manager", "glibc"}, true, {}},
        // With a window the run switch is not needed for the note.
        {{"-x"}, false, {"casewright: unknown parameter -x" + ignored}},
        {{"-c", "-x"}, true, {"casewright: unknown parameter -x" + ignored}},
        // Without a display and without a switch the ending lists them.
        {{"-x", "notes.txt"}, true, {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        EXPECT_EQ(UnknownParameterNotes(c.parameters, c.unattended), c.notes) << shown << c.unattended;
    }
}

TEST(BatchSwitches, DeletingResultFilesDeletesOnlyRegularFilesAndNamesWhatStaysWithItsReason) {
    namespace fs = std::filesystem;
    // The process number keeps test processes running at the same time out of each other's
    // directory; the removal below clears what an earlier process with the same number may have
    // left.
    const fs::path directory = fs::temp_directory_path() / ("casewright-delete-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory / "full");
    // The empty directory is the harder case: the standard remove functions delete an empty
    // directory, so the deletion has to look at the file type first.
    fs::create_directories(directory / "empty");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // deletion starts.
    std::ofstream(directory / "full" / "inside") << "x";
    std::ofstream(directory / "plain.txt") << "x";
    const std::string full = (directory / "full").string(), empty = (directory / "empty").string(),
                      plain = (directory / "plain.txt").string(), missing = (directory / "missing.txt").string();
    // The missing file must appear in neither list: it was not deleted, and it is no failure
    // either.
    const ResultFileDeletion deletion = DeleteResultFiles({full, empty, plain, missing});
    EXPECT_EQ(deletion.Deleted, std::vector<std::string>{plain});
    // Stops the test on a wrong count, since the lines below index both elements. They come in the
    // order the names were passed.
    ASSERT_EQ(deletion.Undeleted.size(), 2u);
    EXPECT_EQ(deletion.Undeleted[0].Name, full);
    // The reason is the same for both directories; a removal simply tried on the full one would
    // report that it is not empty instead.
    EXPECT_EQ(deletion.Undeleted[0].Reason, std::strerror(EISDIR));
    EXPECT_EQ(deletion.Undeleted[1].Name, empty);
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_TRUE(fs::exists(full));
    EXPECT_TRUE(fs::exists(empty)) << "a directory with a result file's name is no result file";
    // The list of names may be empty here because it is needed only for the text that says there
    // was nothing to delete.
    EXPECT_EQ(DeletionText(deletion, {}), "deleted " + plain + "; could not delete " + full + " (Is a directory), " +
                                              empty + " (Is a directory)");
    fs::remove_all(directory);
}

}  // namespace
}  // namespace casewright
