// --validate: its parameters, and the program itself validating a set of both tables in a
// temporary directory: the table of verdicts line by line, its exit code, no file written.
#include "ui/ValidateCommand.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "candidates/ExtraCandidateTable.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "support/ProgramRun.h"
#include "ui/BatchMode.h"
#include "ui/CommandLine.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

std::string ErrorOf(const std::vector<std::string>& parameters) {
    try {
        ReadCommandLine(parameters);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ValidateCommand, ParametersOfAValidation) {
    EXPECT_EQ(ReadCommandLine({"-v"}).Command, "");
    const CommandLine line = ReadCommandLine({"--validate", "all+extra"});
    EXPECT_EQ(line.Command, ValidateOption);
    EXPECT_EQ(line.Values, std::vector<std::string>{"all+extra"});
    EXPECT_EQ(ReadCommandLine({"--validate=extra", "--memory-manager", "glibc"}).Values, std::vector<std::string>{"extra"});
    EXPECT_EQ(ErrorOf({"--validate"}), "--validate needs SET (see --help)");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "--validate", "all"}), "--validate is given twice");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "-b"}), "--validate and -b ask for two things at once (see --help)");
    EXPECT_EQ(ErrorOf({"--validate", "extra", "-x"}), "unknown parameter -x with --validate (see --help)");
    EXPECT_EQ(ErrorOf({"--validate", "nothing"}),
              "--validate nothing: \"nothing\" is no candidate (the set is all, extra, all+extra, copies:NAME or NAME,NAME,...)");
}

TEST(ValidateCommand, TheHelpNamesIt) {
    const std::string help = HelpText();
    EXPECT_NE(help.find("\n       casewright --validate SET [--memory-manager NAME]\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --validate SET         validate candidates"), std::string::npos) << help;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(ValidateCommand, TheProgramPrintsItsVerdictsAndWritesNoFile) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const VectorSupport& here = ProcessorVectorSupport();
    const bool avx512 = RunsOn(ExtraGroupFacts[2], here);
    const testing::Ran ran = testing::RunToEnd(
        Program,
        {"--validate", "UpperCase_RTL_IA32_1,UpperCase_RUK_SSE2_2_c,UpperCase_CW_AVX2_1_b,UpperCase_CW_AVX512BW_1_a"},
        directory.path(), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ran.Code, 1) << "the reference fails its write past the terminator\n" << ran.Err;
    const std::vector<std::string> lines = Lines(ran.Out);
    ASSERT_EQ(lines.size(), 7u) << ran.Out;
    EXPECT_EQ(lines[0], "Vector extensions of this processor: " + VectorSupportText(here));
    EXPECT_EQ(lines[1], "candidate                  digit  verdict");
    EXPECT_EQ(lines[2], "UpperCase_RTL_IA32_1       8      Failed at ValidateResultOverrun (13)");
    EXPECT_EQ(lines[3], "UpperCase_RUK_SSE2_2_c     4      Passed");
    if (here.Avx2)
        EXPECT_EQ(lines[4], "UpperCase_CW_AVX2_1_b      4      Passed");
    else
        EXPECT_EQ(lines[4], "UpperCase_CW_AVX2_1_b      4      not available on this processor (needs AVX2)");
    if (avx512)
        EXPECT_EQ(lines[5], "UpperCase_CW_AVX512BW_1_a  8      Passed");
    else
        EXPECT_EQ(lines[5], "UpperCase_CW_AVX512BW_1_a  8      not available on this processor (needs AVX-512F, AVX-512BW)");
    const int absent = (here.Avx2 ? 0 : 1) + (avx512 ? 0 : 1);
    std::string count = "4 candidates: " + std::to_string(3 - absent) + " passed, 1 failed";
    if (absent > 0) count += ", " + std::to_string(absent) + " not available on this processor";
    EXPECT_EQ(lines[6], count);
    EXPECT_TRUE(fs::is_empty(directory.path().toStdString())) << "no result file, no JSON file";
}

TEST(ValidateCommand, ABadSetEndsBeforeAnythingStarts) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const testing::Ran ran =
        testing::RunToEnd(Program, {"--validate", "fastest:3"}, directory.path(), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ran.Code, 2);
    EXPECT_EQ(ran.Out, "");
    EXPECT_EQ(ran.Err, "casewright: --validate fastest:3: validation takes no order of speed (the set is all, extra, "
                       "all+extra, copies:NAME or NAME,NAME,...)\n");
    EXPECT_TRUE(fs::is_empty(directory.path().toStdString()));
}

}  // namespace
}  // namespace casewright
