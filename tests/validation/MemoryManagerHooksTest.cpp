// The counting and the marking memory manager: what each call adds or marks, that both forward
// to the manager in force when they were installed, and that it comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "strings/CountedString.h"
#include "strings/MemoryManager.h"
#include "support/RecordingMemoryManager.h"
#include "support/SameManager.h"
#include "validation/CountingMemoryManager.h"
#include "validation/MarkingMemoryManager.h"

namespace casewright {
namespace {

using testing::MemoryCall;
using testing::RecordingMemoryManager;
using testing::SameManager;

TEST(CountingMemoryManager, EachCallAddsItsWeightAndForwardsToTheSavedManager) {
    RecordingMemoryManager recording;
    const MemoryManager before = ReadMemoryManager();
    {
        CountingMemoryManagerScope counting;
        EXPECT_TRUE(CountingInstalled);
        EXPECT_TRUE(SameManager(ReadMemoryManager(), CountingMemoryManager));
        EXPECT_TRUE(SameManager(SavedMemoryManager, before));

        AllocatorCallCount = 0;
        void* block = AllocateMemory(10);
        EXPECT_EQ(AllocatorCallCount, 3);
        ResizeMemory(block, 30);
        EXPECT_EQ(AllocatorCallCount, 3 + 8);
        FreeMemory(block);
        EXPECT_EQ(AllocatorCallCount, 3 + 8 + 5);

        // The two ways a candidate may replace a unique result of another length both cost 8.
        StringVar unique(NewString(5));
        AllocatorCallCount = 0;
        SetStringLength(unique.Address(), 7);
        EXPECT_EQ(AllocatorCallCount, 8);
        AllocatorCallCount = 0;
        ReleaseString(unique.Address());
        SetStringLength(unique.Address(), 3);
        EXPECT_EQ(AllocatorCallCount, 8);
    }
    EXPECT_FALSE(CountingInstalled);
    EXPECT_TRUE(SameManager(ReadMemoryManager(), before));
    const std::vector<MemoryCall> forwarded = {
        {MemoryCall::Allocate, 10}, {MemoryCall::Resize, 30}, {MemoryCall::Free, 0},
        {MemoryCall::Allocate, 14}, {MemoryCall::Resize, 16}, {MemoryCall::Free, 0},
        {MemoryCall::Allocate, 12}, {MemoryCall::Free, 0}};
    EXPECT_EQ(recording.Calls(), forwarded);
}

TEST(CountingMemoryManager, TheToggleInstallsAndRemoves) {
    const MemoryManager before = ReadMemoryManager();
    ASSERT_FALSE(CountingInstalled);
    ToggleCountingMemoryManager();
    EXPECT_TRUE(CountingInstalled);
    EXPECT_TRUE(SameManager(ReadMemoryManager(), CountingMemoryManager));
    ToggleCountingMemoryManager();
    EXPECT_FALSE(CountingInstalled);
    EXPECT_TRUE(SameManager(ReadMemoryManager(), before));
}

TEST(CountingMemoryManager, TheScopeRemovesItWhenAnErrorLeaves) {
    const MemoryManager before = ReadMemoryManager();
    try {
        CountingMemoryManagerScope counting;
        throw Error("candidate error");
    } catch (const Error&) {
    }
    EXPECT_FALSE(CountingInstalled);
    EXPECT_TRUE(SameManager(ReadMemoryManager(), before));
}

// Forwards to the manager it found and records byte 11 of every block it is asked to free or
// resize, at the moment of the call.
class ObservingManager {
public:
    ObservingManager() : saved_(ReadMemoryManager()) {
        forwardTo_ = saved_;
        seen_.clear();
        InstallMemoryManager({&Allocate, &Free, &Resize});
    }
    ~ObservingManager() { InstallMemoryManager(saved_); }
    static std::vector<unsigned char>& Seen() { return seen_; }

private:
    static unsigned char Byte11(void* block) { return static_cast<unsigned char*>(block)[11]; }
    static void* Allocate(std::int32_t size) {
        void* block = forwardTo_.AllocateBlock(size);
        static_cast<unsigned char*>(block)[11] = 0x5C;  // what the block held before the mark
        return block;
    }
    static std::int32_t Free(void* block) {
        seen_.push_back(Byte11(block));
        return forwardTo_.FreeBlock(block);
    }
    static void* Resize(void* block, std::int32_t size) {
        seen_.push_back(Byte11(block));
        void* resized = forwardTo_.ResizeBlock(block, size);
        static_cast<unsigned char*>(resized)[11] = 0x3E;  // what the resized block held
        return resized;
    }
    MemoryManager saved_;
    static inline MemoryManager forwardTo_{};
    static inline std::vector<unsigned char> seen_;
};

TEST(MarkingMemoryManager, MarksEveryBlockAndChecksTheMarkOnResize) {
    ObservingManager observing;
    const MemoryManager before = ReadMemoryManager();
    {
        MarkingMemoryManagerScope marking;
        EXPECT_TRUE(SameManager(ReadMemoryManager(), MarkingMemoryManager));
        EXPECT_TRUE(SameManager(SavedMemoryManager, before));

        // A 10-byte block (a one-character string) is marked at offset 11.
        auto* block = static_cast<unsigned char*>(AllocateMemory(10));
        EXPECT_EQ(block[11], 0x61);
        EXPECT_EQ(SavedMarkerByte, 0x5C);

        // An intact mark: recorded, and the former byte is back before the block is resized.
        void* moved = block;
        ResizeMemory(moved, 11);
        EXPECT_TRUE(MarkerIntact);
        EXPECT_EQ(observing.Seen().back(), 0x5C);
        block = static_cast<unsigned char*>(moved);
        EXPECT_EQ(block[11], 0x61);
        EXPECT_EQ(SavedMarkerByte, 0x3E);

        // A mark that was overwritten.
        block[11] = 0;
        moved = block;
        ResizeMemory(moved, 10);
        EXPECT_FALSE(MarkerIntact);
        EXPECT_EQ(observing.Seen().back(), 0x3E);
        block = static_cast<unsigned char*>(moved);

        // Free puts the saved byte back before it forwards; it leaves MarkerIntact alone.
        FreeMemory(block);
        EXPECT_EQ(observing.Seen().back(), 0x3E);
        EXPECT_FALSE(MarkerIntact);
    }
    EXPECT_TRUE(SameManager(ReadMemoryManager(), before));
}

TEST(MarkingMemoryManager, TheSavedManagerComesBackWhenAnErrorLeaves) {
    const MemoryManager before = ReadMemoryManager();
    try {
        MarkingMemoryManagerScope marking;
        throw Error("candidate error");
    } catch (const Error&) {
    }
    EXPECT_TRUE(SameManager(ReadMemoryManager(), before));
}

}  // namespace
}  // namespace casewright
