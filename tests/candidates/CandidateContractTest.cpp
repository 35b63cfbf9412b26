// What every candidate promises its caller: the right bytes at every length and alignment, no
// access outside what the string layout allows, one SetStringLength per call, the entry value
// of the result variable released or reused, and errors from SetStringLength passed through.
// The rows of the candidate table and those of the extra table that this processor runs.
#include <gtest/gtest.h>

#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "support/CandidateChecks.h"
#include "support/RecordingMemoryManager.h"
#include "support/TableRows.h"

namespace casewright {
namespace {

using testing::MemoryCall;
using testing::RecordingMemoryManager;

using CandidateContract = testing::StartedTableRowTest;

TEST_P(CandidateContract, MatchesTheReferenceAtEveryLengthAndAlignment) {
    ASSERT_NE(Row().Entry, nullptr) << Row().Name << " has no entry";
    EXPECT_EQ(testing::CheckCandidate(Row(), testing::StandardLengths(), 20261222u), "");
}

TEST_P(CandidateContract, OneSetStringLengthPerCallAndTheEntryValueReleased) {
    ASSERT_NE(Row().Entry, nullptr) << Row().Name << " has no entry";
    const bool reference = Row().Facts.In == Module::Reference;
    for (int length : {1, 3, 4, 5, 8, 15, 16, 17, 31, 32, 33, 64, 100}) {
        SCOPED_TRACE(std::string(Row().Name) + ", length " + std::to_string(length));
        const std::string bytes = testing::TestBytes(length, 7);
        StringVar source(StringFromBytes(bytes.data(), length));
        StringVar expected;
        UpperCase(source.Get(), expected.Address());

        // A unique result of another length: one resize, nothing else.
        StringVar result(NewString(length + 9));
        {
            RecordingMemoryManager recording;
            Row().Entry(source.Get(), result.Address());
            ASSERT_EQ(recording.Calls().size(), 1u);
            EXPECT_EQ(recording.Calls()[0].Kind, MemoryCall::Resize);
        }
        EXPECT_TRUE(StringsEqual(result.Get(), expected.Get()));

        // A null result: one allocation.
        StringVar fresh;
        {
            RecordingMemoryManager recording;
            Row().Entry(source.Get(), fresh.Address());
            ASSERT_EQ(recording.Calls().size(), 1u);
            EXPECT_EQ(recording.Calls()[0].Kind, MemoryCall::Allocate);
        }
        EXPECT_TRUE(StringsEqual(fresh.Get(), expected.Get()));

        // A result shared with another variable: a new buffer, the other holder keeps its text.
        StringVar holder(StringFromText("shared text kept"));
        StringVar shared;
        ShareString(shared.Address(), holder.Get());
        {
            RecordingMemoryManager recording;
            Row().Entry(source.Get(), shared.Address());
            ASSERT_EQ(recording.Calls().size(), 1u);
            EXPECT_EQ(recording.Calls()[0].Kind, MemoryCall::Allocate);
        }
        EXPECT_NE(shared.Get(), holder.Get());
        EXPECT_EQ(StringBytes(holder.Get()), "shared text kept");
        EXPECT_EQ(HeaderOf(holder.Get())->RefCount, 1);
        EXPECT_TRUE(StringsEqual(shared.Get(), expected.Get()));

        // A result holding a constant: a new buffer, the constant untouched.
        static constexpr auto kConstant = MakeConstantBlock("constant");
        StringVar constant;
        ShareString(constant.Address(), ConstantValue(kConstant));
        Row().Entry(source.Get(), constant.Address());
        EXPECT_NE(constant.Get(), ConstantValue(kConstant));
        EXPECT_EQ(StringBytes(ConstantValue(kConstant)), "constant");
        EXPECT_TRUE(StringsEqual(constant.Get(), expected.Get()));

        // The source itself as the entry value of the result variable (a second holder of it).
        StringVar alias;
        ShareString(alias.Address(), source.Get());
        Row().Entry(source.Get(), alias.Address());
        EXPECT_EQ(StringBytes(source.Get()), bytes);
        EXPECT_TRUE(StringsEqual(alias.Get(), expected.Get()));

        if (!reference) {
            // A unique result of the same length is resized in place too (by one call at most).
            RecordingMemoryManager recording;
            Row().Entry(source.Get(), result.Address());
            EXPECT_LE(recording.Calls().size(), 1u);
        }
    }
}

TEST_P(CandidateContract, EmptySourceGivesANullResultAndReleasesTheEntryValueOnce) {
    ASSERT_NE(Row().Entry, nullptr) << Row().Name << " has no entry";
    StringVar zeroLength(NewString(5));
    HeaderOf(zeroLength.Get())->Length = 0;
    for (CountedString source : {CountedString(nullptr), zeroLength.Get()}) {
        StringVar result(StringFromText("old value"));
        RecordingMemoryManager recording;
        Row().Entry(source, result.Address());
        EXPECT_EQ(result.Get(), nullptr) << Row().Name;
        EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Free, 0}})) << Row().Name;
    }
}

TEST_P(CandidateContract, OutOfMemoryInSetStringLengthReachesTheCallerWithTheResultUnchanged) {
    ASSERT_NE(Row().Entry, nullptr) << Row().Name << " has no entry";
    for (int length : {1, 7, 16, 40, 100}) {
        const std::string bytes = testing::TestBytes(length, 3);
        StringVar source(StringFromBytes(bytes.data(), length));
        StringVar result(StringFromText("previous"));
        CountedString before = result.Get();
        {
            RecordingMemoryManager recording;
            recording.FailNextRequest();
            EXPECT_THROW(Row().Entry(source.Get(), result.Address()), OutOfMemoryError)
                << Row().Name << ", length " << length;
        }
        EXPECT_EQ(result.Get(), before) << Row().Name;
        EXPECT_EQ(StringBytes(result.Get()), "previous") << Row().Name;
        // The candidate still works afterwards.
        Row().Entry(source.Get(), result.Address());
        StringVar expected;
        UpperCase(source.Get(), expected.Address());
        EXPECT_TRUE(StringsEqual(result.Get(), expected.Get())) << Row().Name;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRows, CandidateContract, ::testing::ValuesIn(testing::CandidateTableRows()),
                         testing::TableRowName);
INSTANTIATE_TEST_SUITE_P(ExtraRows, CandidateContract, ::testing::ValuesIn(testing::ExtraTableRows()),
                         testing::TableRowName);

}  // namespace
}  // namespace casewright
