// Result analysis on the report: the stable sort over the benchmark outcomes only, both
// spreads with their colours and the division by zero, Clean Results, Align Check, the copy.
#include "benchmark/ResultAnalysis.h"

#include <gtest/gtest.h>

#include "candidates/CandidateTable.h"
#include "form/ReportLine.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

TEST(SpreadFormula, PercentOfTheMeanAndDivisionByZero) {
    EXPECT_NEAR(Spread(120, 123), 100.0 * 3 / 121.5, 1e-12);
    EXPECT_EQ(FormatPercentage(Spread(120, 123)), "2.5");
    EXPECT_EQ(FormatPercentage(3.44), "3.4");
    EXPECT_EQ(Spread(120, 120), 0.0);
    try {
        Spread(0, 0);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    try {
        Spread(5, -5);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
}

using Analysis = FormFixture;

TEST_F(Analysis, SortIsStableAndPutsFailuresBehindSmallerTotals) {
    for (const char* line : {"A_a\t0\tFailed\t9999\t9999", "B_a\t4\t1\t2\t30", "C_a\t8\t1\t2\t20",
                             "D_a\tC\t1\t2\t30", "E_a\t0\t1\t2\t10"}) {
        form->ReportRichEdit.Add(line);
    }
    SortResults(*form);
    EXPECT_EQ(Report(), (std::vector<std::string>{"E_a\t0\t1\t2\t10", "C_a\t8\t1\t2\t20",
                                                  "B_a\t4\t1\t2\t30", "D_a\tC\t1\t2\t30",
                                                  "A_a\t0\tFailed\t9999\t9999"}));
}

// Lines that are no benchmark outcome keep their places; the outcomes around them are ordered
// among themselves.
TEST_F(Analysis, SortPassesOverLinesThatAreNoBenchmarkResults) {
    const struct {
        const char* Name;
        std::vector<std::string> Before, After;
    } cases[] = {
        {"validation lines",
         {"A	0	1	2	30", "B	0	1	2	20", "V	8	Passed", "C	0	1	2	10", "W	8	Failed"},
         {"C	0	1	2	10", "B	0	1	2	20", "V	8	Passed", "A	0	1	2	30", "W	8	Failed"}},
        {"listing lines with a letter digit",
         {"L_a	C", "A	0	Failed	9999	9999", "L_b	4", "B	4	1	2	20"},
         {"L_a	C", "B	4	1	2	20", "L_b	4", "A	0	Failed	9999	9999"}},
        {"typed text", {"note", "A	0	1	2	30", "x	y	z", "", "B	0	1	2	20", "t	1	2	3	fast"},
         {"note", "B	0	1	2	20", "x	y	z", "", "A	0	1	2	30", "t	1	2	3	fast"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        form->ReportRichEdit.SetLines(c.Before);
        EXPECT_NO_THROW(SortResults(*form));
        EXPECT_EQ(Report(), c.After);
    }
}

TEST_F(Analysis, SpreadExamples) {
    struct Case {
        const char* a;
        const char* b;
        const char* percentage;  // "" : nothing shown
        EditColour colour;
    } cases[] = {
        {"120", "123", "2.5", EditColour::Yellow},
        {"120", "120", "", EditColour::TooltipBackground},
        {"100", "102", "2.0", EditColour::Green},
        {"100", "106", "5.8", EditColour::Red},
        {"1.5e+3", "50", "200.0", EditColour::Red},  // an unreadable first five characters count as 0
    };
    for (const Case& c : cases) {
        form->ReportRichEdit.Clear();
        form->ReportRichEdit.Add(std::string("UpperCase_RTL_GEN_a\t4\t1\t2\t") + c.a);
        form->ReportRichEdit.Add("UpperCase_RTL_GEN_b\t8\t1\t2\t1");  // another name: no pair
        form->ReportRichEdit.Add(std::string("UpperCase_RTL_GEN_a\t4\t1\t2\t") + c.b);
        ShowSpread(*form);
        const bool shown = *c.percentage != 0;
        EXPECT_EQ(form->MaxSpreadBenchPercentageEdit.Text(), c.percentage) << c.a << " " << c.b;
        EXPECT_EQ(form->MaxSpreadBenchPercentageEdit.Colour(), c.colour) << c.a << " " << c.b;
        // The fields show the five characters that were read.
        EXPECT_EQ(form->SpreadBench1Edit.Text(), shown ? std::string(c.a).substr(0, 5) : "");
        EXPECT_EQ(form->SpreadBench2Edit.Text(), shown ? std::string(c.b).substr(0, 5) : "");
        EXPECT_EQ(form->FunctionNameEdit.Text(), shown ? "UpperCase_RTL_GEN_a" : "");
    }
}

TEST_F(Analysis, OneLineLeavesTheFieldsAndTwoZerosStopTheAnalysis) {
    form->SpreadBench1Edit.SetText("kept");
    form->AlignSpreadBench1Edit.SetText("kept");
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\t1\t2\t120");
    ShowSpread(*form);
    ShowAlignmentSpread(*form);
    EXPECT_EQ(form->SpreadBench1Edit.Text(), "kept");
    EXPECT_EQ(form->AlignSpreadBench1Edit.Text(), "kept");

    // Validation lines of one name are no pair, and Clean Results keeps them.
    form->ReportRichEdit.Clear();
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\tPassed");
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\tFailed");
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\t1\t2\t120");
    EXPECT_NO_THROW(CleanResultsButtonClick(*form));
    EXPECT_EQ(form->ReportRichEdit.Count(), 3);
    EXPECT_EQ(form->SpreadBench1Edit.Text(), "kept");

    // Two results of one name whose values add up to 0 stop the analysis.
    form->ReportRichEdit.Clear();
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\t0\t0\t0");
    form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\t0\t0\t0");
    EXPECT_THROW(ShowSpread(*form), Error);
}

// A validation line of the same name stands between results: the spreads pair the results
// only, and Clean Results removes only the later result.
TEST_F(Analysis, SpreadsAndCleanResultsReadOnlyTheResults) {
    for (const char* line : {"UpperCase_TEP_Gen_1_a\t0\tPassed", "UpperCase_TEP_Gen_1_a\t0\t1\t2\t100",
                             "UpperCase_TEP_Gen_1_a\t0", "UpperCase_TEP_Gen_1_a\t0\t1\t2\t110"}) {
        form->ReportRichEdit.Add(line);
    }
    ShowSpread(*form);
    EXPECT_EQ(form->MaxSpreadBenchPercentageEdit.Text(), FormatPercentage(Spread(100, 110)));
    EXPECT_EQ(form->SpreadBench1Edit.Text(), "100");
    form->CleanResultsButton.Click();
    EXPECT_EQ(Report(), (std::vector<std::string>{"UpperCase_TEP_Gen_1_a\t0\tPassed",
                                                  "UpperCase_TEP_Gen_1_a\t0\t1\t2\t100",
                                                  "UpperCase_TEP_Gen_1_a\t0"}));
}

TEST_F(Analysis, AlignmentSpreadPairsCopiesButNeverTheReference) {
    for (const char* line : {"UpperCase_RTL_IA32_1\t8\t1\t2\t10", "UpperCase_RTL_IA32_1\t8\t1\t2\t20",
                             "UpperCase_TEP_Gen_1_a\t0\t1\t2\t100",
                             "UpperCase_TEP_Gen_1_c\t8\t1\t2\t104",
                             "UpperCase_TEP_Gen_1_a\t0\t1\t2\t103"}) {
        form->ReportRichEdit.Add(line);
    }
    ShowAlignmentSpread(*form);
    // The reference pair (10, 20) would be larger; the largest copy pair is _a 100 with _c 104.
    EXPECT_EQ(form->AlignSpreadBench1Edit.Text(), "100");
    EXPECT_EQ(form->AlignSpreadBench2Edit.Text(), "104");
    EXPECT_EQ(form->AlignMaxSpreadBenchPercentageEdit.Text(), FormatPercentage(Spread(100, 104)));
    EXPECT_EQ(form->AlignFunctionName1Edit.Text(), "UpperCase_TEP_Gen_1_a");
    EXPECT_EQ(form->AlignFunctionName2Edit.Text(), "UpperCase_TEP_Gen_1_c");
    EXPECT_EQ(form->AlignMaxSpreadBenchPercentageEdit.Colour(), EditColour::TooltipBackground);

    // Two results of the same copy qualify as well.
    form->ReportRichEdit.Clear();
    form->ReportRichEdit.Add("UpperCase_TEP_Gen_1_a\t0\t1\t2\t100");
    form->ReportRichEdit.Add("UpperCase_TEP_Gen_1_a\t0\t1\t2\t110");
    ShowAlignmentSpread(*form);
    EXPECT_EQ(form->AlignFunctionName2Edit.Text(), "UpperCase_TEP_Gen_1_a");
}

TEST_F(Analysis, CleanResultsKeepsTheFirstLineOfEachName) {
    for (const char* line : {"UpperCase_TEP_Gen_1_a\t0\t1\t2\t100", "typed note",
                             "UpperCase_TEP_Gen_1_c\t8\t1\t2\t104",
                             "UpperCase_TEP_Gen_1_a\t0\t1\t2\t103", "typed note",
                             "UpperCase_TEP_Gen_1_c\t8\t1\t2\t110"}) {
        form->ReportRichEdit.Add(line);
    }
    form->CleanResultsButton.Click();
    EXPECT_EQ(Report(), (std::vector<std::string>{"UpperCase_TEP_Gen_1_a\t0\t1\t2\t100", "typed note",
                                                  "UpperCase_TEP_Gen_1_c\t8\t1\t2\t104",
                                                  "typed note"}));
    EXPECT_EQ(form->MaxSpreadBenchPercentageEdit.Text(), "");  // no two lines of one name left
    EXPECT_EQ(form->AlignMaxSpreadBenchPercentageEdit.Text(), FormatPercentage(Spread(100, 104)));
}

TEST_F(Analysis, AlignCheckOnceAndTwiceAndTheSortAfterwards) {
    form->AlignCheckButton.Click();
    ASSERT_EQ(form->ReportRichEdit.Count(), CandidateCount);
    for (int i = 0; i < CandidateCount; ++i) {
        const CandidateRow& row = CandidateTable()[i];
        EXPECT_EQ(LineName(form->ReportRichEdit.Line(i)), row.Name);
        EXPECT_EQ(LineDigit(form->ReportRichEdit.Line(i)), AlignmentDigit(row.Entry)) << row.Name;
    }
    EXPECT_EQ(form->FunctionSelectionRadioGroup.ItemIndex(), CandidateCount - 1);
    // Every group present in the build covers four offsets; only an absent copy's null entry
    // could repeat one.
    bool complete = true;
    for (const CandidateRow& row : CandidateTable()) complete = complete && row.Entry != nullptr;
    if (complete) {
        EXPECT_EQ(form->AlignCheckEdit.Text(), "");
        EXPECT_EQ(form->AlignCheckEdit.Colour(), EditColour::Green);
    }

    // Twice: the groups still pass from any of their lines, the reference's two lines do not.
    form->AlignCheckButton.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), 2 * CandidateCount);
    if (complete) {
        EXPECT_EQ(form->AlignCheckEdit.Text(), "UpperCase_RTL_IA32");
        EXPECT_EQ(form->AlignCheckEdit.Colour(), EditColour::Red);
    }

    // Listing lines end in their digit, the letter "C" too: the sort passes over them all.
    const std::vector<std::string> listed = Report();
    EXPECT_NO_THROW(SortResults(*form));
    EXPECT_EQ(Report(), listed);
}

TEST_F(Analysis, AlignCheckFlagsTwoCopiesAtOneOffset) {
    for (const char* line : {"UpperCase_X_1_a\t4", "UpperCase_X_1_b\t8", "UpperCase_X_1_c\t4",
                             "UpperCase_X_1_d\t0", "typed note", "UpperCase_Y_1_a\t0",
                             "UpperCase_Y_1_b\t4"}) {
        form->ReportRichEdit.Add(line);
    }
    // The listing of the real table then adds its own lines behind these.
    form->AlignCheckButton.Click();
    EXPECT_EQ(form->AlignCheckEdit.Text(), "UpperCase_X_1");
    EXPECT_EQ(form->AlignCheckEdit.Colour(), EditColour::Red);
}

TEST_F(Analysis, MaxSpreadClickCopiesTheWholeText) {
    form->MaxSpreadBenchPercentageEdit.SetText("2.5");
    form->MaxSpreadBenchPercentageEdit.Click();
    EXPECT_TRUE(form->MaxSpreadBenchPercentageEdit.AllSelected());
    EXPECT_EQ(toolkit.Clipboard(), "2.5");
}

}  // namespace
}  // namespace casewright::testing
