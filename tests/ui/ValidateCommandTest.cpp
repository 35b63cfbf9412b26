// --validate: its parameters, and the program itself validating a set of both tables in a
// temporary directory: the table of verdicts line by line, its exit code, no file written.
#include "ui/ValidateCommand.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "app/Modules.h"
#include "candidates/ExtraCandidateTable.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "strings/MemoryManager.h"
#include "strings/SizeClassManager.h"
#include "support/JUnitReader.h"
#include "support/ProcessHelpers.h"
#include "support/ProgramRun.h"
#include "support/TemporaryFiles.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/WindowTitle.h"
#include "validation/ValidationSuite.h"
#include "ui/BatchMode.h"
#include "ui/CommandLine.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

// Checks the validation command at two levels. The parser is called directly for accepted
// parameters and for the exact text of each refusal, while the built program is run in a temporary
// directory for its table, exit code, JUnit file and directory contents. Expected verdicts are
// worked out from the vector extensions of the processor the tests run on, so the same tests hold
// on machines with and without AVX2 or AVX-512. Exit code 1 stands for a candidate that failed, 2
// for parameters that were refused before any work.
const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

// Turns a refusal into a text that can be compared. Parameters that are accepted give "(no
// error)", which equals none of the expected messages, so a missing refusal shows up as a readable
// difference. An exception of another type passes through and fails the test.
std::string ErrorOf(const std::vector<std::string>& parameters) {
    try {
        ReadCommandLine(parameters);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ValidateCommand, ParametersOfAValidation) {
    // The -v switch is not a command of its own, so the name stays empty; ParseBatchSwitches reads
    // it, as the last test here shows.
    EXPECT_EQ(ReadCommandLine({"-v"}).Command, "");
    const CommandLine line = ReadCommandLine({"--validate", "all+extra"});
    EXPECT_EQ(line.Command, ValidateOption);
    EXPECT_EQ(line.Values, std::vector<std::string>{"all+extra"});
    // The value may follow an equals sign too, and the memory manager's name must not end up among
    // the command's values.
    EXPECT_EQ(ReadCommandLine({"--validate=extra", "--memory-manager", "glibc"}).Values, std::vector<std::string>{"extra"});
    EXPECT_EQ(ErrorOf({"--validate"}), "--validate needs SET (see --help)");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "--validate", "all"}), "--validate is given twice");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "-b"}), "--validate and -b ask for two things at once (see --help)");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "-x"}), "unknown parameter -x with --validate (see --help)");
    // The set is already checked while the parameters are read, so an unknown name is refused
    // without starting a validation.
    EXPECT_EQ(ErrorOf({"--validate", "nothing"}),
              "--validate nothing: \"nothing\" is no candidate (the set is all, extra, all+extra, copies:NAME or NAME,NAME,...)");
}

TEST(ValidateCommand, TheHelpNamesIt) {
    const std::string help = HelpText();
    // The leading line break in each search pins the text to the start of a line, so a mention in
    // the middle of a sentence does not count.
    EXPECT_NE(help.find("\n  --validate SET         validate candidates"), std::string::npos) << help;
    EXPECT_NE(help.find("\n       casewright --validate SET [--memory-manager NAME] [--junit FILE]\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --junit FILE           write the verdicts as JUnit XML too"), std::string::npos) << help;
}

// Splits at line feeds without an empty last entry for a final one: "a\nb\n" gives "a" and "b",
// since start reaches 4, the size, and the loop ends. Blank lines inside the text are kept, and an
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line feed `end` is npos; the difference is then larger than what is
        // left, and substr cuts it down to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        // Has to come before the next step: npos + 1 wraps to 0, and the loop would start over
        // without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(ValidateCommand, TheProgramPrintsItsVerdictsAndWritesNoFile) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const VectorSupport& here = ProcessorVectorSupport();
    // Asks the program's own table whether the AVX-512 candidate can run here. The index is fixed,
    // so this entry must remain the group that needs AVX-512F and AVX-512BW, as the message below
    // names them.
    const bool avx512 = RunsOn(ExtraGroupFacts[2], here);
    const testing::Ran ran = testing::RunToEnd(
        Program,
        {"--validate", "UpperCase_RTL_IA32_1,UpperCase_RUK_SSE2_2_c,UpperCase_CW_AVX2_1_b,UpperCase_CW_AVX512BW_1_a"},
        directory.path(), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ran.Code, 1) << "the reference fails its write past the terminator\n" << ran.Err;
    const std::vector<std::string> lines = Lines(ran.Out);
    // One line for the processor, one heading, four verdicts and the count make seven. The
    // assertion stops the test here because the lines are indexed next.
    ASSERT_EQ(lines.size(), 7u) << ran.Out;
    EXPECT_EQ(lines[0], "Vector extensions of this processor: " + VectorSupportText(here));
    EXPECT_EQ(lines[1], "candidate                  digit  verdict");
    EXPECT_EQ(lines[2], "UpperCase_RTL_IA32_1       8      Failed at ValidateResultOverrun (13)");
    EXPECT_EQ(lines[3], "UpperCase_RUK_SSE2_2_c     4      Passed");
    // A candidate the processor can't run keeps its row and digit and gives the reason in place of
    // a verdict; it is not counted as failed.
    if (here.Avx2)
        EXPECT_EQ(lines[4], "UpperCase_CW_AVX2_1_b      4      Passed");
    else
        EXPECT_EQ(lines[4], "UpperCase_CW_AVX2_1_b      4      not available on this processor (needs AVX2)");
    if (avx512)
        EXPECT_EQ(lines[5], "UpperCase_CW_AVX512BW_1_a  8      Passed");
    else
        EXPECT_EQ(lines[5], "UpperCase_CW_AVX512BW_1_a  8      not available on this processor (needs AVX-512F, AVX-512BW)");
    // One of the four always fails, so at most three pass. With AVX2 but no AVX-512, absent is 1
    // and the line reads "4 candidates: 2 passed, 1 failed, 1 not available on this processor".
    const int absent = (here.Avx2 ? 0 : 1) + (avx512 ? 0 : 1);
    std::string count = "4 candidates: " + std::to_string(3 - absent) + " passed, 1 failed";
    if (absent > 0) count += ", " + std::to_string(absent) + " not available on this processor";
    EXPECT_EQ(lines[6], count);
    EXPECT_TRUE(fs::is_empty(directory.path().toStdString())) << "no result file, no JSON file";
}

TEST(ValidateCommand, ABadSetEndsBeforeAnythingStarts) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // An order of speed gets a message of its own, different from the one for an unknown name. The
    // empty output shows that not even the table's heading was printed.
    const testing::Ran ran =
        testing::RunToEnd(Program, {"--validate", "fastest:3"}, directory.path(), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ran.Code, 2);
    EXPECT_EQ(ran.Out, "");
    EXPECT_EQ(ran.Err, "casewright: --validate fastest:3: validation takes no order of speed (the set is all, extra, "
                       "all+extra, copies:NAME or NAME,NAME,...)\n");
    EXPECT_TRUE(fs::is_empty(directory.path().toStdString()));
}

// The facts each suite of a JUnit file carries, as this machine gives them.
nlohmann::json ThisMachinesProperties(const std::string& manager, const std::string& digit) {
    // The expected facts are computed in the test process and not taken from the child, so the
    // modules are started here before the machine is asked.
    StartModules();
    // The buffer is zeroed and its last byte is withheld from gethostname, so the name is
    // terminated even when it is cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Pairs that begin with a string make this a JSON object. It is compared as a whole, so a
    // missing, changed or additional property fails the test.
    return {{"machine", ThisMachineTag()},
            {"host", host},
            {"processor", StringBytes(CpuDescriptionText().Get())},
            {"memory_manager", manager},
            {"program_version", "3.6.5"},
            {"alignment_digit", digit}};
}

TEST(ValidateCommand, WithJUnitTheVerdictsAreWrittenAsJUnitXml) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const fs::path reports = fs::path(directory.path().toStdString()) / "reports";
    fs::create_directory(reports);
    const std::string junit = (reports / "verdicts.xml").string();
    // Something that is not XML already stands at the target, so the file can be read below only
    // if the program replaces this content.
    testing::WriteBytes(junit, "an older file\n");
    const VectorSupport& here = ProcessorVectorSupport();
    const bool avx512 = RunsOn(ExtraGroupFacts[2], here);
    const QStringList set = {"--validate", "UpperCase_RTL_IA32_1,UpperCase_RUK_SSE2_2_c,UpperCase_CW_AVX512BW_1_a"};
    // Run without the option first, to have a table to compare with: neither --junit nor the named
    // memory manager may change what is printed.
    const testing::Ran without = testing::RunToEnd(Program, set, directory.path(), QProcessEnvironment::systemEnvironment());
    // The report's path is relative and resolves against the child's current directory, which
    // leads to the same file as the absolute path in `junit`.
    const testing::Ran ran = testing::RunToEnd(Program, set + QStringList{"--junit", "reports/verdicts.xml", "--memory-manager", "glibc"},
                                               directory.path(), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ran.Code, 1) << ran.Err;
    EXPECT_EQ(ran.Out, without.Out) << "the table as without --junit";
    EXPECT_EQ(ran.Err, "");
    EXPECT_EQ(testing::DirectoryEntries(directory.path().toStdString()), std::vector<std::string>{"reports"});
    EXPECT_EQ(testing::DirectoryEntries(reports), std::vector<std::string>{"verdicts.xml"});

    const testing::JUnitRead read = testing::ReadJUnitFile(junit);
    ASSERT_EQ(read.Status, 0);
    const nlohmann::json& file = read.File;
    EXPECT_EQ(file["name"], "--validate UpperCase_RTL_IA32_1,UpperCase_RUK_SSE2_2_c,UpperCase_CW_AVX512BW_1_a");
    // Three candidates with 12 tests each make 36. A candidate that can't run still counts with
    // all its tests, which are then 12 skipped ones.
    EXPECT_EQ(file["tests"], 36);
    EXPECT_EQ(file["failures"], 1);
    EXPECT_EQ(file["skipped"], avx512 ? 0 : 12);
    ASSERT_EQ(file["suites"].size(), 3u);
    // Names and digits are matched to the suites by position, so the file must keep the order in
    // which the set was given.
    const std::vector<std::string> names = {"UpperCase_RTL_IA32_1", "UpperCase_RUK_SSE2_2_c", "UpperCase_CW_AVX512BW_1_a"};
    const std::vector<std::string> digits = {"8", "4", "8"};
    for (std::size_t m = 0; m < names.size(); ++m) {
        const nlohmann::json& suite = file["suites"][m];
        SCOPED_TRACE(names[m]);
        EXPECT_EQ(suite["name"], names[m]);
        // The sanitizer build starts with the C library's allocator: there glibc is the default.
        const bool glibcIsDefault = DefaultMemoryManager().AllocateBlock != &SizeClassAllocate;
        // The run asked for glibc by name, but where that is the default manager the property is
        // expected to read "default".
        EXPECT_EQ(suite["properties"], ThisMachinesProperties(glibcIsDefault ? "default" : "glibc", digits[m]));
        ASSERT_EQ(suite["cases"].size(), ValidationTests().size());
        for (std::size_t k = 0; k < ValidationTests().size(); ++k) {
            const nlohmann::json& c = suite["cases"][k];
            EXPECT_EQ(c["name"], ValidationTests()[k].Name);
            EXPECT_EQ(c["classname"], names[m]);
            const bool skipped = m == 2 && !avx512;
            // The first candidate fails only in the last test of the list: with 12 tests that is k
            // = 11, and the eleven before it must be reported as passed.
            const bool failed = m == 0 && k + 1 == ValidationTests().size();
            EXPECT_EQ(c["result"], skipped ? "skipped" : failed ? "failure" : "passed") << c;
            if (skipped) {
                EXPECT_EQ(c["message"], "not available on this processor (needs AVX-512F, AVX-512BW)");
            }
            if (failed) {
                EXPECT_EQ(c["message"], "Failed at ValidateResultOverrun (13)");
                EXPECT_EQ(c["text"], "UpperCase_RTL_IA32_1 Failed at ValidateResultOverrun (13)");
            }
            if (skipped) {
                // A skipped test took no time, so exactly zero is expected; a failed one was run
                // and needs a time above zero like those that passed.
                EXPECT_EQ(c["time"].get<double>(), 0.0);
            } else {
                EXPECT_GT(c["time"].get<double>(), 0.0) << "each test's own time";
            }
        }
    }
}

// A --junit path the file could not be written to ends the program before anything runs, with
// 2 as every parameter the program cannot take; -v and --validate alike.
TEST(ValidateCommand, AJUnitFileThatCannotBeWrittenIsRefusedBeforeTheRun) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string root = directory.path().toStdString();
    // A plain file and a directory are enough for three different causes: the target is itself a
    // directory, its directory doesn't exist, or a file stands where a directory is needed.
    testing::WriteBytes(root + "/plain", "x");
    fs::create_directory(root + "/sub");
    const struct {
        std::string Path, Reason;
    } cases[] = {
        {"sub", "Is a directory"},
        {"missing/junit.xml", "No such file or directory"},
        {"plain/junit.xml", "Not a directory"},
    };
    for (const auto& c : cases) {
        // Three paths with three commands give nine runs, in which the refusal must read the same
        // whichever way the validation was requested.
        for (const QStringList& command : {QStringList{"--validate", "all"}, QStringList{"-v"}, QStringList{"-c", "-v"}}) {
            SCOPED_TRACE(command.join(" ").toStdString() + " --junit " + c.Path);
            const testing::Ran ran = testing::RunToEnd(Program, command + QStringList{"--junit", QString::fromStdString(c.Path)},
                                                       directory.path(), QProcessEnvironment::systemEnvironment());
            EXPECT_EQ(ran.Code, 2);
            EXPECT_EQ(ran.Out, "");
            EXPECT_EQ(ran.Err, "casewright: --junit " + c.Path + ": Cannot create file \"" + c.Path + "\". " + c.Reason + "\n");
            // The unchanged listing also shows that the directory "missing" was not created to
            // make room for the file.
            EXPECT_EQ(testing::DirectoryEntries(root), (std::vector<std::string>{"plain", "sub"})) << "nothing ran";
        }
    }
    // Beside -b no validation runs, so there are no verdicts to write.
    EXPECT_EQ(ErrorOf({"-b", "--junit", "x.xml"}), "--junit goes with -v, --validate, not with -b (see --help)");
    // Here -v alone would allow the option, but -b beside it takes the validation away, so the
    // message differs from the one for -b on its own.
    EXPECT_EQ(ErrorOf({"-v", "-b", "--junit", "x.xml"}),
              "--junit goes with -v or --validate, and beside -b no validation runs (see --help)");
    EXPECT_EQ(ErrorOf({"--rank", "all", "--junit", "x.xml"}), "--junit goes with -v, --validate, not with --rank (see --help)");
    // Both parsers read this option, one from the form with an equals sign and one from two
    // separate parameters, and must arrive at the same file name.
    EXPECT_EQ(ReadCommandLine({"-v", "--junit=r.xml"}).Option("--junit"), "r.xml");
    EXPECT_EQ(ParseBatchSwitches({"-v", "--junit", "r.xml"}).JUnitFile, "r.xml");
}

}  // namespace
}  // namespace casewright
