/*
 * Checks how the program reads its command line and what it answers, mostly with tables that pair
 * a parameter list with the expected result. Most of the functions look at the list and return a
 * value; TakeMemoryManagerOption also removes what it has used from the list. The run switches,
 * the notes on unknown parameters and the ending without a run must agree on what counts as a
 * switch, so that an unknown parameter is reported once. The deletion test is the one that touches
 * the disk, in a temporary directory of its own.
 */
#include "ui/BatchMode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Error.h"
#include "platform/ProjectVersion.h"

namespace casewright {
namespace {

// A switch is exactly one prefix, - or /, and one letter in either case. Other parameters are
// skipped without ending the search, so "/v" after a file name still counts.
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
        // The parameters are joined into one text because the failure message would otherwise not
        // tell which row it belongs to.
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        BatchSwitches s = ParseBatchSwitches(c.parameters);
        EXPECT_EQ(s.Clean, c.clean) << shown;
        EXPECT_EQ(s.Benchmark, c.benchmark) << shown;
        EXPECT_EQ(s.Validate, c.validate) << shown;
    }
}

// The exit code has three values: 2 when no switch was given, 0 when -c left no file behind, and 1
// when at least one file stayed. After a clean, an unknown parameter such as notes.txt is not
// named in the message.
TEST(HeadlessEnding, SaysWhyTheProgramEndsAndExitsWithZeroOnlyAfterACleanThatDeletedAll) {
    const std::string switches =
        " and no display for the window; switches: -v runs Validate All, -b runs Benchmark All, "
        "-c deletes the result files first";
    const std::string cleaned = "; no run switch given and no display, so the program ends";
    struct Case {
        std::vector<std::string> parameters;
        // What the deletion could not remove, with the reason for each. An empty list together
        // with -c means that everything was deleted.
        std::vector<UndeletedFile> remaining;
        std::string message;
        int exitCode;
    } cases[] = {
        {{}, {}, "casewright: no run switch given" + switches, 2},
        {{"-x"}, {}, "casewright: no run switch given (-x is no switch)" + switches, 2},
        {{"--B", "-CB"}, {}, "casewright: no run switch given (--B -CB are no switches)" + switches, 2},
        {{"-c"}, {}, "casewright: the result files were deleted" + cleaned, 0},
        {{"notes.txt", "/C"}, {}, "casewright: the result files were deleted" + cleaned, 0},
        {{"-c"}, {{"V.txt", "Directory not empty"}}, "casewright: could not delete V.txt (Directory not empty)" + cleaned, 1},
        {{"-c"}, {{"V.txt", "Is a directory"}, {"B.txt", "Permission denied"}},
         "casewright: could not delete V.txt (Is a directory), B.txt (Permission denied)" + cleaned, 1},
    };
    for (const Case& c : cases) {
        const HeadlessEnding ending = EndingWithoutRun(c.parameters, c.remaining);
        EXPECT_EQ(ending.Message, c.message);
        EXPECT_EQ(ending.ExitCode, c.exitCode) << c.message;
    }
}

// If the option is repeated, the last one wins and all of them are removed. Whatever follows the
// form with a space is taken as the name, even "-v", and an empty name after the equals sign is
// still a name, distinct from no option at all.
TEST(BatchSwitches, TheMemoryManagerOptionIsTakenOutOfTheParameters) {
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> name;
        std::vector<std::string> rest;
    } cases[] = {
        {{}, std::nullopt, {}},
        {{"-b"}, std::nullopt, {"-b"}},
        {{"--memory-manager=glibc"}, "glibc", {}},
        {{"-c", "--memory-manager=mimalloc", "-b"}, "mimalloc", {"-c", "-b"}},
        {{"--memory-manager=glibc", "--memory-manager=default"}, "default", {}},
        {{"--memory-manager="}, "", {}},
        // The name after a space.
        {{"--memory-manager", "glibc", "-v"}, "glibc", {"-v"}},
        {{"-b", "--memory-manager", "mimalloc", "--memory-manager=glibc"}, "glibc", {"-b"}},
        {{"--memory-manager", "-v"}, "-v", {}},
        // Not the option: another spelling stays a parameter.
        {{"-memory-manager=glibc", "--memory-manager-glibc", "--memory-managers"}, std::nullopt,
         {"-memory-manager=glibc", "--memory-manager-glibc", "--memory-managers"}},
    };
    // The rows are not const because the call edits the list in place. The text for the message is
    // therefore built first, while the option is still in it.
    for (Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        EXPECT_EQ(TakeMemoryManagerOption(c.parameters), c.name) << shown;
        EXPECT_EQ(c.parameters, c.rest) << shown;
    }
    // Without its name the option is an error that says what is missing.
    for (std::vector<std::string> parameters : {std::vector<std::string>{"--memory-manager"},
                                                std::vector<std::string>{"-v", "--memory-manager"}}) {
        try {
            TakeMemoryManagerOption(parameters);
            // Reached when no exception was thrown; without this line a missing error would let
            // the test pass.
            ADD_FAILURE() << "no error for " << parameters.back();
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "--memory-manager needs a NAME (glibc, mimalloc or default)");
        }
    }
}

// The spelling must match exactly, and when both options are present the first one decides:
// "--version" before "--help" gives the version.
TEST(BatchSwitches, HelpAndVersionAnswerWhereverTheyStand) {
    const std::string version = std::string("casewright ") + CASEWRIGHT_VERSION_TEXT + "\n";
    // The number is written out here, so this line has to change together with the project
    // version.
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
        {{"-v", "--help"}, HelpText()},
        {{"--version"}, version},
        {{"-b", "--version", "--help"}, version},
        {{"--help", "--version"}, HelpText()},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        EXPECT_EQ(InformationRequested(c.parameters), c.answer) << shown;
    }
}

// Each start ends in a blank, so "  --rank SET " cannot be confused with the lines for --rank-time
// and --rank-seed.
TEST(BatchSwitches, TheHelpHasOneLineForEverySwitchAndOption) {
    const std::string help = HelpText();
    for (const char* start : {"  -v ", "  -b ", "  -c ", "  --chart FILE ", "  --memory-manager NAME ",
                              "  --compare OLD NEW ", "  --rank SET ", "  --rank-time SECONDS ", "  --rank-seed N ",
                              "  --help ", "  --version "}) {
        SCOPED_TRACE(start);
        int lines = 0;
        // The newline in the search text ties the match to the start of a line, so a switch
        // mentioned inside another description is not counted. Going on from at + 1 finds a
        // duplicate as well.
        for (auto at = help.find(std::string("\n") + start); at != std::string::npos;
             at = help.find(std::string("\n") + start, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << help;
    }
    EXPECT_EQ(help.rfind("usage: casewright ", 0), 0u) << help;
    EXPECT_EQ(help.back(), '\n');
}

// The fallback needs all of this at once: no platform chosen, neither kind of display, and no
// platform parameter in either spelling. Null and empty text both count as not set, as the first
// three rows show.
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
        // A null pointer must not be written to the stream as text, so a dash takes its place in
        // the message.
        EXPECT_EQ(NeedsOffscreenPlatform(c.platform, c.display, c.wayland, c.parameters), c.offscreen)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-") << " " << shown;
    }
}

// A list without any switch gets no notes when unattended, as the message of the ending already
// names those parameters. With -c alone that message leaves them out, so the note for -x is needed
// there. A --chart at the very end gets its own wording.
TEST(BatchSwitches, EveryUnknownParameterGetsOneNoteUnlessTheEndingNamesIt) {
    const std::string ignored = " ignored (see --help)";
    struct Case {
        std::vector<std::string> parameters;
        bool unattended;
        std::vector<std::string> notes;
    } cases[] = {
        {{"-v", "-c", "--chart", "x.png"}, true, {}},
        {{"-v", "-x"}, true, {"casewright: unknown parameter -x" + ignored}},
        {{"/B", "glibc", "--B", "-CB"}, false,
         {"casewright: unknown parameter glibc" + ignored, "casewright: unknown parameter --B" + ignored,
          "casewright: unknown parameter -CB" + ignored}},
        {{"-b", "--chart"}, true, {"casewright: --chart without its FILE" + ignored}},
        // The file of --chart is no parameter of its own, even when it looks like a switch.
        {{"-b", "--chart", "-x"}, true, {}},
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

TEST(BatchSwitches, DeletingResultFilesNamesEachFileThatStaysWithItsReason) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart, and the removal that follows clears
    // anything left under the same name.
    const fs::path directory = fs::temp_directory_path() / ("casewright-delete-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory / "full");
    // A file inside makes the directory impossible to delete without recursion, which provides a
    // failure that does not depend on permissions. The temporary stream closes at the end of the
    // statement, so the file is complete before the deletion starts.
    std::ofstream(directory / "full" / "inside") << "x";
    std::ofstream(directory / "plain.txt") << "x";
    const std::string full = (directory / "full").string(), plain = (directory / "plain.txt").string(),
                      missing = (directory / "missing.txt").string();
    const std::vector<UndeletedFile> undeleted = DeleteResultFiles({full, plain, missing});
    // The test has to stop here on a wrong count, since the next lines read element 0. One entry
    // is expected for three names: the plain file is deleted, and a missing file does not count as
    // one that stayed.
    ASSERT_EQ(undeleted.size(), 1u);
    EXPECT_EQ(undeleted[0].Name, full);
    EXPECT_EQ(undeleted[0].Reason, std::strerror(ENOTEMPTY));
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_TRUE(fs::exists(full));
    fs::remove_all(directory);
}

}  // namespace
}  // namespace casewright
