// The portable byte-loop candidates: every byte value at every position of short strings, reads
// confined to the characters, the empty result for every kind of entry value, and a reused
// two-character result that is never written past its new terminator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "strings/CountedString.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/ModuleChecks.h"
#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::GuardPageMemoryManager;
using testing::HexBytes;
using testing::MemoryCall;
using testing::RecordingMemoryManager;

// The rows of this module, found in the table by their facts.
std::vector<const CandidateRow*> ModuleRows() {
    return testing::RowsWhere([](const AlgorithmFacts& facts) { return facts.In == Module::RTL; });
}

class RTLUnit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeUpperCaseRTLUnit(); }
    static void TearDownTestSuite() { FinalizeUpperCaseRTLUnit(); }
};

TEST_F(RTLUnit, TheTableHoldsEveryPortableCopy) {
    ASSERT_EQ(static_cast<int>(ModuleRows().size()), CopiesIn(Module::RTL));
    ASSERT_FALSE(ModuleRows().empty());
    for (const CandidateRow* row : ModuleRows()) EXPECT_NE(row->Entry, nullptr) << row->Name;
}

TEST_F(RTLUnit, EveryByteValueAtEveryPositionOfShortStrings) {
    testing::ExpectEveryByteValueAtEveryPositionOfShortStrings(ModuleRows());
}

TEST_F(RTLUnit, ReadsNoSourceByteBeyondTheLastCharacterAndWritesNone) {
    testing::ExpectNoSourceReadBeyondTheLastCharacter(ModuleRows(),
                                                      {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 100}, 11);
}

// An empty source empties the result through SetStringLength with length 0: the entry value
// is released once, whatever it was; constants and other holders are left as they were.
TEST_F(RTLUnit, EmptySourceReleasesEveryKindOfEntryValue) {
    testing::ExpectEmptySourceReleasesEveryKindOfEntryValue(ModuleRows());
}

// "a" into a unique "Ab" whose block was last resized to 11 bytes (as left by converting "a"
// and appending "b"): one resize to 10 bytes, and the bytes behind the new terminator, inside
// the block's usable size, stay as the memory manager left them.
TEST_F(RTLUnit, AReusedTwoCharacterResultIsNotWrittenPastItsTerminator) {
    for (const CandidateRow* row : ModuleRows()) {
        GuardPageMemoryManager guard;
        StringVar source(StringFromText("a"));
        StringVar result;
        UpperCase(source.Get(), result.Address());
        StringVar b(StringFromText("b"));
        AppendString(result.Address(), b.Get());
        ASSERT_EQ(guard.Find(result.Get())->Requested, 11u);
        {
            RecordingMemoryManager recording;
            row->Entry(source.Get(), result.Address());
            EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Resize, 10}}))
                << row->Name;
        }
        const GuardPageMemoryManager::Block* block = guard.Find(result.Get());
        ASSERT_NE(block, nullptr) << row->Name;
        ASSERT_EQ(block->Requested, 10u);
        EXPECT_EQ(StringBytes(result.Get()), "A") << row->Name;
        EXPECT_EQ(result.Get()[1], 0) << row->Name;
        const std::string behind(reinterpret_cast<const char*>(block->Start) + 10,
                                 block->Usable - 10);
        EXPECT_EQ(HexBytes(behind),
                  HexBytes(std::string(block->Usable - 10, char(GuardPageMemoryManager::Fill))))
            << row->Name << ": result bytes behind position 1";
    }
}

}  // namespace
}  // namespace casewright
