// The extra table: names in the table's convention, four copies at the four offsets that are
// the same code, never among the 121; and what only these candidates promise: every start
// offset within a 64-byte line at every length up to a few hundred bytes, against guard pages,
// and no source byte read outside the characters. A row this processor does not run is
// skipped, never passed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/Selection.h"
#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/CopyIdentity.h"
#include "support/ModuleChecks.h"
#include "support/PageSource.h"
#include "support/TableRows.h"

namespace casewright {
namespace {

using testing::PageSource;

// The level in a name for each extension.
std::string LevelOf(VectorExtension needs) {
    switch (needs) {
        case VectorExtension::Avx2: return "AVX2";
        case VectorExtension::Avx512Bw: return "AVX512BW";
        case VectorExtension::Unset: break;
    }
    return "?";
}

TEST(ExtraCandidateTable, NamesCopiesAndOffsetsInTheTablesConvention) {
    const auto& table = ExtraCandidateTable();
    ASSERT_EQ(ExtraCandidateCount, 4 * ExtraGroupCount);
    ASSERT_GE(ExtraGroupCount, 4);
    int avx2 = 0, avx512 = 0;
    const char* copies[4] = {"_a", "_b", "_c", "_d"};
    for (int g = 0; g < ExtraGroupCount; ++g) {
        const ExtraCandidateRow& first = table[4 * g];
        const std::string stem = first.Row.Algorithm;
        const std::string level = LevelOf(first.Extra.Needs);
        EXPECT_EQ(stem.rfind("UpperCase_CW_" + level + "_", 0), 0u) << stem << " names its family and level";
        (first.Extra.Needs == VectorExtension::Avx2 ? avx2 : avx512) += 1;
        EXPECT_GT(first.Extra.BlockBytes, 0) << stem;
        EXPECT_NE(first.Extra.Aligned, BlocksAlignedOn::Unset) << stem;
        EXPECT_NE(first.Extra.Tail, TailHandling::Unset) << stem;
        std::set<int> offsets;
        for (int k = 0; k < 4; ++k) {
            const ExtraCandidateRow& row = table[4 * g + k];
            EXPECT_EQ(std::string(row.Row.Name), stem + copies[k]);
            EXPECT_STREQ(row.Row.Copy, copies[k]);
            EXPECT_EQ(row.Extra.Needs, first.Extra.Needs) << row.Row.Name;
            ASSERT_NE(row.Row.Entry, nullptr) << row.Row.Name;
            EXPECT_NE(row.Row.Constants, nullptr) << row.Row.Name << " has its own constant block";
            offsets.insert(row.Row.EntryOffset);
            const char digit = "0123456789ABCDEF"[row.Row.EntryOffset];
            EXPECT_EQ(AlignmentDigit(row.Row.Entry), std::string(1, digit)) << row.Row.Name;
            EXPECT_EQ(ExtraRowOfName(row.Row.Name), 4 * g + k);
        }
        EXPECT_EQ(offsets, (std::set<int>{0, 4, 8, 12})) << stem;
    }
    EXPECT_GE(avx2, 2) << "AVX2 algorithms";
    EXPECT_GE(avx512, 1) << "AVX-512BW algorithms";
    EXPECT_EQ(ExtraRowOfName("UpperCase_RUK_SSE2_2_a"), -1);
}

TEST(ExtraCandidateTable, NeverAmongThe121) {
    ASSERT_EQ(CandidateCount, 121);
    std::set<std::string> names;
    std::set<const void*> entries;
    for (const CandidateRow& row : CandidateTable()) {
        names.insert(row.Name);
        entries.insert(reinterpret_cast<const void*>(row.Entry));
    }
    for (const ExtraCandidateRow& extra : ExtraCandidateTable()) {
        EXPECT_EQ(names.count(extra.Row.Name), 0u) << extra.Row.Name;
        EXPECT_EQ(entries.count(reinterpret_cast<const void*>(extra.Row.Entry)), 0u) << extra.Row.Name;
    }
}

TEST(ExtraCandidateTable, TheFourCopiesOfEveryAlgorithmAreTheSameCode) {
    const auto& table = ExtraCandidateTable();
    for (int first = 0; first < ExtraCandidateCount; first += 4) {
        std::set<const void*> blocks;
        for (int k = 0; k < 4; ++k) blocks.insert(table[first + k].Row.Constants);
        EXPECT_EQ(blocks.size(), 4u) << table[first].Row.Algorithm << ": each copy its own constants";
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(testing::CopyDifference(table[first].Row, table[first + k].Row), "");
    }
}

using ExtraCandidate = testing::TableRowTest;

// 0..320 and a few longer lengths around the blocks of 32 and 64 bytes.
std::vector<int> FewHundredLengths() {
    std::vector<int> lengths;
    for (int l = 0; l <= 320; ++l) lengths.push_back(l);
    for (int l : {447, 448, 449, 511, 512, 513, 1000, 4095, 4096, 4097}) lengths.push_back(l);
    return lengths;
}

TEST_P(ExtraCandidate, MatchesTheReferenceAtEveryLengthAndEveryOffsetWithinALine) {
    // Every block's first character at each of the 64 offsets of a line; the guard page then
    // lies up to 63 checked bytes behind the block.
    EXPECT_EQ(testing::CheckCandidate(Row(), FewHundredLengths(), 20270104u, 64), "");
    // Every block's usable end right against its guard page.
    EXPECT_EQ(testing::CheckCandidate(Row(), FewHundredLengths(), 20270105u, 1), "");
}

TEST_P(ExtraCandidate, ReadsNoSourceByteOutsideTheCharacters) {
    // The characters end a page (the terminator and everything after fault), or the Length
    // field starts one (everything in front faults); every length puts the first character at
    // another offset within its line.
    for (int length = 1; length <= 320; ++length) {
        const std::string bytes = testing::TestBytes(length, 11);
        for (auto placement : {PageSource::LastCharacterAtPageEnd, PageSource::LengthAtPageStart}) {
            PageSource source(bytes, placement);
            StringVar result;
            try {
                testing::GuardedConvert(Row().Entry, source.Get(), result.Address());
            } catch (const std::exception& error) {
                FAIL() << Row().Name << ", length " << length << ", placement " << placement << ": "
                       << error.what();
            }
            ASSERT_EQ(StringBytes(result.Get()), testing::ExpectedUpper(bytes))
                << Row().Name << ", length " << length << ", placement " << placement;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ExtraRows, ExtraCandidate, ::testing::ValuesIn(testing::ExtraTableRows()),
                         testing::TableRowName);

}  // namespace
}  // namespace casewright
