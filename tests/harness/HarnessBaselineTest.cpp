// The harness baseline: what the routine does to a result, that it is no candidate, and its
// counts through both workloads with a scripted counter, the selection left as it was.
#include "harness/HarnessBaseline.h"

#include <gtest/gtest.h>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "support/ScriptedCounter.h"

namespace casewright::testing {
namespace {

TEST(HarnessBaseline, SizesTheResultToTheSourceAndConvertsNothing) {
    const std::string texts[] = {"", "a", "aBc", std::string(100, 'z'), std::string("x\0y", 3)};
    for (const std::string& text : texts) {
        StringVar source(StringFromBytes(text.data(), static_cast<std::int32_t>(text.size())));
        // The former result is shared, so it must be left intact and released once.
        StringVar former(StringFromText("previous"));
        CountedString result = nullptr;
        ShareString(&result, former.Get());
        ASSERT_EQ(ReadRefCount(former.Get()), 2);
        HarnessBaseline(source.Get(), &result);
        EXPECT_EQ(StringLength(result), static_cast<std::int32_t>(text.size())) << text;
        EXPECT_EQ(result == nullptr, text.empty()) << text;
        EXPECT_EQ(ReadRefCount(former.Get()), 1) << text;
        EXPECT_EQ(StringBytes(former.Get()), "previous");
        EXPECT_EQ(StringBytes(source.Get()), text);
        if (result) {
            EXPECT_EQ(CharPointer(result)[text.size()], '\0');
        }
        ReleaseString(&result);
    }
}

TEST(HarnessBaseline, IsNoRowOfTheCandidateTable) {
    for (const CandidateRow& row : CandidateTable()) {
        EXPECT_NE(row.Entry, &HarnessBaseline) << row.Name;
        EXPECT_STRNE(row.Name, BaselineName);
    }
    EXPECT_EQ(CandidateTable().size(), 121u);
}

TEST_F(WorkloadFixture, TimeBaselineCountsBothWorkloadsAndLeavesTheSelection) {
    SelectedFunction = &DoNothingCandidate;
    RunTimes = {1, 2, 3, 4, 5, 6, 7, 8};
    counter.Step = 500'000;
    const std::array<std::vector<std::int64_t>, WorkloadCount> counts = TimeBaseline();
    EXPECT_EQ(counter.Reads, 2 * 2 * 8);
    EXPECT_EQ(counts[0], std::vector<std::int64_t>(8, 500'000));
    EXPECT_EQ(counts[1], std::vector<std::int64_t>(8, 500'000));
    EXPECT_EQ(SelectedFunction, &DoNothingCandidate);
    EXPECT_EQ(RunTimes, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    SelectedFunction = &UpperCase;
}

TEST_F(WorkloadFixture, AFailingCounterStopsTheBaselineWithItsError) {
    counter.FailReads = true;
    try {
        TimeBaseline();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "QueryPerformanceCounter failed");
    }
}

}  // namespace
}  // namespace casewright::testing
