// The reader of result files beside their writer: blocks written by ResultFileBlock read back
// with what their two header lines say and every report line in its format, and the texts that
// are no such file or hold a damaged block refused with the line.
#include "form/ResultFileReader.h"

#include <gtest/gtest.h>

#include "form/ReportLine.h"
#include "form/ResultWriters.h"
#include "support/TemporaryFiles.h"

namespace casewright::testing {
namespace {

using Form = ReportLineRecord::Form;

// The two parameters are the parts the reader has most trouble taking back: a processor text may
// hold the line's own delimiters, and an empty manager leaves the "Memory manager" part off the
// environment line. The other fields are fixed, so a difference after reading comes from the
// writer or the reader.
ResultEnvironment Environment(const std::string& cpu, const std::string& manager) {
    ResultEnvironment e;
    e.Date = "12/24/24";
    e.Time = "18:30:05";
    e.ExecutableName = "casewright";
    e.ProgramVersion = "3.6.5";
    e.CompilerSettings = "O+,Q-,R-";
    e.OsDescription = "Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)";
    e.CpuDescription = cpu;
    e.MemoryManagerName = manager;
    return e;
}

// What the reader gives for an environment: the date and the time as the header has them.
ResultEnvironment AsRead(ResultEnvironment e) {
    // "12/24/24" and "18:30:05" become the single Date "12/24/24 18:30:05", since the header holds
    // both in one pair of brackets and the reader does not split them.
    e.Date += " " + e.Time;
    e.Time.clear();
    return e;
}

// Checks just what the forms have in common. The verdict and the scores depend on the form, so the
// caller checks them after this. For a Text line both name and digit are expected empty.
void ExpectLine(const ReportLineRecord& got, Form form, const std::string& name, const std::string& digit) {
    EXPECT_EQ(got.Is, form) << name;
    EXPECT_EQ(got.Name, name);
    EXPECT_EQ(got.Digit, digit) << name;
}

TEST(ResultFileReader, BlocksWrittenByTheWriterAreReadBackWithTheirLines) {
    TemporaryDirectory directory;
    const std::string validation = directory.File("validation.txt");
    const std::string benchmark = directory.File("benchmark.txt");
    // One buffer serves all three writes, to two files, so lines left from an earlier block must
    // not turn up in a later one.
    std::vector<std::string> buffer;
    // A processor with quotes and full stops of its own, and typed text with an empty line.
    const ResultEnvironment first = Environment("Intel \"Core\". i7 @ 2.0 GHz", "");
    const ResultEnvironment second = Environment("AMD", "mimalloc");
    // The empty string in the middle is a report line, not the end of the block: the reader has to
    // go on past it to the failed verdict that follows.
    const std::vector<std::string> verdicts = {ValidationLine("UpperCase_RTL_GEN_a", "4", true), "typed", "",
                                               ValidationLine("UpperCase_Foo_b", "F", false)};
    const std::vector<std::string> listing = {AlignmentListingLine("UpperCase_RTL_GEN_a", "0")};
    // Both writes go to the same file, so the order here is the order of the blocks expected
    // below: the verdicts first, then the listing.
    ResultFileBlock(validation, ResultKind::Validation, buffer).Write(ResultRecord(verdicts, first));
    ResultFileBlock(validation, ResultKind::Validation, buffer).Write(ResultRecord(listing, second));
    // The first score is close to the largest 32-bit signed value, 2147483647, and the total is
    // the sum: 2147483000 + 22 = 2147483022.
    const std::vector<std::string> scores = {BenchmarkLine("UpperCase_VAM_SSE2_7_a", "8", 2147483000, 22, 2147483022),
                                             BenchmarkFailureLine("UpperCase_RUK_SSE3_1_a", "3")};
    ResultFileBlock(benchmark, ResultKind::Benchmark, buffer).Write(ResultRecord(scores, second));

    const std::vector<ResultBlockRecord> blocks = ReadResultBlocks(ReadBytes(validation), ResultKind::Validation);
    // An assertion that ends the test, because the loop and the checks after it index both blocks.
    ASSERT_EQ(blocks.size(), 2u);
    const ResultEnvironment want[] = {AsRead(first), AsRead(second)};
    for (std::size_t b = 0; b < 2; ++b) {
        const ResultEnvironment& e = blocks[b].Environment;
        EXPECT_EQ(blocks[b].Kind, ResultKind::Validation);
        EXPECT_EQ(e.Date, want[b].Date);
        EXPECT_EQ(e.Time, "");
        EXPECT_EQ(e.ExecutableName, want[b].ExecutableName);
        EXPECT_EQ(e.ProgramVersion, want[b].ProgramVersion);
        EXPECT_EQ(e.CompilerSettings, want[b].CompilerSettings);
        EXPECT_EQ(e.OsDescription, want[b].OsDescription);
        // For the first block the text contains a quote followed by a full stop, as the end of the
        // quoted part does. A reader stopping at the first such pair would return only: Intel
        // "Core
        EXPECT_EQ(e.CpuDescription, want[b].CpuDescription);
        EXPECT_EQ(e.MemoryManagerName, want[b].MemoryManagerName);
    }
    EXPECT_EQ(blocks[0].HeaderLine, 1u);
    EXPECT_EQ(blocks[1].HeaderLine, 8u);
    ASSERT_EQ(blocks[0].Lines.size(), 4u);
    ExpectLine(blocks[0].Lines[0], Form::Verdict, "UpperCase_RTL_GEN_a", "4");
    EXPECT_TRUE(blocks[0].Lines[0].Passed);
    // The typed line and the empty one both come back as Text, in their places, so the verdicts
    // keep their positions 0 and 3.
    ExpectLine(blocks[0].Lines[1], Form::Text, "", "");
    ExpectLine(blocks[0].Lines[2], Form::Text, "", "");
    ExpectLine(blocks[0].Lines[3], Form::Verdict, "UpperCase_Foo_b", "F");
    EXPECT_FALSE(blocks[0].Lines[3].Passed);
    ASSERT_EQ(blocks[1].Lines.size(), 1u);
    ExpectLine(blocks[1].Lines[0], Form::Listing, "UpperCase_RTL_GEN_a", "0");
    // A block is known by its lines up to its last report line, whatever their breaks.
    EXPECT_EQ(blocks[1].Text, ResultHeaderLine(ResultKind::Validation, second) + "\n" +
                                  ResultEnvironmentLine(ResultKind::Validation, second) + "\n" + listing[0] + "\n");

    const std::vector<ResultBlockRecord> timed = ReadResultBlocks(ReadBytes(benchmark), ResultKind::Benchmark);
    ASSERT_EQ(timed.size(), 1u);
    // The file has "AMD / AMD" here, as a benchmark's environment line repeats the processor.
    EXPECT_EQ(timed[0].Environment.CpuDescription, "AMD") << "the benchmark line's processor given twice, once";
    EXPECT_EQ(timed[0].Environment.MemoryManagerName, "mimalloc");
    ASSERT_EQ(timed[0].Lines.size(), 2u);
    ExpectLine(timed[0].Lines[0], Form::Scores, "UpperCase_VAM_SSE2_7_a", "8");
    EXPECT_EQ(timed[0].Lines[0].Bench1, 2147483000);
    EXPECT_EQ(timed[0].Lines[0].Bench2, 22);
    EXPECT_EQ(timed[0].Lines[0].Total, 2147483022LL);
    ExpectLine(timed[0].Lines[1], Form::BenchmarkFailure, "UpperCase_RUK_SSE3_1_a", "3");
}

TEST(ResultFileReader, TextsThatAreNoResultFileOrHoldADamagedBlockAreRefusedWithTheLine) {
    using Fault = ResultFileError::Fault;
    const std::string header = ResultHeaderLine(ResultKind::Validation, Environment("Intel", ""));
    const std::string environment = ResultEnvironmentLine(ResultKind::Validation, Environment("Intel", ""));
    const std::string block = header + "\r\n" + environment + "\r\n";
    // The score limits follow from each other: a single score goes up to 2147483647 and a total up
    // to twice that, 4294967294. Each out-of-range case exceeds one limit by one and keeps its
    // other numbers in range, so the reason can name only that number.
    const struct {
        std::string text;
        ResultKind kind;
        Fault fault;
        // 0 stands for no line at all, used where the text as a whole is foreign; damaged and
        // out-of-range cases give the line counted from 1.
        std::size_t line;
        std::string reason;
    } cases[] = {
        {"", ResultKind::Validation, Fault::Foreign, 0, "its first line is no result block header"},
        {"notes\r\n", ResultKind::Validation, Fault::Foreign, 0, "its first line is no result block header"},
        {block + "\r\n", ResultKind::Benchmark, Fault::Damaged, 1, "a validation block in a benchmark result file"},
        {header + "\r\n", ResultKind::Validation, Fault::Damaged, 1, "the block ends after its header line"},
        {header + "\r\nOS: none\r\n\r\n", ResultKind::Validation, Fault::Damaged, 2,
         "the second line of a block is no environment line"},
        {block + "a\t4\tPassed\r\n", ResultKind::Validation, Fault::Damaged, 3,
         "the block has no closing empty line (the file is cut off)"},
        {block + "a\t4\tPassed\r\n" + block + "\r\n", ResultKind::Validation, Fault::Damaged, 4,
         "a header line inside a block (the block before it is cut off)"},
        {block + "\r\n[x] Running \"y\r\n", ResultKind::Validation, Fault::Damaged, 4, "a damaged header line"},
        {block + "\ta\t4\r\n\r\n", ResultKind::Validation, Fault::Damaged, 3,
         "a report line without a candidate name and alignment digit"},
        {block + "a\t45\tPassed\r\n\r\n", ResultKind::Validation, Fault::Damaged, 3,
         "a report line without a candidate name and alignment digit"},
        {block + "a\t4\tPassed\textra\r\n\r\n", ResultKind::Validation, Fault::Damaged, 3,
         "a report line of no known format"},
        {block + "a\t4\t-1\t2\t1\r\n\r\n", ResultKind::Validation, Fault::Damaged, 3, "a report line of no known format"},
        {block + "a\t4\t1\t2147483648\t2147483649\r\n\r\n", ResultKind::Validation, Fault::OutOfRange, 3,
         "its Bench2 score 2147483648 is out of range (0 to 2147483647)"},
        {block + "a\t4\t1\t2\t4294967295\r\n\r\n", ResultKind::Validation, Fault::OutOfRange, 3,
         "its total score 4294967295 is out of range (0 to 4294967294)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReadResultBlocks(c.text, c.kind);
            // Reached only when the text was accepted, which is a failure for every case in the
            // table.
            ADD_FAILURE() << "read";
        } catch (const ResultFileError& error) {
            EXPECT_EQ(error.Kind(), c.fault);
            EXPECT_EQ(error.Line(), c.line);
            EXPECT_EQ(error.Reason(), c.reason);
            // The message is the reason with "line N: " before it, or the bare reason when the
            // line is 0.
            EXPECT_EQ(std::string(error.what()), c.line ? "line " + std::to_string(c.line) + ": " + c.reason : c.reason);
        }
    }
}

}  // namespace
}  // namespace casewright::testing
