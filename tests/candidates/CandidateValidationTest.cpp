// Every row of the table through the validation suite: a candidate whose facts say it writes up
// to the end of the terminator's group (the reference) fails only the write past the terminator,
// every other candidate passes. The extra rows this processor runs pass it as well.
#include <gtest/gtest.h>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/MemoryManager.h"
#include "support/TableRows.h"
#include "validation/ValidationSuite.h"

namespace casewright {
namespace {

// Records which test failed; no dialog.
class Host : public ValidationHost {
public:
    bool ShowErrorDialog() const override { return false; }
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    void TestFinished(const ValidationTest& test, bool passed) override {
        if (!passed && failed == 0) failed = test.Number == 0 ? -1 : test.Number;
    }
    int failed = 0;  // number of the first failed test, -1 for the reference-count test
    std::vector<std::string> messages;
};

using CandidateValidation = testing::StartedTableRowTest;

TEST_P(CandidateValidation, Verdict) {
    const CandidateRow& row = *GetParam().Row;
    ASSERT_NE(row.Entry, nullptr) << row.Name << " has no entry";
    // A row of the table is selected as the window selects it; an extra row is not in the
    // list, so its entry is put into the routine pointer directly.
    if (GetParam().Index >= 0)
        SelectCandidate(GetParam().Index);
    else
        SelectedFunction = row.Entry;
    const MemoryManager before = ReadMemoryManager();
    Host host;
    const bool passed = RunValidationSuite(host);
    SelectCandidate(0);
    const MemoryManager after = ReadMemoryManager();
    EXPECT_EQ(after.AllocateBlock, before.AllocateBlock);
    EXPECT_EQ(after.FreeBlock, before.FreeBlock);
    EXPECT_EQ(after.ResizeBlock, before.ResizeBlock);
    EXPECT_TRUE(host.messages.empty());
    if (row.Facts.Writes == WritesAfter::GroupEnd) {
        EXPECT_FALSE(passed);
        EXPECT_EQ(host.failed, 13) << row.Name;
    } else {
        EXPECT_TRUE(passed) << row.Name << " failed validation test " << host.failed;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRows, CandidateValidation, ::testing::ValuesIn(testing::CandidateTableRows()),
                         testing::TableRowName);
INSTANTIATE_TEST_SUITE_P(ExtraRows, CandidateValidation, ::testing::ValuesIn(testing::ExtraTableRows()),
                         testing::TableRowName);

}  // namespace
}  // namespace casewright
