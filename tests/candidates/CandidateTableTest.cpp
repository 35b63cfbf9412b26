// The table itself: names, entry offsets, selection, and the byte identity of the copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "support/CandidateChecks.h"
#include "support/CopyIdentity.h"

namespace casewright {
namespace {

// Checks the candidate table against a hand-written list of groups, and then against the machine
// code its rows point to. Row 0 stands alone; the other 120 rows come in fours, so copy k of group
// g is row 1 + 4 * g + k. The name and offset tests pin that layout down, and the copy comparison
// depends on it when it steps through the table by four from row 1. The selection test changes the
// shared SelectedFunction and selects row 0 again at its end.
const char* ConstantsOf(int row) { return static_cast<const char*>(CandidateTable()[row].Constants); }

// The 30 groups in list order with the entry offset (address mod 16) of copies _a, _b, _c, _d.
struct Group {
    const char* Stem;
    int Offsets[4];
};
// The order matters, because a group's position here gives its table rows: group 1, copy 2 is row
// 1 + 4 + 2 = 7, expected at offset 0.
constexpr Group kGroups[] = {
    {"UpperCase_RTL_GEN", {4, 8, 12, 0}},      {"UpperCase_VAM_Gen_32", {12, 4, 0, 8}},
    {"UpperCase_VAM_IA32_18", {4, 8, 12, 0}},  {"UpperCase_VAM_IA32_21", {4, 8, 12, 0}},
    {"UpperCase_VAM_MMX_54", {8, 4, 0, 12}},   {"UpperCase_VAM_MMX_56", {8, 12, 0, 4}},
    {"UpperCase_VAM_MMX_59", {4, 0, 12, 8}},   {"UpperCase_VAM_MMX_62", {4, 8, 12, 0}},
    {"UpperCase_VAM_SSE_3", {4, 0, 12, 8}},    {"UpperCase_VAM_SSE_4", {4, 0, 12, 8}},
    {"UpperCase_VAM_SSE2_6", {4, 8, 12, 0}},   {"UpperCase_VAM_SSE2_7", {4, 8, 12, 0}},
    {"UpperCase_VAM_SSE3_1", {4, 0, 12, 8}},   {"UpperCase_VAM_SSE3_5", {4, 8, 12, 0}},
    {"UpperCase_RUK_IA32_1", {8, 12, 0, 4}},   {"UpperCase_RUK_IA32_0", {12, 8, 4, 0}},
    {"UpperCase_RUK_GEN_1", {12, 8, 4, 0}},    {"UpperCase_RUK_MMX_1", {4, 0, 12, 8}},
    {"UpperCase_RUK_SSE2_1", {4, 0, 12, 8}},   {"UpperCase_RUK_IA32_2", {4, 12, 8, 0}},
    {"UpperCase_RUK_SSE_2", {8, 0, 12, 4}},    {"UpperCase_RUK_SSE2_2", {12, 0, 4, 8}},
    {"UpperCase_RUK_MMX_3", {8, 12, 0, 4}},    {"UpperCase_RUK_IA32_3", {4, 8, 12, 0}},
    {"UpperCase_RUK_IA32_4", {0, 4, 8, 12}},   {"UpperCase_RUK_IA32_5", {12, 4, 0, 8}},
    {"UpperCase_RUK_IA32_6", {0, 4, 8, 12}},   {"UpperCase_TEP_Gen_1", {0, 4, 8, 12}},
    {"UpperCase_TEP_Gen_2", {12, 8, 4, 0}},    {"UpperCase_TEP_Gen_3", {12, 0, 4, 8}},
};
constexpr const char* kCopies[4] = {"_a", "_b", "_c", "_d"};

// The digit each offset shows.
const char* DigitOf(int offset) {
    // The offset is written as one hexadecimal digit, so 12 becomes "C"; a value that is no
    // multiple of 4 below 16 gives "?".
    switch (offset) {
        case 0: return "0";
        case 4: return "4";
        case 8: return "8";
        case 12: return "C";
    }
    return "?";
}

TEST(CandidateTable, NamesCopiesAndOffsets) {
    const auto& table = CandidateTable();
    // These two stop the test on a mismatch, since the loops below index up to row 1 + 4 * 29 + 3
    // = 120.
    ASSERT_EQ(CandidateCount, 121);
    ASSERT_EQ(std::size(kGroups), 30u);
    EXPECT_STREQ(table[0].Name, "UpperCase_RTL_IA32_1");
    EXPECT_STREQ(table[0].Copy, "");
    EXPECT_EQ(table[0].EntryOffset, 8);
    std::set<std::string> names;
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        const Group& group = kGroups[g];
        for (int k = 0; k < 4; ++k) {
            const CandidateRow& row = table[1 + 4 * g + k];
            const std::string name = std::string(group.Stem) + kCopies[k];
            EXPECT_EQ(row.Name, name) << "row " << 1 + 4 * g + k;
            EXPECT_STREQ(row.Algorithm, group.Stem) << name;
            EXPECT_STREQ(row.Copy, kCopies[k]) << name;
            EXPECT_EQ(row.EntryOffset, group.Offsets[k]) << name;
            // Duplicates collapse in the set, so its final size of 120 proves that the names
            // differ. Row 0 is not inserted.
            names.insert(row.Name);
        }
        // A group covers every offset once.
        std::set<int> offsets;
        // Four values can equal the four-element set only if none repeats; two copies at the same
        // offset would leave three.
        for (int k = 0; k < 4; ++k) offsets.insert(table[1 + 4 * g + k].EntryOffset);
        EXPECT_EQ(offsets, (std::set<int>{0, 4, 8, 12})) << group.Stem;
    }
    EXPECT_EQ(names.size(), 120u);
    EXPECT_STREQ(table[120].Name, "UpperCase_TEP_Gen_3_d");
    EXPECT_EQ(CandidateCount, 1 + CopiesPerGroup * GroupCount);
}

// The entry addresses themselves, not only the table's numbers, sit at the offsets above.
TEST(CandidateTable, EveryEntrySitsAtItsOffsetAndShowsItsDigit) {
    const auto& table = CandidateTable();
    const auto check = [](const CandidateRow& row, int offset) {
        // A fatal failure inside the lambda returns from the lambda alone, so the remaining rows
        // are still checked.
        ASSERT_NE(row.Entry, nullptr) << row.Name << " has no entry";
        const auto address = reinterpret_cast<std::uintptr_t>(row.Entry);
        EXPECT_EQ(static_cast<int>(address % 16), offset) << row.Name;
        EXPECT_EQ(AlignmentDigit(row.Entry), DigitOf(offset)) << row.Name;
        // CompareCopies takes CodeEnd minus Entry as the code size, which needs the end to lie
        // behind the entry.
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(row.CodeEnd), address) << row.Name;
    };
    check(table[0], 8);
    EXPECT_EQ(AlignmentDigit(table[0].Entry), "8");
    for (std::size_t g = 0; g < std::size(kGroups); ++g)
        for (int k = 0; k < 4; ++k) check(table[1 + 4 * g + k], kGroups[g].Offsets[k]);
}

TEST(CandidateTable, SelectionByIndex) {
    const int last = CandidateCount - 1;
    SelectCandidate(last);
    EXPECT_EQ(SelectedFunction, CandidateTable()[last].Entry);
    SelectCandidate(0);
    EXPECT_EQ(SelectedFunction, &UpperCase);
    // Row 5 is neither the first nor the last, so a rejected index that fell back to either end
    // would show up below.
    SelectCandidate(5);
    // With 121 rows these are the first index past the end, the one just below zero, and one far
    // outside.
    for (int bad : {CandidateCount, -1, 1000}) {
        try {
            SelectCandidate(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Invalid Function Number");
        }
        EXPECT_EQ(SelectedFunction, CandidateTable()[5].Entry) << "selection changed by " << bad;
    }
    // The selection is global, so row 0 is put back for whatever runs next in this process.
    SelectCandidate(0);
}

// Every row states the facts of its algorithm that the tests read: its module, the instruction
// set it needs, a vector path exactly when that set has vector registers, its empty-source
// behaviour and its store model; the reference alone is of the reference module.
TEST(CandidateTable, EveryRowStatesItsAlgorithmsFacts) {
    int reference = 0;
    for (const CandidateRow& row : CandidateTable()) {
        const AlgorithmFacts& facts = row.Facts;
        const std::string where =
            std::string(row.Name) + ": the candidate list (candidates/CandidateGroups.h) gives no ";
        EXPECT_NE(facts.In, Module::Unset) << where << ".In (its module)";
        EXPECT_NE(facts.Needs, InstructionSet::Unset) << where << ".Needs (its instruction set)";
        EXPECT_NE(facts.Empty, EmptySource::Unset) << where << ".Empty (what an empty source does)";
        EXPECT_NE(facts.Stores, StoreModel::Unset) << where << ".Stores (its store model)";
        if (HasVectorPath(facts))
            EXPECT_GT(facts.VectorFrom, 0) << where << ".VectorFrom (where its vector path starts)";
        else
            EXPECT_EQ(facts.VectorFrom, 0) << row.Name << ": a vector path without vector registers";
        if (facts.In == Module::Reference) ++reference;
    }
    // Together with the next check this makes row 0 the reference and rules out a second one.
    EXPECT_EQ(reference, 1);
    EXPECT_EQ(CandidateTable()[0].Facts.In, Module::Reference);
    EXPECT_EQ(CopiesIn(Module::Reference) + CopiesIn(Module::RTL) + CopiesIn(Module::VAM) +
                  CopiesIn(Module::RUK),
              CandidateCount);
}

// Differences between two copies are allowed only inside a 4-byte displacement that reaches the
// same routine from both, or the same offset within each copy's own constant block.
std::string CompareCopies(int first, int other) {
    return testing::CopyDifference(CandidateTable()[first], CandidateTable()[other]);
}

TEST(CandidateTable, TheFourCopiesOfEveryAlgorithmAreTheSameCode) {
    for (int first = 1; first < CandidateCount; first += 4) {
        if (CandidateTable()[first].Entry == nullptr) {
            ADD_FAILURE() << CandidateTable()[first].Name << " has no entry";
            // Without the first copy there is nothing to compare against, so the whole group is
            // skipped after the failure is recorded.
            continue;
        }
        for (int k = 1; k < 4; ++k) {
            if (CandidateTable()[first + k].Entry == nullptr) {
                ADD_FAILURE() << CandidateTable()[first + k].Name << " has no entry";
                continue;
            }
            EXPECT_EQ(CompareCopies(first, first + k), "");
        }
        // Where the copies have constant blocks, each has its own.
        const char* blocks[4];
        for (int k = 0; k < 4; ++k) blocks[k] = ConstantsOf(first + k);
        if (blocks[0] != nullptr) {
            // Two copies sharing a block would leave fewer than four distinct pointers.
            EXPECT_EQ(std::set<const char*>(blocks, blocks + 4).size(), 4u) << CandidateTable()[first].Name;
        }
    }
}

}  // namespace
}  // namespace casewright
