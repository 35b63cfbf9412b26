// The replaceable memory manager, its allocation wrappers and the default manager's block sizes.
#include "strings/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>

#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::MemoryCall;
using testing::RecordingMemoryManager;

// Checks the allocation wrappers against the default manager, a recorder that can fail a request,
// and a copy of the default whose free refuses. The wrappers go through the manager currently
// installed, and the recorder and the scoped replacement change that only for their own lifetime.
// Guaranteed is the yardstick for the default's blocks: the request rounded up to a multiple of 4,
// at least 12, so 1 gives 12 and 13 gives 16.
std::size_t Guaranteed(std::int32_t size) {
    return std::max<std::size_t>(12, (static_cast<std::size_t>(size) + 3) / 4 * 4);
}

TEST(MemoryManagerTest, DefaultBlocksAreUsableUpToTheRoundedRequest) {
    // DefaultBlockUsableSize is applied to blocks from the installed manager, so the test stops
    // here unless that is the default one.
    ASSERT_EQ(ReadMemoryManager().AllocateBlock, DefaultMemoryManager().AllocateBlock);
    std::vector<void*> blocks;
    for (std::int32_t size = 1; size <= 300; ++size) {
        void* block = AllocateMemory(size);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(DefaultBlockUsableSize(block), Guaranteed(size)) << "request " << size;
        // Under AddressSanitizer this also proves the bytes are really the block's.
        std::memset(block, 0x5A, Guaranteed(size));
        blocks.push_back(block);
    }
    for (std::int32_t size = 1; size <= 300; ++size) {
        void*& block = blocks[static_cast<std::size_t>(size - 1)];
        // Sizes are paired from opposite ends: 1 grows to 300 and 150 to 151, then 151 shrinks to
        // 150 and 300 to 1, so both directions are covered.
        std::int32_t newSize = 301 - size;
        ResizeMemory(block, newSize);
        EXPECT_GE(DefaultBlockUsableSize(block), Guaranteed(newSize)) << "resize " << size << " to " << newSize;
        // The kept part is measured in rounded sizes, not requests: from 1 to 300, all 12 bytes
        // filled earlier must survive.
        std::size_t kept = std::min(Guaranteed(size), Guaranteed(newSize));
        const auto* bytes = static_cast<const unsigned char*>(block);
        EXPECT_EQ(std::count(bytes, bytes + kept, 0x5A), static_cast<long>(kept))
            << "resize " << size << " to " << newSize << " lost content";
        std::memset(block, 0x5A, Guaranteed(newSize));
        FreeMemory(block);
    }
}

TEST(MemoryManagerTest, WrappersCallTheManagerOnlyForRealRequests) {
    RecordingMemoryManager recording;
    EXPECT_EQ(AllocateMemory(0), nullptr);
    EXPECT_EQ(AllocateMemory(-7), nullptr);
    FreeMemory(nullptr);
    // Sizes of zero or less and a null free are settled in the wrapper, so the recorder must have
    // seen nothing.
    EXPECT_TRUE(recording.Calls().empty());

    void* block = nullptr;
    ResizeMemory(block, 20);  // null block: allocate
    ASSERT_NE(block, nullptr);
    ResizeMemory(block, 40);
    ASSERT_NE(block, nullptr);
    ResizeMemory(block, 0);  // size 0: release
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 20},
                                                          {MemoryCall::Resize, 40},
                                                          {MemoryCall::Free, 0}}));
}

TEST(MemoryManagerTest, NullAnswerRaisesOutOfMemoryAndKeepsTheBlock) {
    RecordingMemoryManager recording;
    recording.FailNextRequest();
    EXPECT_THROW(AllocateMemory(16), OutOfMemoryError);

    void* block = AllocateMemory(16);
    std::memcpy(block, "0123456789abcde", 16);
    void* before = block;
    recording.FailNextRequest();
    EXPECT_THROW(ResizeMemory(block, 64), OutOfMemoryError);
    // A failed resize must leave the caller's variable and the old bytes alone, because the caller
    // still owns the block and frees it below.
    EXPECT_EQ(block, before);
    EXPECT_EQ(std::memcmp(block, "0123456789abcde", 16), 0);

    void* none = nullptr;
    recording.FailNextRequest();
    EXPECT_THROW(ResizeMemory(none, 8), OutOfMemoryError);
    EXPECT_EQ(none, nullptr);
    FreeMemory(block);
    try {
        recording.FailNextRequest();
        AllocateMemory(1);
        FAIL() << "no error raised";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}

// A manager whose FreeBlock refuses; the blocks go back to the default manager afterwards.
std::vector<void*> refused;
// MemoryManager holds plain function pointers, which carry no state, so the refused addresses go
// to a namespace-scope list. The answer 1 is what the wrappers turn into InvalidPointerError.
std::int32_t RefuseFree(void* block) {
    refused.push_back(block);
    return 1;
}

TEST(MemoryManagerTest, FailedFreeRaisesInvalidPointer) {
    // Only the free is replaced; blocks still come from the default allocator, which is why the
    // default can release them at the end.
    MemoryManager refusing = DefaultMemoryManager();
    refusing.FreeBlock = &RefuseFree;
    {
        ScopedMemoryManager scoped(refusing);
        EXPECT_EQ(ReadMemoryManager().FreeBlock, &RefuseFree);
        void* block = AllocateMemory(10);
        EXPECT_THROW(FreeMemory(block), InvalidPointerError);
        void* resized = AllocateMemory(10);
        EXPECT_THROW(ResizeMemory(resized, 0), InvalidPointerError);
        // The variable is cleared although the free was refused, so the address now survives only
        // in refused.
        EXPECT_EQ(resized, nullptr);
    }
    EXPECT_EQ(ReadMemoryManager().FreeBlock, DefaultMemoryManager().FreeBlock);
    ASSERT_EQ(refused.size(), 2u);
    // This must run after the scope ends, since inside it FreeMemory would call RefuseFree again
    // and grow the vector being iterated.
    for (void* block : refused) FreeMemory(block);
    refused.clear();
    EXPECT_STREQ(InvalidPointerError().what(), "Invalid pointer operation");
}

TEST(MemoryManagerTest, TheManagerIsChosenOnlyBeforeTheFirstBlock) {
    EXPECT_EQ(ParseMemoryManagerChoice("glibc"), MemoryManagerChoice::Glibc);
    EXPECT_EQ(ParseMemoryManagerChoice("mimalloc"), MemoryManagerChoice::Mimalloc);
    EXPECT_EQ(ParseMemoryManagerChoice("default"), MemoryManagerChoice::Default);
    EXPECT_EQ(ParseMemoryManagerChoice("Glibc"), std::nullopt);
    EXPECT_EQ(ParseMemoryManagerChoice(""), std::nullopt);

    // Handing out this block closes the choice, whatever ran earlier in the process.
    void* block = AllocateMemory(10);
    const MemoryManager before = ReadMemoryManager();
    // The default again changes nothing; another manager is refused, its blocks could not
    // be told from the default's.
    EXPECT_NO_THROW(ChooseMemoryManager(MemoryManagerChoice::Default));
    try {
        ChooseMemoryManager(MemoryManagerChoice::Mimalloc);
        ADD_FAILURE() << "mimalloc chosen after a block was handed out";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The memory manager can only be chosen before the first string is made");
    }
    EXPECT_EQ(ReadMemoryManager().AllocateBlock, before.AllocateBlock);
    EXPECT_EQ(ChosenMemoryManagerName(), "");
    FreeMemory(block);
}

}  // namespace
}  // namespace casewright
