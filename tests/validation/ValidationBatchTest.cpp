// Validation of a set without the window: the sets of both tables and what is wrong with a bad
// one, a verdict per candidate with the test it failed (a fault out of a test with its message),
// a candidate the processor does not run never called, and the table of verdicts.
#include "validation/ValidationBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/Selection.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "support/ValidationTestCandidates.h"
#include "validation/ValidationSuite.h"

namespace casewright {
namespace {

// Keeps the order of the members, so comparing two lists of names also checks their order and
// would show a name given twice.
std::vector<std::string> NamesOf(const std::vector<ValidationMember>& members) {
    std::vector<std::string> names;
    for (const ValidationMember& m : members) names.push_back(m.Name);
    return names;
}

// Builds the expected names from the tables themselves, so a new row in either table needs no
// change here. The names of the main table come before those of the extra one, which is the order
// that all+extra has to keep.
std::vector<std::string> TableNames(bool withExtra, bool with121) {
    std::vector<std::string> names;
    if (with121)
        for (const CandidateRow& row : CandidateTable()) names.push_back(row.Name);
    if (withExtra)
        for (const ExtraCandidateRow& row : ExtraCandidateTable()) names.push_back(row.Row.Name);
    return names;
}

TEST(ValidationBatch, SetsOfBothTables) {
    EXPECT_EQ(NamesOf(ParseValidationSet("all", "--validate")), TableNames(false, true));
    EXPECT_EQ(NamesOf(ParseValidationSet("extra", "--validate")), TableNames(true, false));
    EXPECT_EQ(NamesOf(ParseValidationSet("all+extra", "--validate")), TableNames(true, true));
    // The lookup of extra sets has no value for a word it does not own: "all" belongs to the main
    // table, and "extras" is not accepted as a loose spelling of "extra".
    EXPECT_FALSE(ExtraSetMembers("all").has_value());
    EXPECT_FALSE(ExtraSetMembers("extras").has_value());

    // The copies form takes the name without its letter or the name of one copy. Both give the
    // four copies from a to d, whichever letter was named.
    const std::vector<std::string> avx2Copies = {"UpperCase_CW_AVX2_1_a", "UpperCase_CW_AVX2_1_b",
                                                 "UpperCase_CW_AVX2_1_c", "UpperCase_CW_AVX2_1_d"};
    EXPECT_EQ(NamesOf(ParseValidationSet("copies:UpperCase_CW_AVX2_1", "--validate")), avx2Copies);
    EXPECT_EQ(NamesOf(ParseValidationSet("copies:UpperCase_CW_AVX2_1_c", "--validate")), avx2Copies);
    EXPECT_EQ(NamesOf(ParseValidationSet("copies:UpperCase_RUK_SSE2_2_d", "--validate")),
              (std::vector<std::string>{"UpperCase_RUK_SSE2_2_a", "UpperCase_RUK_SSE2_2_b",
                                        "UpperCase_RUK_SSE2_2_c", "UpperCase_RUK_SSE2_2_d"}));
    // A list of names keeps the order in which it was written and may mix both tables: here the
    // extra candidate stands before the first row of the main table.
    const std::vector<ValidationMember> mixed =
        ParseValidationSet("UpperCase_CW_AVX512BW_2_b,UpperCase_RTL_IA32_1", "--validate");
    EXPECT_EQ(NamesOf(mixed), (std::vector<std::string>{"UpperCase_CW_AVX512BW_2_b", "UpperCase_RTL_IA32_1"}));
    EXPECT_TRUE(mixed[0].Extra);
    EXPECT_EQ(mixed[0].Needs, "AVX-512F, AVX-512BW");
    // The expected value comes from the processor that runs the test, so the check holds with and
    // without AVX-512. Index 3 has to stay the group of this candidate.
    EXPECT_EQ(mixed[0].RunsHere, RunsOn(ExtraGroupFacts[3], ProcessorVectorSupport()));
    EXPECT_FALSE(mixed[1].Extra);
    EXPECT_TRUE(mixed[1].RunsHere);
    EXPECT_EQ(mixed[1].Entry, CandidateTable()[0].Entry);
}

TEST(ValidationBatch, BadSetsSayWhatIsWrong) {
    // Each message starts with the option name handed to the parser and the set as typed. The
    // comma in "all," makes it a list of names, so the word "all" is looked up as a candidate
    // there and refused.
    const struct {
        const char* Set;
        const char* Message;
    } cases[] = {
        {"", "--validate needs a set: all, extra, all+extra, copies:NAME or NAME,NAME,..."},
        {"fastest:5", "--validate fastest:5: validation takes no order of speed (the set is all, extra, "
                      "all+extra, copies:NAME or NAME,NAME,...)"},
        {"UpperCase_CW_AVX2_9_a", "--validate UpperCase_CW_AVX2_9_a: \"UpperCase_CW_AVX2_9_a\" is no candidate "
                                  "(the set is all, extra, all+extra, copies:NAME or NAME,NAME,...)"},
        {"UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a",
         "--validate UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a: \"UpperCase_CW_AVX2_1_a\" is named twice"},
        {"copies:UpperCase_RTL_IA32_1",
         "--validate copies:UpperCase_RTL_IA32_1: \"UpperCase_RTL_IA32_1\" is no candidate with four copies "
         "(a name such as UpperCase_VAM_SSE2_7_a or UpperCase_CW_AVX2_1)"},
        {"all,", "--validate all,: \"all\" is no candidate (the set is all, extra, all+extra, copies:NAME or "
                 "NAME,NAME,...)"},
    };
    for (const auto& c : cases) {
        // This text stays when nothing is thrown, so a set that is accepted against expectation
        // shows up as a mismatch.
        std::string message = "(no error)";
        try {
            ParseValidationSet(c.Set, "--validate");
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.Message) << c.Set;
    }
}

// A member that does not run here also counts as an extra one and carries the text of what it
// needs, which the verdicts and the table repeat. One that runs has an empty text.
ValidationMember Scripted(const char* name, UpperCaseFunction entry, bool runs = true) {
    return {name, entry, !runs, runs, runs ? "" : "AVX-512F, AVX-512BW"};
}

TEST(ValidationBatch, AVerdictPerCandidateWithTheTestItFailed) {
    // No index of a test equals -1, so with this value the loop over the cases below finds no
    // failed one.
    constexpr int NoFailure = -1;
    // The number in brackets belongs to the test's name in the output and is not its index:
    // ValidateByteTriples (5) has index 4, and ValidateResultOverrun (13) has index 11, the last
    // of twelve.
    const struct {
        ValidationMember Member;
        ValidationOutcome Outcome;
        std::string FailedTest;  // a prefix for a fault, whose address varies
        int FailedCase;          // the index of the test that failed, for the JUnit file
    } cases[] = {
        {Scripted("byte loop", &ValidationByteLoop), ValidationOutcome::Passed, "", NoFailure},
        {Scripted("reference", &UpperCase), ValidationOutcome::Failed, "ValidateResultOverrun (13)", 11},
        {Scripted("overrun", &ValidationOverrunByTwo), ValidationOutcome::Failed, "ValidateResultOverrun (13)", 11},
        // Test 3 takes a fault as its failure; test 5 lets it out, so it comes with its message.
        {Scripted("fault in singles", &ValidationFaultInSingles), ValidationOutcome::Failed, "ValidateSingleBytes (3)", 2},
        {Scripted("fault in triples", &ValidationFaultInTriples), ValidationOutcome::Failed,
         "ValidateByteTriples (5): Illegal instruction at address ", 4},
        // Not run here: never called, so the faulting candidate is neither passed nor failed.
        {Scripted("not here", &ValidationFaultInSingles, false), ValidationOutcome::NotAvailable, "", NoFailure},
    };
    // Puts a known candidate into the selection first, because each round checks that
    // ValidateMember leaves that one selected, also after a fault.
    SelectCandidate(0);
    for (const auto& c : cases) {
        const ValidationVerdict verdict = ValidateMember(c.Member);
        EXPECT_EQ(verdict.Outcome, c.Outcome) << c.Member.Name << ": " << verdict.FailedTest;
        // Compares as many characters as the expected text has, so the address at the end of a
        // fault message does not matter.
        EXPECT_EQ(verdict.FailedTest.substr(0, c.FailedTest.size()), c.FailedTest) << c.Member.Name;
        // The digit comes from the entry address alone, so it is expected for a candidate that is
        // not run as well.
        EXPECT_EQ(verdict.Digit, AlignmentDigit(c.Member.Entry));
        EXPECT_EQ(SelectedFunction, CandidateTable()[0].Entry) << "the selection is put back";

        // The JUnit cases: every test, those before the failure passed with their time, the
        // failed one with the table's reason, the rest not reached; a candidate not run here
        // has every test skipped with the table's words.
        const JUnitSuite& suite = verdict.Tests;
        EXPECT_EQ(suite.Name, c.Member.Name);
        EXPECT_EQ(suite.Digit, verdict.Digit);
        // Has to stop the test on a mismatch, since the loop below uses one index for the cases
        // and for the tests.
        ASSERT_EQ(suite.Cases.size(), ValidationTests().size()) << c.Member.Name;
        const bool ran = c.Outcome != ValidationOutcome::NotAvailable;
        // The number of cases that must show a time. The failed test was started too and counts:
        // with FailedCase 4 it is 5, so cases 0 to 4 have a time and 5 to 11 are skipped. A
        // candidate that did not run has 0.
        const std::size_t reached = !ran ? 0 : c.FailedCase == NoFailure ? suite.Cases.size() : c.FailedCase + 1u;
        for (std::size_t k = 0; k < suite.Cases.size(); ++k) {
            const JUnitCase& test = suite.Cases[k];
            SCOPED_TRACE(c.Member.Name + " " + test.Name);
            EXPECT_EQ(test.Name, ValidationTests()[k].Name);
            if (k < reached) {
                EXPECT_GT(test.Time.count(), 0);
            } else {
                EXPECT_EQ(test.Time.count(), 0);
                EXPECT_EQ(test.Outcome, CaseOutcome::Skipped);
                EXPECT_EQ(test.Message, ran ? NotReachedText : "not available on this processor (needs AVX-512F, AVX-512BW)");
            }
            if (static_cast<int>(k) == c.FailedCase) {
                EXPECT_EQ(test.Outcome, CaseOutcome::Failed);
                // Uses the text of the verdict and not the expected prefix, because the case holds
                // the whole message, with the address of a fault.
                EXPECT_EQ(test.Message, "Failed at " + verdict.FailedTest);
            } else if (k < reached) {
                EXPECT_EQ(test.Outcome, CaseOutcome::Passed);
                EXPECT_EQ(test.Message, "");
            }
        }
    }
}

TEST(ValidationBatch, TheTableOfVerdicts) {
    // Verdicts made by hand: the table is built from their fields, so the entry is a mere filler
    // and the digits need not fit its address.
    const std::vector<ValidationVerdict> verdicts = {
        {Scripted("UpperCase_RTL_IA32_1", &UpperCase), "8", ValidationOutcome::Failed, "ValidateResultOverrun (13)"},
        {Scripted("UpperCase_CW_AVX2_1_a", &UpperCase), "0", ValidationOutcome::Passed, ""},
        {Scripted("UpperCase_CW_AVX512BW_1_b", &UpperCase, false), "C", ValidationOutcome::NotAvailable, ""},
    };
    // The vector support is passed in, so the first line does not depend on the processor running
    // the test. The digit column starts two blanks after the longest name, which has 25 characters
    // here.
    EXPECT_EQ(ValidationTableText(verdicts, VectorSupport{true, false}),
              "Vector extensions of this processor: AVX2\n"
              "candidate                  digit  verdict\n"
              "UpperCase_RTL_IA32_1       8      Failed at ValidateResultOverrun (13)\n"
              "UpperCase_CW_AVX2_1_a      0      Passed\n"
              "UpperCase_CW_AVX512BW_1_b  C      not available on this processor (needs AVX-512F, AVX-512BW)\n"
              "3 candidates: 1 passed, 1 failed, 1 not available on this processor\n");
    // One candidate takes the singular. The count of failures stays at 0, while the part about
    // candidates not available is left out when there are none.
    EXPECT_EQ(ValidationCountLine({verdicts[1]}), "1 candidate: 1 passed, 0 failed");
}

}  // namespace
}  // namespace casewright
