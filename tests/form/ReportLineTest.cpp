// A report line: the four formats, the fields the analysis reads back, and the text of a list
// of lines as the files hold it.
#include "form/ReportLine.h"

#include <gtest/gtest.h>

#include "platform/Error.h"

namespace casewright {
namespace {

TEST(ReportLines, TheFourFormats) {
    EXPECT_EQ(ValidationLine("UpperCase_RTL_IA32_1", "8", false), "UpperCase_RTL_IA32_1\t8\tFailed");
    EXPECT_EQ(ValidationLine("UpperCase_RTL_GEN_a", "4", true), "UpperCase_RTL_GEN_a\t4\tPassed");
    // In this sample the last number is the sum, 56 + 77 = 133, but the caller passes it in like
    // the other two.
    EXPECT_EQ(BenchmarkLine("UpperCase_RTL_IA32_1", "8", 56, 77, 133),
              "UpperCase_RTL_IA32_1\t8\t56\t77\t133");
    // A failed benchmark keeps the five fields of a scored one, so the last field is still a
    // number, 9999.
    EXPECT_EQ(BenchmarkFailureLine("UpperCase_RTL_IA32_1", "8"),
              "UpperCase_RTL_IA32_1\t8\tFailed\t9999\t9999");
    EXPECT_EQ(AlignmentListingLine("UpperCase_TEP_Gen_3_d", "8"), "UpperCase_TEP_Gen_3_d\t8");
}

TEST(ReportLineFields, NameDigitValueAndLinesWithoutTab) {
    const std::string line = "UpperCase_RUK_IA32_1_b\tC\t12\t34\t46";
    EXPECT_EQ(LineName(line), "UpperCase_RUK_IA32_1_b");
    // The base name is the name without its last two characters, here "_b". That is why the
    // two-letter name "ab" below gives an empty one.
    EXPECT_EQ(LineBaseName(line), "UpperCase_RUK_IA32_1");
    EXPECT_EQ(LineCopyLetter(line), 'b');
    EXPECT_EQ(LineDigit(line), "C");
    // The value is the last field, 46, and not the first number after the digit, 12.
    EXPECT_EQ(LineValueText(line), "46");
    EXPECT_EQ(LineDigit("name\t"), "");
    EXPECT_EQ(LineBaseName("ab\t8"), "");
    EXPECT_EQ(SpreadValueText("a\t8\t1234567"), "12345");  // five characters only
    // The number is read from the cut text "12345", so a longer field loses its final digits. A
    // field that is no number, such as Passed, counts as 0.
    EXPECT_EQ(SpreadValue("a\t8\t1234567"), 12345.0);
    EXPECT_EQ(SpreadValue("a\t8\tPassed"), 0.0);
    // A typed line without a TAB has no fields at all.
    for (const char* typed : {"", "typed note", "123"}) {
        EXPECT_FALSE(HasTab(typed));
        EXPECT_EQ(LineName(typed), "") << typed;
        EXPECT_EQ(LineDigit(typed), "") << typed;
        EXPECT_EQ(LineValueText(typed), "") << typed;
        EXPECT_EQ(SpreadValue(typed), 0.0) << typed;
        // The two readers differ on the same text: SpreadValue gives 0, while SortValue throws, so
        // its callers must expect an error from a typed line.
        EXPECT_THROW(SortValue(typed), Error) << typed;
    }
}

// Positions count from 1, which leaves 0 free to mean "not found". With two TABs the first one
// counts: "ab\tc\t" gives 3, not 5.
TEST(ReportLineFields, CharPos) {
    EXPECT_EQ(CharPos('\t', ""), 0);
    EXPECT_EQ(CharPos('\t', "abc"), 0);
    EXPECT_EQ(CharPos('\t', "\tabc"), 1);
    EXPECT_EQ(CharPos('\t', "ab\tc\t"), 3);
}

TEST(ReportLineFields, DecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"133", 133.0}, {"9999", 9999.0}, {" 12 ", 12.0}, {"-3", -3.0}, {"+4", 4.0},
                 {"1.5", 1.5},   {"1e3", 1000.0}, {".5", 0.5},     {"5.", 5.0},
                 {"", std::nullopt},  {"Failed", std::nullopt}, {"A", std::nullopt},
                 {"12a", std::nullopt}, {"1e", std::nullopt}, {"inf", std::nullopt},
                 {"nan", std::nullopt}, {"0x10", std::nullopt}, {".", std::nullopt},
                 {"1 2", std::nullopt}};
    // The whole text must be a number, apart from blanks around it, so "12a" and "1e" are refused,
    // as are "inf", "nan" and "0x10", which strtod would take. An empty optional never equals 0.0,
    // so a refusal cannot pass for a zero.
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << "'" << c.text << "'";
    try {
        SortValue("UpperCase_RTL_IA32_1\t8\tFailed");
        ADD_FAILURE();
    } catch (const Error& e) {
        // The message quotes only the field that could not be read, not the whole line.
        EXPECT_STREQ(e.what(), "'Failed' is not a valid floating point value");
    }
}

TEST(ReportLineText, SplitAndJoinAsTheFilesHoldThem) {
    const struct {
        std::vector<std::string> lines;
        const char* afterEach;  // a result file
        const char* between;    // Save's text
    } cases[] = {
        {{}, "", ""},
        {{""}, "\r\n", ""},
        {{"a"}, "a\r\n", "a"},
        {{"a\t8\tPassed", "b\tC\tFailed"}, "a\t8\tPassed\r\nb\tC\tFailed\r\n",
         "a\t8\tPassed\r\nb\tC\tFailed"},
        {{"a", "", "b", ""}, "a\r\n\r\nb\r\n\r\n", "a\r\n\r\nb\r\n"},
    };
    // Only the AfterEach text is split back. Between loses information: an empty list and a single
    // empty line both give "", and the last case would come back without its final empty line.
    for (const auto& c : cases) {
        const std::string shown = ::testing::PrintToString(c.lines);
        EXPECT_EQ(JoinLines(c.lines, LineBreaks::AfterEach), c.afterEach) << shown;
        EXPECT_EQ(JoinLines(c.lines, LineBreaks::Between), c.between) << shown;
        // A result file's text reads back as its lines.
        EXPECT_EQ(SplitLines(c.afterEach), c.lines) << shown;
    }
}

}  // namespace
}  // namespace casewright
