// The report's outputs behind one writer interface: the result file's block, Save's text and
// Print's job, each written byte for byte from a record; the record's environment is taken only
// by the outputs that carry it; Save offers its file types and writes the chosen one.
#include "form/ResultWriters.h"

#include <gtest/gtest.h>

#include "form/ReportLine.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

const std::vector<std::string> Lines = {"UpperCase_RTL_IA32_1\t8\t56\t77\t133",
                                        "UpperCase_RTL_GEN_a\t4\tFailed\t9999\t9999"};

TEST(ResultWriters, EachOutputByteForByteAndTheEnvironmentOnlyWhereItIsWritten) {
    TemporaryDirectory directory;
    RecordingToolkit toolkit;
    std::vector<std::string> buffer{"stale"};
    const std::string blockFile = directory.File("benchmark.txt");
    const std::string textFile = directory.File("saved.txt");
    WriteBytes(blockFile, "former\r\n\r\n");
    const struct {
        const char* name;
        std::unique_ptr<ResultWriter> writer;
        int environmentsTaken;
    } cases[] = {
        {"result file block", std::make_unique<ResultFileBlock>(blockFile, ResultKind::Benchmark, buffer), 1},
        {"Save's text", std::make_unique<ReportTextFile>(textFile), 0},
        {"Print's job", std::make_unique<ReportPrintJob>(toolkit, "UpperCase Report"), 0},
    };
    for (const auto& c : cases) {
        int taken = 0;
        c.writer->Write(ResultRecord(Lines, [&] {
            ++taken;
            return SampleEnvironment();
        }));
        EXPECT_EQ(taken, c.environmentsTaken) << c.name;
    }
    const std::string block =
        "former\r\n\r\n"
        "[12/24/24 18:30:05] Running \"casewright\" benchmark version 3.6.5 with compiler "
        "settings: \"O+,Q-,R-\".\r\n"
        "OS: \"Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)\". CPU :\"Intel CPU / Intel "
        "CPU\".\r\n"
        "UpperCase_RTL_IA32_1\t8\t56\t77\t133\r\n"
        "UpperCase_RTL_GEN_a\t4\tFailed\t9999\t9999\r\n"
        "\r\n";
    EXPECT_EQ(ReadBytes(blockFile), block);
    // The buffer holds the block's lines, not the file's: the former content is never read whole.
    EXPECT_EQ("former\r\n\r\n" + JoinLines(buffer, LineBreaks::AfterEach), block);
    EXPECT_EQ(ReadBytes(textFile),
              "UpperCase_RTL_IA32_1\t8\t56\t77\t133\r\nUpperCase_RTL_GEN_a\t4\tFailed\t9999\t9999");
    ASSERT_EQ(toolkit.Prints().size(), 1u);
    EXPECT_EQ(toolkit.Prints()[0].Lines, Lines);
    EXPECT_EQ(toolkit.Prints()[0].Title, "UpperCase Report");
}

TEST(ResultWriters, ARecordTakesItsEnvironmentOnceWhateverTheNumberOfRequests) {
    int taken = 0;
    const ResultRecord record(Lines, [&] {
        ++taken;
        return SampleEnvironment();
    });
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(record.Environment().CpuDescription, "Intel CPU");
    EXPECT_EQ(record.Environment().Date, "12/24/24");
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(&record.Lines(), &Lines);
}

using SaveFormatChoice = FormFixture;

TEST_F(SaveFormatChoice, SaveOffersItsFileTypesAndWritesTheChosenOne) {
    ASSERT_EQ(SaveFormats().size(), 1u);
    EXPECT_EQ(SaveFormats()[0].Filter, (SaveFileFilter{"Text files (*.txt)", "*.TXT"}));
    form->ReportRichEdit.Add("a\t8\tPassed");
    const std::string path = directory.File("chosen.txt");

    toolkit.AnswerSaveDialog(path, 0);
    form->SaveReportSpeedButton.Click();
    ASSERT_EQ(toolkit.SaveRequests().size(), 1u);
    std::vector<SaveFileFilter> offered;
    for (const SaveFormat& format : SaveFormats()) offered.push_back(format.Filter);
    EXPECT_EQ(toolkit.SaveRequests()[0].Filters, offered);
    EXPECT_EQ(ReadBytes(path), "a\t8\tPassed");

    // A filter the request did not offer writes nothing and says so.
    std::filesystem::remove(path);
    toolkit.AnswerSaveDialog(path, SaveFormats().size());
    try {
        form->SaveReportSpeedButton.Click();
        ADD_FAILURE() << "a filter that was not offered was written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The save dialog chose no file type");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace casewright::testing
