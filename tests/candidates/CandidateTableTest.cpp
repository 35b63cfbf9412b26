// The table itself: names, entry offsets, selection, and the byte identity of the copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "support/CandidateChecks.h"

namespace casewright {
namespace {

const char* ConstantsOf(int row) { return static_cast<const char*>(CandidateTable()[row].Constants); }

TEST(CandidateTable, NamesCopiesAndOffsets) {
    const auto& table = CandidateTable();
    EXPECT_STREQ(table[0].Name, "UpperCase_RTL_IA32_1");
    EXPECT_STREQ(table[0].Copy, "");
    EXPECT_STREQ(table[CandidateCount - 1].Name, "UpperCase_TEP_Gen_3_d");
    std::set<std::string> names;
    for (int i = 1; i < CandidateCount; ++i) {
        const CandidateRow& row = table[i];
        names.insert(row.Name);
        std::string name = row.Name;
        EXPECT_EQ(name.substr(name.size() - 2), row.Copy) << name;
        EXPECT_EQ(std::string(row.Algorithm) + row.Copy, name);
        EXPECT_EQ(std::string(row.Copy), std::string("_") + char('a' + (i - 1) % 4)) << name;
        if ((i - 1) % 4 == 0) {
            // A group covers every offset once.
            std::set<int> offsets;
            for (int k = 0; k < 4; ++k) offsets.insert(table[i + k].EntryOffset);
            EXPECT_EQ(offsets, (std::set<int>{0, 4, 8, 12})) << name;
        }
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(CandidateCount - 1));
    EXPECT_EQ(CandidateCount, 1 + CopiesPerGroup * GroupCount);
}

TEST(CandidateTable, EveryEntrySitsAtItsOffsetAndShowsItsDigit) {
    for (const CandidateRow& row : CandidateTable()) {
        ASSERT_NE(row.Entry, nullptr) << row.Name << " has no entry";
        auto address = reinterpret_cast<std::uintptr_t>(row.Entry);
        EXPECT_EQ(static_cast<int>(address % 16), row.EntryOffset) << row.Name;
        const char digits[] = "0123456789ABCDEF";
        EXPECT_EQ(AlignmentDigit(row.Entry), std::string(1, digits[row.EntryOffset])) << row.Name;
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(row.CodeEnd), address) << row.Name;
    }
    EXPECT_EQ(AlignmentDigit(CandidateTable()[0].Entry), "8");
}

TEST(CandidateTable, SelectionByIndex) {
    const int last = CandidateCount - 1;
    SelectCandidate(last);
    EXPECT_EQ(SelectedFunction, CandidateTable()[last].Entry);
    SelectCandidate(0);
    EXPECT_EQ(SelectedFunction, &UpperCase);
    SelectCandidate(5);
    for (int bad : {CandidateCount, -1, 1000}) {
        try {
            SelectCandidate(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Invalid Function Number");
        }
        EXPECT_EQ(SelectedFunction, CandidateTable()[5].Entry) << "selection changed by " << bad;
    }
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
    EXPECT_EQ(reference, 1);
    EXPECT_EQ(CandidateTable()[0].Facts.In, Module::Reference);
    EXPECT_EQ(CopiesIn(Module::Reference) + CopiesIn(Module::RTL) + CopiesIn(Module::VAM) +
                  CopiesIn(Module::RUK),
              CandidateCount);
}

// The target of a 4-byte displacement field that ends at fieldEnd, with the instruction ending
// `tail` bytes later (an immediate byte after a RIP-relative operand).
std::uintptr_t Target(const unsigned char* code, std::size_t fieldStart, std::size_t tail) {
    std::int32_t displacement;
    std::memcpy(&displacement, code + fieldStart, 4);
    return reinterpret_cast<std::uintptr_t>(code) + fieldStart + 4 + tail +
           static_cast<std::intptr_t>(displacement);
}

// Differences between two copies are allowed only inside a 4-byte displacement that reaches the
// same routine from both, or the same offset within each copy's own constant block.
std::string CompareCopies(int first, int other) {
    const CandidateRow& a = CandidateTable()[first];
    const CandidateRow& b = CandidateTable()[other];
    const auto* codeA = reinterpret_cast<const unsigned char*>(a.Entry);
    const auto* codeB = reinterpret_cast<const unsigned char*>(b.Entry);
    std::size_t sizeA = static_cast<const unsigned char*>(a.CodeEnd) - codeA;
    std::size_t sizeB = static_cast<const unsigned char*>(b.CodeEnd) - codeB;
    if (sizeA != sizeB)
        return std::string(a.Name) + " has " + std::to_string(sizeA) + " bytes, " + b.Name +
               " has " + std::to_string(sizeB);
    const char* constsA = ConstantsOf(first);
    const char* constsB = ConstantsOf(other);
    std::size_t i = 0;
    while (i < sizeA) {
        if (codeA[i] == codeB[i]) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < sizeA && codeA[runEnd] != codeB[runEnd]) ++runEnd;
        bool explained = false;
        for (std::size_t start = runEnd >= 4 ? runEnd - 4 : 0; start <= i && !explained; ++start) {
            if (start + 4 > sizeA) break;
            for (std::size_t tail = 0; tail <= 1 && !explained; ++tail) {
                std::uintptr_t ta = Target(codeA, start, tail);
                std::uintptr_t tb = Target(codeB, start, tail);
                if (ta == tb) explained = true;
                if (constsA && constsB &&
                    ta - reinterpret_cast<std::uintptr_t>(constsA) ==
                        tb - reinterpret_cast<std::uintptr_t>(constsB) &&
                    ta >= reinterpret_cast<std::uintptr_t>(constsA) &&
                    ta < reinterpret_cast<std::uintptr_t>(constsA) + 4096)
                    explained = true;
            }
        }
        if (!explained) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "%s and %s differ at code byte %zu: %02X vs %02X",
                          a.Name, b.Name, i, codeA[i], codeB[i]);
            return detail;
        }
        i = runEnd;
    }
    return "";
}

TEST(CandidateTable, TheFourCopiesOfEveryAlgorithmAreTheSameCode) {
    for (int first = 1; first < CandidateCount; first += 4) {
        if (CandidateTable()[first].Entry == nullptr) {
            ADD_FAILURE() << CandidateTable()[first].Name << " has no entry";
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
            EXPECT_EQ(std::set<const char*>(blocks, blocks + 4).size(), 4u) << CandidateTable()[first].Name;
        }
    }
}

}  // namespace
}  // namespace casewright
