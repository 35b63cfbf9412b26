// The test memory managers: guard-page placement and fill, call recording, and both nested.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FaultGuard.h"
#include "strings/CountedString.h"
#include "strings/MemoryManager.h"
#include "support/FaultRoutines.h"
#include "support/GuardPageMemoryManager.h"
#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::GuardPageMemoryManager;
using testing::MemoryCall;
using testing::RecordingMemoryManager;

// Exercises two test managers: one that puts each block's end against an inaccessible page, and
// one that records requests and can fail one on demand. Constructing either installs it on top of
// the current manager and destroying it restores that one, so declaration order decides who
// forwards to whom. The tests work through the ordinary wrappers and string routines, then look at
// the result from outside: by probing addresses for faults, by looking blocks up by character
// address, 8 bytes past the block start, and by comparing recorded calls.
constexpr std::uint8_t Fill = GuardPageMemoryManager::Fill;

// Guarded turns a processor fault during the read into a ProcessorFault exception, so an unmapped
// address gives true instead of ending the test program.
bool ReadFaults(const void* address) {
    try {
        Guarded([address] { ReadByteAt(address); });
    } catch (const ProcessorFault&) {
        return true;
    }
    return false;
}

// When the address is writable the probe really stores 0x11 there, so contents have to be checked
// before calling this.
bool WriteFaults(void* address) {
    try {
        Guarded([address] { WriteByteAt(address, 0x11); });
    } catch (const ProcessorFault&) {
        return true;
    }
    return false;
}


bool AllFill(const std::uint8_t* from, std::size_t count) {
    return std::all_of(from, from + count, [](std::uint8_t b) { return b == Fill; });
}

TEST(GuardPageMemoryManagerTest, BlocksEndAgainstAGuardPageAndStartFilled) {
    GuardPageMemoryManager guard;
    // With -1 a block has exactly the rounded size; 0 to 15 fix the character address modulo 16
    // instead.
    for (int alignment = -1; alignment < 16; ++alignment) {
        guard.SetCharacterAlignment(alignment);
        // Each request with its usable size: rounded up to a multiple of 4, at least 12.
        struct Case {
            std::int32_t Size;
            std::size_t Usable;
        };
        for (const auto [size, usable] :
             {Case{1, 12}, Case{9, 12}, Case{10, 12}, Case{11, 12}, Case{12, 12}, Case{13, 16},
              Case{15, 16}, Case{16, 16}, Case{17, 20}, Case{100, 100}, Case{4095, 4096},
              Case{4096, 4096}, Case{4097, 4100}, Case{10000, 10000}}) {
            SCOPED_TRACE("alignment " + std::to_string(alignment) + ", request " + std::to_string(size));
            auto* start = static_cast<std::uint8_t*>(AllocateMemory(size));
            const auto* block = guard.Find(start + 8);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->Start, start);
            EXPECT_EQ(block->Requested, static_cast<std::size_t>(size));
            if (alignment < 0) {
                EXPECT_EQ(block->Usable, usable);
            } else {
                EXPECT_GE(block->Usable, usable);
                // The end is fixed at a page boundary, so the start can only reach the alignment
                // by growing the block, by at most 15 bytes. Request 10 with alignment 13 needs a
                // usable size of 27: the characters then begin 19 bytes before the boundary, and
                // -19 modulo 16 is 13.
                EXPECT_LT(block->Usable, usable + 16);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start + 8) % 16,
                          static_cast<std::uintptr_t>(alignment));
            }
            EXPECT_TRUE(AllFill(start, block->Usable));
            EXPECT_FALSE(ReadFaults(start));
            EXPECT_FALSE(ReadFaults(start + block->Usable - 1));
            EXPECT_FALSE(WriteFaults(start + block->Usable - 1));
            EXPECT_TRUE(ReadFaults(start + block->Usable)) << "read one byte past the usable end";
            EXPECT_TRUE(WriteFaults(start + block->Usable)) << "write one byte past the usable end";
            FreeMemory(start);
            EXPECT_EQ(guard.Find(start + 8), nullptr);
            EXPECT_TRUE(ReadFaults(start)) << "a freed block is still mapped";
        }
    }
    EXPECT_EQ(guard.LiveBlocks(), 0);
}

TEST(GuardPageMemoryManagerTest, ResizeMovesAndKeepsTheSmallerRequest) {
    GuardPageMemoryManager guard;
    struct Case {
        std::int32_t From, To;
    };
    for (const Case& c : {Case{10, 11}, Case{11, 10}, Case{20, 100}, Case{100, 13}, Case{12, 12}}) {
        SCOPED_TRACE("resize " + std::to_string(c.From) + " to " + std::to_string(c.To));
        void* block = AllocateMemory(c.From);
        auto* old = static_cast<std::uint8_t*>(block);
        std::size_t oldUsable = guard.Find(old + 8)->Usable;
        // The bytes past the request are filled too, so that a resize copying the whole usable
        // size is caught: from 10 to 11, bytes 10 and 11 must come back as Fill, not as 11 and 12.
        for (std::size_t i = 0; i < oldUsable; ++i) old[i] = static_cast<std::uint8_t>(i + 1);
        ResizeMemory(block, c.To);
        auto* moved = static_cast<std::uint8_t*>(block);
        EXPECT_NE(moved, old);
        EXPECT_TRUE(ReadFaults(old)) << "the old placement is still mapped";
        EXPECT_EQ(guard.Find(old + 8), nullptr);
        const auto* info = guard.Find(moved + 8);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Requested, static_cast<std::size_t>(c.To));
        std::size_t kept = static_cast<std::size_t>(std::min(c.From, c.To));
        for (std::size_t i = 0; i < kept; ++i)
            ASSERT_EQ(moved[i], static_cast<std::uint8_t>(i + 1)) << "byte " << i;
        EXPECT_TRUE(AllFill(moved + kept, info->Usable - kept)) << "bytes past the kept part are not Fill";
        EXPECT_EQ(guard.LiveBlocks(), 1);
        FreeMemory(block);
    }
}

TEST(GuardPageMemoryManagerTest, StringsKeepTheirTextThroughMovingResizes) {
    GuardPageMemoryManager guard;
    StringVar s(StringFromText("abc"));
    for (int i = 0; i < 20; ++i) AppendString(s.Address(), ConstantValue(MakeConstantBlock("xy")));
    std::string expected = "abc";
    for (int i = 0; i < 20; ++i) expected += "xy";
    EXPECT_EQ(StringBytes(s.Get()), expected);
    const auto* block = guard.Find(s.Get());
    ASSERT_NE(block, nullptr);
    // The 43 characters are 3 from the start plus 20 times 2; the other 9 bytes are the 8 in front
    // of them and the terminator.
    EXPECT_EQ(block->Requested, 9u + 43u);
    EXPECT_TRUE(ReadFaults(block->Start + block->Usable));
}

TEST(GuardPageMemoryManagerTest, AddressesThatAreNotItsBlocks) {
    // A block made before the manager was installed goes back to the manager it came from.
    StringVar earlier(StringFromText("made before"));
    GuardPageMemoryManager guard;
    EXPECT_EQ(guard.Find(earlier.Get()), nullptr);
    ReleaseString(earlier.Address());
    EXPECT_EQ(guard.LiveBlocks(), 0);

    auto* block = static_cast<std::uint8_t*>(AllocateMemory(40));
    EXPECT_EQ(guard.Find(block), nullptr) << "Find takes the character address";
    // Find wants the character address but freeing wants the block start, so block + 8 is refused
    // and the block stays live.
    EXPECT_THROW(FreeMemory(block + 8), InvalidPointerError);
    EXPECT_EQ(guard.LiveBlocks(), 1);
    FreeMemory(block);
}

TEST(GuardPageMemoryManagerTest, DestructionReleasesTheRestAndRestoresTheManager) {
    MemoryManager before = ReadMemoryManager();
    // Declared outside the scope so that the address can be probed once the manager is gone.
    std::uint8_t* left;
    {
        GuardPageMemoryManager guard;
        EXPECT_NE(ReadMemoryManager().AllocateBlock, before.AllocateBlock);
        left = static_cast<std::uint8_t*>(AllocateMemory(30));
        EXPECT_EQ(guard.LiveBlocks(), 1);
    }
    EXPECT_EQ(ReadMemoryManager().AllocateBlock, before.AllocateBlock);
    EXPECT_EQ(ReadMemoryManager().FreeBlock, before.FreeBlock);
    EXPECT_EQ(ReadMemoryManager().ResizeBlock, before.ResizeBlock);
    EXPECT_TRUE(ReadFaults(left)) << "a block left at destruction is still mapped";
}

TEST(RecordingMemoryManagerTest, RecordsEveryCallAndFailsOneRequest) {
    MemoryManager before = ReadMemoryManager();
    {
        RecordingMemoryManager recording;
        void* block = AllocateMemory(10);
        ResizeMemory(block, 30);
        recording.FailNextRequest();
        EXPECT_THROW(ResizeMemory(block, 50), OutOfMemoryError);
        // The failure applied to one request only and left the block valid, so the same resize now
        // goes through.
        ResizeMemory(block, 50);
        FreeMemory(block);
        recording.FailNextRequest();
        EXPECT_THROW(AllocateMemory(5), OutOfMemoryError);
        // Failed requests are recorded as well, hence 50 twice and the final 5; a free is recorded
        // with size 0.
        EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 10},
                                                              {MemoryCall::Resize, 30},
                                                              {MemoryCall::Resize, 50},
                                                              {MemoryCall::Resize, 50},
                                                              {MemoryCall::Free, 0},
                                                              {MemoryCall::Allocate, 5}}));
        recording.Clear();
        EXPECT_TRUE(recording.Calls().empty());
    }
    EXPECT_EQ(ReadMemoryManager().AllocateBlock, before.AllocateBlock);
}

TEST(NestedMemoryManagersTest, RecordingOnTopOfGuardPages) {
    // The guard manager has to come first: the recorder forwards to the manager that was current
    // when it was constructed.
    GuardPageMemoryManager guard;
    RecordingMemoryManager recording;
    StringVar s;
    // A string of length n requests n + 9 bytes, so lengths 1, 2 and 3 show up below as 10, 11 and
    // 12.
    SetStringLength(s.Address(), 1);
    SetStringLength(s.Address(), 2);
    ASSERT_NE(guard.Find(s.Get()), nullptr) << "the recording manager did not forward to the guard pages";
    EXPECT_EQ(guard.Find(s.Get())->Requested, 11u);
    recording.FailNextRequest();
    EXPECT_THROW(SetStringLength(s.Address(), 3), OutOfMemoryError);
    // The guard manager still holds the 11-byte block, so the failed resize to 12 did not replace
    // it.
    EXPECT_EQ(guard.Find(s.Get())->Requested, 11u);
    ReleaseString(s.Address());
    EXPECT_EQ(guard.LiveBlocks(), 0);
    EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 10},
                                                          {MemoryCall::Resize, 11},
                                                          {MemoryCall::Resize, 12},
                                                          {MemoryCall::Free, 0}}));
}

TEST(NestedMemoryManagersTest, GuardPageManagersNest) {
    // Four managers are stacked, so a request passes from inner to innerGuard, then to outer and
    // outerGuard, as long as none on the way serves it itself.
    GuardPageMemoryManager outerGuard;
    RecordingMemoryManager outer;
    void* outerBlock = AllocateMemory(20);
    GuardPageMemoryManager innerGuard;
    RecordingMemoryManager inner;
    void* innerBlock = AllocateMemory(30);
    EXPECT_NE(innerGuard.Find(static_cast<char*>(innerBlock) + 8), nullptr);
    EXPECT_EQ(outerGuard.Find(static_cast<char*>(innerBlock) + 8), nullptr);
    // The inner guard manager passes a block it does not own on to the manager before it.
    FreeMemory(outerBlock);
    EXPECT_EQ(outerGuard.LiveBlocks(), 0);
    FreeMemory(innerBlock);
    EXPECT_EQ(innerGuard.LiveBlocks(), 0);
    EXPECT_EQ(inner.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 30},
                                                      {MemoryCall::Free, 0},
                                                      {MemoryCall::Free, 0}}));
    // outer sees only its own block: innerGuard serves the 30-byte request and its free itself and
    // passes on just the free of outerBlock.
    EXPECT_EQ(outer.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 20},
                                                      {MemoryCall::Free, 0}}));
}

TEST(NestedMemoryManagersTest, RecordingManagersNest) {
    RecordingMemoryManager outer;
    {
        RecordingMemoryManager inner;
        void* block = AllocateMemory(16);
        // A failure set on the outer recorder hits the request the inner one forwards.
        outer.FailNextRequest();
        EXPECT_THROW(ResizeMemory(block, 64), OutOfMemoryError);
        FreeMemory(block);
        // One list fits both recorders because the inner one records a call and forwards it, and
        // the failed resize is recorded at both levels.
        const std::vector<MemoryCall> expected{
            {MemoryCall::Allocate, 16}, {MemoryCall::Resize, 64}, {MemoryCall::Free, 0}};
        EXPECT_EQ(inner.Calls(), expected);
        EXPECT_EQ(outer.Calls(), expected);
    }
    // The outer list still holds the three calls above; clearing it leaves just the calls made
    // after inner is gone.
    outer.Clear();
    FreeMemory(AllocateMemory(4));
    EXPECT_EQ(outer.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 4}, {MemoryCall::Free, 0}}))
        << "the outer recorder is current again";
}

}  // namespace
}  // namespace casewright
