// A set's copy at a chosen place: every string byte for byte with its header, each at its
// original's address modulo 16, the first one at the offset past a 4 KiB boundary, and the
// samples of a candidate and of the baseline over such a copy.
#include "harness/StringPlacement.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "harness/HarnessBaseline.h"
#include "support/ScriptedCounter.h"

namespace {

std::vector<casewright::CountedString> sources;

// Notes every source it is given; touches nothing.
extern "C" void NotingCandidate(casewright::CountedString source, casewright::CountedString*) {
    sources.push_back(source);
}

}  // namespace

namespace casewright::testing {
namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

class StringPlacement : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        sources.clear();
    }
};

TEST_F(StringPlacement, CopiesEveryStringAtItsAlignmentFromTheOffsetOn) {
    const struct {
        Workload workload;
        std::size_t asked;
        std::size_t offset;
    } cases[] = {{Workload::Bench1, 0, 0},       {Workload::Bench1, 16, 16},
                 {Workload::Bench1, 4095, 4080}, {Workload::Bench2, 4096 + 40, 32},
                 {Workload::Bench2, 2048, 2048}};
    for (const auto& c : cases) {
        const std::span<const CountedString> originals = WorkloadStrings(c.workload);
        const PlacedStrings placed(originals, c.asked);
        EXPECT_EQ(placed.Offset(), c.offset) << c.asked;
        const std::span<const CountedString> copies = placed.Strings();
        ASSERT_EQ(copies.size(), originals.size());
        const CountedString first = copies[0] ? copies[0] : copies[1];
        // The first string's header starts at most 15 bytes past the offset.
        const std::size_t headerAt = (Address(first) - sizeof(StringHeader)) % PlacementSpan;
        EXPECT_GE(headerAt, c.offset) << c.asked;
        EXPECT_LT(headerAt, c.offset + 16) << c.asked;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (!originals[i]) {
                EXPECT_EQ(copies[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(copies[i], originals[i]) << i;
            EXPECT_EQ(Address(copies[i]) % 16, Address(originals[i]) % 16) << i;
            EXPECT_EQ(StringBytes(copies[i]), StringBytes(originals[i])) << i;
            EXPECT_EQ(ReadRefCount(copies[i]), ReadRefCount(originals[i])) << i;
            EXPECT_EQ(copies[i][StringLength(copies[i])], '\0') << i;
            if (i > 0 && copies[i - 1]) {
                EXPECT_GT(Address(copies[i]), Address(copies[i - 1]) + StringLength(copies[i - 1])) << i;
            }
        }
    }
}

TEST_F(StringPlacement, SamplesOfACandidateAndTheBaselineRunOverTheCopy) {
    const PlacedStrings placed(WorkloadStrings(Workload::Bench1), 512);
    counter.SetScript({100, 350, 400, 1400});
    EXPECT_EQ(TimeStrings(&NotingCandidate, placed.Strings(), 3, 2), (std::vector<std::int64_t>{250, 1000}));
    ASSERT_EQ(sources.size(), 6u * Bench1StringCount);
    for (std::size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(sources[i], placed.Strings()[i % Bench1StringCount]) << i;

    counter.SetScript({0, 70});
    EXPECT_EQ(TimeBaselineSample(placed.Strings(), 2, 1), std::vector<std::int64_t>{70});
    EXPECT_EQ(counter.Reads, 6);
}

}  // namespace
}  // namespace casewright::testing
