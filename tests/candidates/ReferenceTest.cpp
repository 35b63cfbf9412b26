// The reference conversion: its reuse rule, its release of empty results, every byte value, and
// the bytes it touches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseFunction.h"
#include "platform/FaultGuard.h"
#include "strings/CountedString.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/ModuleChecks.h"
#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::MemoryCall;
using testing::RecordingMemoryManager;

TEST(Reference, ReusesAUniqueResultOfCompatibleLengthWithoutAnyMemoryManagerCall) {
    // For each source length, the result lengths n (1..12) that are reused untouched; every
    // other n costs one SetStringLength to length L OR 3, that is one resize to 9 + (L OR 3).
    const std::vector<int> reused[9] = {
        {}, {2, 3}, {2, 3}, {2, 3}, {4, 5, 6, 7}, {6, 7}, {6, 7}, {6, 7}, {8, 9, 10, 11}};
    for (int length = 1; length <= 8; ++length) {
        const std::string text = std::string("abcdefgh").substr(0, length);
        StringVar source(StringFromText(text.c_str()));
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE("L = " + std::to_string(length) + ", n = " + std::to_string(n));
            StringVar result(NewString(n));
            std::memset(result.Get(), 'x', n);
            CountedString before = result.Get();
            RecordingMemoryManager recording;
            UpperCase(source.Get(), result.Address());
            bool reuse = std::find(reused[length].begin(), reused[length].end(), n) != reused[length].end();
            if (reuse) {
                EXPECT_TRUE(recording.Calls().empty());
                EXPECT_EQ(result.Get(), before);
            } else {
                EXPECT_EQ(recording.Calls(),
                          (std::vector<MemoryCall>{{MemoryCall::Resize, 9 + (length | 3)}}));
            }
            EXPECT_EQ(StringLength(result.Get()), length);
            EXPECT_EQ(StringBytes(result.Get()), std::string("ABCDEFGH").substr(0, length));
            EXPECT_EQ(result.Get()[length], 0);
        }
    }
}

TEST(Reference, ANullResultGetsABlockForWholeGroups) {
    StringVar source(StringFromText("a"));
    StringVar result;
    RecordingMemoryManager recording;
    UpperCase(source.Get(), result.Address());
    // SetStringLength to 3: a new block of 8 + 3 + 1 bytes.
    EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Allocate, 12}}));
    EXPECT_EQ(StringBytes(result.Get()), "A");
    EXPECT_EQ(result.Get()[1], 0);
}

TEST(Reference, SharedAndConstantResultsGetANewBuffer) {
    static constexpr auto kConstant = MakeConstantBlock("abc");
    StringVar source(StringFromText("xyz"));
    StringVar holder(StringFromText("def"));
    StringVar shared;
    ShareString(shared.Address(), holder.Get());
    UpperCase(source.Get(), shared.Address());
    EXPECT_EQ(StringBytes(holder.Get()), "def");
    EXPECT_EQ(StringBytes(shared.Get()), "XYZ");
    StringVar constant;
    ShareString(constant.Address(), ConstantValue(kConstant));
    UpperCase(source.Get(), constant.Address());
    EXPECT_EQ(StringBytes(ConstantValue(kConstant)), "abc");
    EXPECT_EQ(StringBytes(constant.Get()), "XYZ");
}

TEST(Reference, NullAndZeroLengthSourcesReleaseTheResultOnce) {
    StringVar zeroLength(NewString(3));
    HeaderOf(zeroLength.Get())->Length = 0;
    for (CountedString source : {CountedString(nullptr), zeroLength.Get()}) {
        StringVar result(StringFromText("old"));
        RecordingMemoryManager recording;
        UpperCase(source, result.Address());
        EXPECT_EQ(result.Get(), nullptr);
        EXPECT_EQ(recording.Calls(), (std::vector<MemoryCall>{{MemoryCall::Free, 0}}));
    }
}

// Every byte value at every position, one result variable per length: the reference meets its
// own previous result of the same length each time.
TEST(Reference, EveryByteValueAtEveryPosition) {
    ASSERT_EQ(CandidateTable()[0].Entry, &UpperCase);
    testing::ByteSweep sweep;
    sweep.Lengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 64};
    sweep.Backgrounds = {"q"};
    sweep.KeepResult = true;
    testing::ExpectEveryByteValueAtEveryPosition({&CandidateTable()[0]}, sweep);
}

struct Call {
    CountedString source;
    CountedString* result;
};

TEST(Reference, WholeGroupsTouchNothingPastTheCharacters) {
    // With L a multiple of 4 the source block ends right after its characters, against a guard
    // page, and the result's bytes behind the terminator keep their fill.
    for (int length : {4, 8, 12, 16, 64, 100}) {
        SCOPED_TRACE("length " + std::to_string(length));
        testing::GuardPageMemoryManager guard;
        auto* block = static_cast<char*>(ReadMemoryManager().AllocateBlock(8 + length));
        ASSERT_NE(block, nullptr);
        auto* header = reinterpret_cast<StringHeader*>(block);
        header->RefCount = 1;
        header->Length = length;
        CountedString source = block + 8;
        const std::string bytes = testing::TestBytes(length, 11);
        std::memcpy(source, bytes.data(), length);
        ASSERT_EQ(guard.Find(source)->Usable, static_cast<std::size_t>(8 + length));

        // A unique result of the same length is reused, so every byte the reference writes is
        // its own: the positions behind the terminator keep a marker.
        StringVar result(NewString(length));
        const auto* resultBlock = guard.Find(result.Get());
        for (std::size_t p = length + 1; p + 8 < resultBlock->Usable; ++p) result.Get()[p] = 0x5A;
        Call call{source, result.Address()};
        EXPECT_NO_THROW(GuardedCall([](void* c) {
            auto* call = static_cast<Call*>(c);
            UpperCase(call->source, call->result);
        }, &call));
        ASSERT_EQ(guard.Find(result.Get()), resultBlock);
        ASSERT_EQ(StringLength(result.Get()), length);
        EXPECT_EQ(result.Get()[length], 0);
        for (std::size_t p = length + 1; p + 8 < resultBlock->Usable; ++p)
            EXPECT_EQ(result.Get()[p], 0x5A) << "position " << p;
        result = StringVar();
        ReadMemoryManager().FreeBlock(block);
    }
}

TEST(Reference, ReusingATwoCharacterBlockOfElevenBytesWritesPositionThree) {
    testing::GuardPageMemoryManager guard;
    StringVar a(StringFromText("a"));
    StringVar b(StringFromText("b"));
    a.Get()[2] = 'x';  // the bytes behind the terminator, inside the source's last group
    a.Get()[3] = 'q';
    StringVar result;
    UpperCase(a.Get(), result.Address());  // length 1 in a block sized for 3
    result.Get()[3] = '\x5A';
    AppendString(result.Address(), b.Get());  // resize to exactly 11 bytes: "Ab"
    ASSERT_EQ(StringBytes(result.Get()), "Ab");
    const unsigned char before = static_cast<unsigned char>(result.Get()[3]);
    CountedString reusedBlock = result.Get();
    RecordingMemoryManager recording;
    UpperCase(a.Get(), result.Address());
    EXPECT_TRUE(recording.Calls().empty());
    EXPECT_EQ(result.Get(), reusedBlock);
    EXPECT_EQ(StringBytes(result.Get()), "A");
    // Positions 2 and 3 get the converted bytes that follow the source's terminator.
    EXPECT_EQ(result.Get()[2], 'X');
    EXPECT_EQ(result.Get()[3], 'Q') << "was " << int(before);
}

}  // namespace
}  // namespace casewright
