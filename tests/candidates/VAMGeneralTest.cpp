// The VAM module's byte tables and start-up, and the edge lengths of its general-register
// candidates: the exits inside unrolled passes and the word/byte-tail split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::MemoryCall;
using testing::RecordingMemoryManager;

std::string Hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Initializes the module for one test and finalizes it afterwards, so every test starts with
// the module not yet started.
class VAMUnit : public ::testing::Test {
protected:
    void SetUp() override { InitializeUpperCaseVAMUnit(); }
    void TearDown() override { FinalizeUpperCaseVAMUnit(); }
};

TEST_F(VAMUnit, BothTablesHoldTheUpperCaseOfEveryByte) {
    ASSERT_NE(RefUpCaseTable, nullptr);
    for (int b = 0; b < 256; ++b) {
        const int expected = (b >= 0x61 && b <= 0x7A) ? b - 0x20 : b;
        EXPECT_EQ(RefUpCaseTable[b], expected) << "RefUpCaseTable[" << Hex(b) << "]";
        EXPECT_EQ(StaticUpCaseTable[b], expected) << "StaticUpCaseTable[" << Hex(b) << "]";
    }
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
