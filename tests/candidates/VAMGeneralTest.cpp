// The VAM module's byte tables and start-up, and its general-register candidates: the exits
// inside unrolled passes and the word/byte-tail split at the edge lengths, reads confined to
// the characters, the table they read and how often they read its address, and the empty
// result for every kind of entry value.
#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/ModuleChecks.h"
#include "support/RecordingMemoryManager.h"
#include "support/UpperCaseTable.h"

namespace casewright {
namespace {

using testing::GuardPageMemoryManager;
using testing::HexBytes;
using testing::MemoryCall;
using testing::RecordingMemoryManager;
using testing::RowsNamed;

// The general-register copies of this module, found in the table by their facts.
bool IsGeneralRegisterRow(const AlgorithmFacts& facts) {
    return facts.In == Module::VAM && facts.Needs == InstructionSet::General;
}
std::vector<const CandidateRow*> ModuleRows() { return testing::RowsWhere(IsGeneralRegisterRow); }

// Initializes the module for one test and finalizes it afterwards, so every test starts with
// the module not yet started.
class VAMUnit : public ::testing::Test {
protected:
    void SetUp() override { InitializeUpperCaseVAMUnit(); }
    void TearDown() override { FinalizeUpperCaseVAMUnit(); }
};

TEST_F(VAMUnit, BothTablesHoldTheUpperCaseOfEveryByte) {
    ASSERT_NE(RefUpCaseTable, nullptr);
    EXPECT_EQ(testing::UpperCaseTableErrors(RefUpCaseTable, "RefUpCaseTable"), "");
    EXPECT_EQ(testing::UpperCaseTableErrors(StaticUpCaseTable, "StaticUpCaseTable"), "");
}

TEST_F(VAMUnit, TheTableHoldsEveryGeneralRegisterCopy) {
    ASSERT_EQ(static_cast<int>(ModuleRows().size()), testing::CopiesWhere(IsGeneralRegisterRow));
    ASSERT_FALSE(ModuleRows().empty());
    for (const CandidateRow* row : ModuleRows()) EXPECT_NE(row->Entry, nullptr) << row->Name;
}

TEST_F(VAMUnit, EveryByteValueAtEveryPositionOfShortStrings) {
    testing::ExpectEveryByteValueAtEveryPositionOfShortStrings(ModuleRows());
}

// The edge lengths: the byte tail alone (1..3), one word without tail (4), a word and three
// tail bytes (7), two words (8); one step, a whole pass of eight, a pass and one step (1, 8, 9).
TEST_F(VAMUnit, AtTheEdgeLengthsReadsNoSourceByteBeyondTheLastCharacterAndWritesNone) {
    testing::ExpectNoSourceReadBeyondTheLastCharacter(
        ModuleRows(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 31, 32, 33, 100}, 5);
}

// Gen_32 and IA32_18 map every byte through the table that RefUpCaseTable points at when they
// run: with a scrambled table in its place, their output follows it.
TEST_F(VAMUnit, TheTableLoopsReadThroughRefUpCaseTable) {
    std::uint8_t scrambled[256];
    for (int b = 0; b < 256; ++b) scrambled[b] = static_cast<std::uint8_t>(b * 167 + 13);
    std::uint8_t* const built = RefUpCaseTable;
    const std::uint32_t seed = 4711;
    std::mt19937 random(seed);
    for (const CandidateRow* row : RowsNamed({"UpperCase_VAM_Gen_32_", "UpperCase_VAM_IA32_18_"})) {
        for (int length = 1; length <= 40; ++length) {
            std::string bytes(static_cast<std::size_t>(length), '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            std::string expected = bytes;
            for (char& c : expected) c = static_cast<char>(scrambled[static_cast<std::uint8_t>(c)]);
            StringVar source(StringFromBytes(bytes.data(), length));
            StringVar result;
            RefUpCaseTable = scrambled;
            row->Entry(source.Get(), result.Address());
            RefUpCaseTable = built;
            EXPECT_EQ(HexBytes(StringBytes(result.Get())), HexBytes(expected))
                << row->Name << ", length " << length << ", seed " << seed << ", source "
                << HexBytes(bytes);
        }
    }
}

// Single-stepped calls in which RefUpCaseTable is pointed at a second table as soon as the
// candidate has written its first result byte. Gen_32 reads the variable again for every byte,
// so every later byte comes from the second table; IA32_18 reads it once before its loop, so
// every byte comes from the first.
struct TableSwitch {
    std::uintptr_t begin = 0, end = 0;
    CountedString* result = nullptr;
    int length = 0;
    std::uint8_t* second = nullptr;
    bool switched = false;
};

TableSwitch tableSwitch;

void SwitchOnFirstWrite(int, siginfo_t*, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto rip = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    TableSwitch& t = tableSwitch;
    if (t.switched || rip < t.begin || rip >= t.end || *t.result == nullptr) return;
    // A new block holds the fill, and zeros in its last two requested bytes (position L-1 for
    // an odd L); no converted byte of the test strings is either.
    const auto* chars = reinterpret_cast<const std::uint8_t*>(*t.result);
    for (int i = 0; i < t.length; ++i) {
        if (chars[i] != GuardPageMemoryManager::Fill && chars[i] != 0) {
            RefUpCaseTable = t.second;
            t.switched = true;
            return;
        }
    }
}

TEST_F(VAMUnit, Gen32ReadsTheTableAddressForEveryByteAndIA32_18Once) {
    std::uint8_t* const built = RefUpCaseTable;
    std::uint8_t second[256];
    for (int b = 0; b < 256; ++b) second[b] = static_cast<std::uint8_t>(built[b] ^ 0x01);
    const std::uint32_t seed = 31337;
    std::mt19937 random(seed);
    for (const CandidateRow* row : RowsNamed({"UpperCase_VAM_Gen_32_", "UpperCase_VAM_IA32_18_"})) {
        const bool perByte = std::string(row->Name).starts_with("UpperCase_VAM_Gen_32_");
        for (int length : {2, 3, 8, 9, 40}) {
            // No byte whose image in either table is 0 or the fill of a new block.
            const auto unwritten = [](std::uint8_t v) {
                return v == 0 || v == GuardPageMemoryManager::Fill;
            };
            std::string bytes(static_cast<std::size_t>(length), '\0');
            for (char& c : bytes) {
                do c = static_cast<char>(random());
                while (unwritten(built[static_cast<std::uint8_t>(c)]) ||
                       unwritten(second[static_cast<std::uint8_t>(c)]));
            }
            StringVar source(StringFromBytes(bytes.data(), length));
            GuardPageMemoryManager guard;
            StringVar result;

            tableSwitch = TableSwitch{};
            tableSwitch.begin = reinterpret_cast<std::uintptr_t>(row->Entry);
            tableSwitch.end = reinterpret_cast<std::uintptr_t>(row->CodeEnd);
            tableSwitch.result = result.Address();
            tableSwitch.length = length;
            tableSwitch.second = second;
            testing::SteppedCall(SwitchOnFirstWrite, row->Entry, source.Get(), result.Address());
            RefUpCaseTable = built;

            // Which table each result byte came from: 0 the built one, 1 the second, ? neither.
            const std::string actual = StringBytes(result.Get());
            ASSERT_EQ(actual.size(), bytes.size()) << row->Name << ", length " << length;
            std::string from;
            for (int i = 0; i < length; ++i) {
                const auto b = static_cast<std::uint8_t>(bytes[i]);
                const auto out = static_cast<std::uint8_t>(actual[i]);
                from += out == built[b] ? '0' : out == second[b] ? '1' : '?';
            }
            // Gen_32 writes position 0 first, IA32_18 position L-1. (Built in place: GCC 12
            // warns falsely about "0" + std::string here.)
            std::string expected(static_cast<std::size_t>(length), perByte ? '1' : '0');
            expected[0] = '0';
            EXPECT_EQ(from, expected)
                << row->Name << ", length " << length << ", seed " << seed
                << ": table of each result byte (0 before the first write, 1 after)"
                << "\n  source " << HexBytes(bytes) << "\n  result " << HexBytes(actual);
        }
    }
}

// An empty source empties the result through SetStringLength with length 0: the entry value
// is released once, whatever it was; constants and other holders are left as they were.
TEST_F(VAMUnit, EmptySourceReleasesEveryKindOfEntryValue) {
    testing::ExpectEmptySourceReleasesEveryKindOfEntryValue(ModuleRows());
}

TEST(VAMUnitStartUp, TakesTheRefTableFromTheMemoryManagerAndReleasesItAtFinalization) {
    ASSERT_EQ(RefUpCaseTable, nullptr) << "module already started";
    RecordingMemoryManager recording;
    InitializeUpperCaseVAMUnit();
    ASSERT_NE(RefUpCaseTable, nullptr);
    // The table's storage is the first request; the temporary strings of the 256 conversions
    // are all given back, so exactly one block more was allocated than freed.
    ASSERT_FALSE(recording.Calls().empty());
    EXPECT_EQ(recording.Calls().front(), (MemoryCall{MemoryCall::Allocate, 256}));
    const auto count = [&](auto kind) {
        return std::count_if(recording.Calls().begin(), recording.Calls().end(),
                             [kind](const MemoryCall& call) { return call.Kind == kind; });
    };
    EXPECT_EQ(count(MemoryCall::Allocate), count(MemoryCall::Free) + 1);

    // A second start-up is only counted: no second table.
    const std::uint8_t* table = RefUpCaseTable;
    recording.Clear();
    InitializeUpperCaseVAMUnit();
    EXPECT_TRUE(recording.Calls().empty());
    EXPECT_EQ(RefUpCaseTable, table);

    // The balancing finalizations: only the last one frees the table, once.
    FinalizeUpperCaseVAMUnit();
    EXPECT_TRUE(recording.Calls().empty());
    EXPECT_EQ(RefUpCaseTable, table);
    FinalizeUpperCaseVAMUnit();
    EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Free, 0}}));
    EXPECT_EQ(RefUpCaseTable, nullptr);
}

TEST(VAMUnitStartUp, OutOfMemoryForTheTableLeavesTheModuleUnstartedAndRetryable) {
    ASSERT_EQ(RefUpCaseTable, nullptr) << "module already started";
    {
        RecordingMemoryManager recording;
        recording.FailNextRequest();
        EXPECT_THROW(InitializeUpperCaseVAMUnit(), OutOfMemoryError);
        EXPECT_EQ(RefUpCaseTable, nullptr);
    }
    InitializeUpperCaseVAMUnit();
    EXPECT_NE(RefUpCaseTable, nullptr);
    FinalizeUpperCaseVAMUnit();
    EXPECT_EQ(RefUpCaseTable, nullptr);
}

// Forwards to the manager it replaced, answers the request numbered FailAt with null, and
// counts the blocks handed out and not yet given back.
struct FailingManager {
    static inline MemoryManager saved;
    static inline int requests = 0;
    static inline int failAt = 0;
    static inline int live = 0;
    static void* Allocate(std::int32_t size) {
        if (++requests == failAt) return nullptr;
        void* block = saved.AllocateBlock(size);
        if (block != nullptr) ++live;
        return block;
    }
    static std::int32_t Free(void* block) {
        --live;
        return saved.FreeBlock(block);
    }
    static void* Resize(void* block, std::int32_t size) {
        if (++requests == failAt) return nullptr;
        return saved.ResizeBlock(block, size);
    }
};

TEST(VAMUnitStartUp, OutOfMemoryInAConversionReleasesTheTableAndTheTemporaries) {
    ASSERT_EQ(RefUpCaseTable, nullptr) << "module already started";
    // Request 2 is the first temporary string; the others fail later conversions, each
    // making either a source or a result string.
    for (int failAt : {2, 3, 100, 301, 512}) {
        SCOPED_TRACE("request " + std::to_string(failAt) + " fails");
        FailingManager::saved = ReadMemoryManager();
        FailingManager::requests = 0;
        FailingManager::failAt = failAt;
        FailingManager::live = 0;
        {
            ScopedMemoryManager failing({&FailingManager::Allocate, &FailingManager::Free,
                                         &FailingManager::Resize});
            EXPECT_THROW(InitializeUpperCaseVAMUnit(), OutOfMemoryError);
        }
        EXPECT_GE(FailingManager::requests, failAt);
        EXPECT_EQ(FailingManager::live, 0) << "blocks left behind";
        EXPECT_EQ(RefUpCaseTable, nullptr);
    }
}

}  // namespace
}  // namespace casewright
