// The RUK module's byte table and the walks of its general-register candidates: which source
// bytes each reads (a source between inaccessible pages), which result bytes it writes (against
// a twin that only had SetStringLength), the converted terminator of IA32_0, the Length field
// that IA32_2 and IA32_5 rewrite for short strings, and every byte value at every position.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/ModuleChecks.h"
#include "support/PageSource.h"
#include "support/UpperCaseTable.h"

namespace casewright {
namespace {

using testing::AlignmentOf;
using testing::ExpectedUpper;
using testing::GuardPageMemoryManager;
using testing::HexBytes;
using testing::PageSource;
using testing::TestBytes;


// The rows of this module's general-register algorithms, found in the table by their facts.
std::vector<const CandidateRow*> GeneralRows() {
    return testing::RowsWhere([](const AlgorithmFacts& facts) {
        return facts.In == Module::RUK && facts.Needs == InstructionSet::General;
    });
}

// Calls the candidate under the fault guard; "" or the error's message.
std::string Call(const CandidateRow& row, CountedString source, CountedString* result) {
    try {
        testing::GuardedConvert(row.Entry, source, result);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class RUKGeneral : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeUpperCaseRUKUnit(); }
    static void TearDownTestSuite() { FinalizeUpperCaseRUKUnit(); }
};

TEST_F(RUKGeneral, UpCaseTableHoldsTheUpperCaseOfEveryByte) {
    EXPECT_EQ(testing::UpperCaseTableErrors(UpCaseTable, "UpCaseTable"), "") << "after start-up";
    // A rebuild writes every entry, not only the letters.
    std::memset(UpCaseTable, 0xEE, sizeof UpCaseTable);
    BuildUpCaseTable();
    EXPECT_EQ(testing::UpperCaseTableErrors(UpCaseTable, "UpCaseTable"), "")
        << "after a rebuild over a scrambled table";
}

// The walks read exactly positions 0..L-1 of the source (IA32_0 also position L, the
// terminator; IA32_2 and IA32_5 for L < 4 the Length field's upper bytes), never the RefCount,
// and write nothing into the source. An empty source is not read at all.
TEST_F(RUKGeneral, ReadsOnlyTheSourceBytesOfItsWalk) {
    const std::uint32_t seed = 4711;
    std::vector<int> lengths;
    for (int length = 0; length <= 40; ++length) lengths.push_back(length);
    for (int length : {63, 64, 65, 255, 256, 257, 1000, 4087, 4088, 4089}) lengths.push_back(length);
    for (const CandidateRow* row : GeneralRows()) {
        const bool readsTerminator = row->Facts.After == ReadsAfter::Terminator;
        for (int length : lengths) {
            const std::string bytes = TestBytes(length, seed);
            // Both placements put the string between inaccessible pages: either its Length field
            // starts a page (the RefCount in front of it is inaccessible), or its last readable
            // byte ends a page (the last character, or the terminator for IA32_0).
            const auto atEnd = readsTerminator && length > 0 ? PageSource::TerminatorAtPageEnd
                                                             : PageSource::LastCharacterAtPageEnd;
            for (auto placement : {PageSource::LengthAtPageStart, atEnd}) {
                PageSource source(bytes, placement);
                StringVar result;
                SCOPED_TRACE(std::string(row->Name) + ", length " + std::to_string(length) +
                             ", source alignment " + std::to_string(AlignmentOf(source.Get())) +
                             (placement == PageSource::LengthAtPageStart ? ", Length at page start"
                                                                         : ", last byte at page end") +
                             ", seed " + std::to_string(seed));
                ASSERT_EQ(Call(*row, source.Get(), result.Address()), "");
                if (length == 0) {
                    EXPECT_EQ(result.Get(), nullptr);
                    continue;
                }
                ASSERT_EQ(StringLength(result.Get()), length);
                const std::string actual = StringBytes(result.Get());
                ASSERT_TRUE(actual == ExpectedUpper(bytes)) << "wrong result\n  source   " << HexBytes(bytes)
                                                << "\n  expected " << HexBytes(ExpectedUpper(bytes))
                                                << "\n  actual   " << HexBytes(actual);
            }
        }
    }
}

// The result variable's states on entry for the write checks.
enum class Entry { Null, UniqueLonger, UniqueShorter, UniqueSame };

const char* EntryName(Entry entry) {
    switch (entry) {
        case Entry::Null: return "null result";
        case Entry::UniqueLonger: return "unique result of 20 characters";
        case Entry::UniqueShorter: return "unique result of 1 character";
        case Entry::UniqueSame: return "unique result of the same length";
    }
    return "";
}

CountedString MakeEntry(Entry entry, int length) {
    switch (entry) {
        case Entry::Null: return nullptr;
        case Entry::UniqueLonger: return StringFromText("QRSTUVWXYZqrstuvwxyz");
        case Entry::UniqueShorter: return StringFromText("#");
        case Entry::UniqueSame: return StringFromBytes(std::string(length, '#').data(), length);
    }
    return nullptr;
}

// At the lengths where the walks change shape (the first word at L-4 in front of the
// characters for L < 4, the word/tail split of the upward walks at 4 and 8), the candidate
// writes the L characters and nothing else: every byte of the result block, header included,
// equals that of a twin variable in the same state that only had SetStringLength to L, apart
// from the characters. For IA32_2 and IA32_5 at L < 4 this shows the Length field's upper
// bytes written back unchanged; for IA32_0 the converted terminator is the twin's zero. Blocks
// lie against guard pages, and every resize moves, so a stale result address faults.
TEST_F(RUKGeneral, WritesOnlyTheCharactersAtTheEdgeLengths) {
    const std::uint32_t seed = 815;
    for (const CandidateRow* row : GeneralRows()) {
        for (int length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) {
            const std::string bytes = TestBytes(length, seed);
            for (Entry entry : {Entry::Null, Entry::UniqueLonger, Entry::UniqueShorter,
                                Entry::UniqueSame}) {
                GuardPageMemoryManager guard;
                StringVar source(StringFromBytes(bytes.data(), length));
                StringVar result(MakeEntry(entry, length));
                StringVar twin(MakeEntry(entry, length));
                SCOPED_TRACE(std::string(row->Name) + ", length " + std::to_string(length) +
                             ", " + EntryName(entry) + ", source alignment " +
                             std::to_string(AlignmentOf(source.Get())) + ", seed " +
                             std::to_string(seed));
                ASSERT_EQ(Call(*row, source.Get(), result.Address()), "");
                SetStringLength(twin.Address(), length);

                ASSERT_NE(result.Get(), nullptr);
                ASSERT_EQ(HeaderOf(result.Get())->Length, length);
                EXPECT_EQ(HeaderOf(result.Get())->RefCount, 1);
                EXPECT_EQ(HeaderOf(source.Get())->Length, length);
                EXPECT_EQ(HeaderOf(source.Get())->RefCount, 1);
                EXPECT_EQ(StringBytes(source.Get()), bytes) << "the source changed";

                const auto* block = guard.Find(result.Get());
                const auto* twinBlock = guard.Find(twin.Get());
                ASSERT_NE(block, nullptr);
                ASSERT_NE(twinBlock, nullptr);
                ASSERT_EQ(block->Usable, twinBlock->Usable);
                std::string expected(reinterpret_cast<const char*>(twinBlock->Start),
                                     twinBlock->Usable);
                expected.replace(8, length, ExpectedUpper(bytes));
                const std::string actual(reinterpret_cast<const char*>(block->Start),
                                         block->Usable);
                EXPECT_TRUE(actual == expected)
                    << "result block from its header on, result alignment "
                    << AlignmentOf(result.Get())
                                            << "\n  expected " << HexBytes(expected)
                                            << "\n  actual   " << HexBytes(actual);
            }
        }
    }
}

// A source whose Length field says L while its characters go on: the byte after the last
// character is a letter. IA32_0 converts position L too and stores it over the result's
// terminator; every other walk stops at L-1 and leaves the terminator at zero.
TEST_F(RUKGeneral, OnlyIA32_0ConvertsTheByteAfterTheLastCharacter) {
    for (const CandidateRow* row : GeneralRows()) {
        const bool convertsTerminator = row->Facts.After == ReadsAfter::Terminator;
        for (int length = 1; length <= 9; ++length) {
            std::string longer = TestBytes(length, 99) + "q";
            StringVar source(StringFromBytes(longer.data(), length + 1));
            HeaderOf(source.Get())->Length = length;
            StringVar result;
            SCOPED_TRACE(std::string(row->Name) + ", length " + std::to_string(length) +
                         ", source alignment " + std::to_string(AlignmentOf(source.Get())) +
                         ", source " + HexBytes(longer));
            ASSERT_EQ(Call(*row, source.Get(), result.Address()), "");
            ASSERT_EQ(StringLength(result.Get()), length);
            EXPECT_EQ(StringBytes(result.Get()), ExpectedUpper(longer.substr(0, length)));
            EXPECT_EQ(result.Get()[length], convertsTerminator ? 'Q' : '\0');
            EXPECT_EQ(source.Get()[length], 'q') << "the source changed";
        }
    }
}

// Every byte value at every position of strings of 1 to 17 characters and two longer ones,
// on two backgrounds: letters, and the neighbours of the letter range and of 0x80, which
// would show a carry or borrow between the bytes of a word.
TEST_F(RUKGeneral, EveryByteValueAtEveryPosition) {
    testing::ByteSweep sweep;
    for (int length = 1; length <= 17; ++length) sweep.Lengths.push_back(length);
    for (int length : {32, 33}) sweep.Lengths.push_back(length);
    sweep.Backgrounds = {"azmq", std::string("\x7B\xFF\x60\x80\x7A\x7F\x61\x00", 8)};
    sweep.KeepResult = true;
    testing::ExpectEveryByteValueAtEveryPosition(GeneralRows(), sweep);
}

}  // namespace
}  // namespace casewright
