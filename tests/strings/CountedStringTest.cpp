// The counted string primitives: block sizes, reference counts, copy-on-write, failures.
#include "strings/CountedString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "candidates/UpperCaseFunction.h"
#include "platform/FaultGuard.h"
#include "strings/MemoryManager.h"
#include "support/FaultRoutines.h"
#include "support/GuardPageMemoryManager.h"
#include "support/RecordingMemoryManager.h"

namespace casewright {
namespace {

using testing::GuardPageMemoryManager;
using testing::MemoryCall;
using testing::RecordingMemoryManager;

// Writes the bytes as two-digit hex parted by spaces, so that a failed comparison also shows zero
// bytes and others that don't print.
std::string Hex(const std::string& bytes) {
    std::string out;
    // Two digits, a space and the terminator fill the four bytes exactly.
    char buffer[4];
    // The unsigned type matters: a signed char of 0xFF would be widened to a negative int and
    // print as FFFFFFFF.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        out += buffer;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::string Describe(const std::vector<MemoryCall>& calls) {
    // The names are indexed by MemoryCall's Kind, so their order must follow that of its
    // enumerators.
    static const char* const names[] = {"Allocate", "Free", "Resize"};
    std::string out;
    for (const MemoryCall& call : calls)
        out += std::string(names[call.Kind]) + "(" + std::to_string(call.Size) + ") ";
    return out.empty() ? "no calls" : out;
}

// Both sides are compared as std::string, so length and embedded zeros count. A literal with a
// zero in it would be cut there; such callers pass a std::string with its length. The arguments
// are evaluated more than once and must have no side effects.
#define EXPECT_BYTES(expected, actual)                                                  \
    EXPECT_EQ(std::string(expected), StringBytes(actual))                               \
        << "expected " << Hex(std::string(expected)) << ", actual " << Hex(StringBytes(actual))

// Compares the whole list of recorded calls in order; with no calls given, it expects that none
// was made. The list grows until Clear, so a test clears it or makes a new recorder just before
// the step it examines.
#define EXPECT_CALLS(manager, ...)                                                     \
    EXPECT_EQ((std::vector<MemoryCall>{__VA_ARGS__}), (manager).Calls())                \
        << "calls: " << Describe((manager).Calls())

constexpr MemoryCall Allocate(std::int32_t size) { return {MemoryCall::Allocate, size}; }
constexpr MemoryCall Resize(std::int32_t size) { return {MemoryCall::Resize, size}; }
// A free is recorded with size 0, since the manager is given only the pointer.
constexpr MemoryCall Free() { return {MemoryCall::Free, 0}; }

// Gives the number of holders for a heap string, and -1 for a constant.
std::int32_t RefCount(CountedString s) { return ReadRefCount(s); }

constexpr auto ConstantAbc = MakeConstantBlock("abc");
constexpr auto ConstantEmpty = MakeConstantBlock("");

// Every test runs with each block against a guard page, so an access past a block's usable end
// or to a block already moved or freed crashes the test.
class CountedStringTest : public ::testing::Test {
protected:
    // It is built before a test's body and destroyed after the body's locals. A
    // RecordingMemoryManager made in a test therefore sits on top of it, and the blocks still come
    // from here.
    GuardPageMemoryManager guard_;
};

// A request is 8 bytes of header, the characters and a terminator, rounded up to an even size:
// length 1 needs 10, length 2 needs 11 and asks for 12.
TEST_F(CountedStringTest, NewStringRequestsEvenSizeAndZeroesTheLastTwoBytes) {
    for (std::int32_t length = 1; length <= 9; ++length) {
        RecordingMemoryManager recording;
        // The string is declared after the recorder, so it is freed while the recorder is still in
        // place.
        StringVar s(NewString(length));
        std::int32_t requested = (8 + length + 1 + 1) / 2 * 2;
        EXPECT_CALLS(recording, Allocate(requested)) << "length " << length;
        ASSERT_NE(s.Get(), nullptr);
        EXPECT_EQ(RefCount(s.Get()), 1);
        EXPECT_EQ(s.Length(), length);
        // The block is looked up by its character pointer, which lies 8 bytes past the block's
        // start.
        const auto* block = guard_.Find(s.Get());
        ASSERT_NE(block, nullptr);
        // For an even length the last two bytes are the terminator and the padding. For an odd
        // length they are the last character, not yet written by the caller, and the terminator.
        EXPECT_EQ(block->Start[requested - 2], 0) << "length " << length;
        EXPECT_EQ(block->Start[requested - 1], 0) << "length " << length;
    }
}

// Null is the empty string, so a length of zero or less needs no block.
TEST_F(CountedStringTest, NewStringOfNoCharactersIsNullWithoutACall) {
    RecordingMemoryManager recording;
    EXPECT_EQ(NewString(0), nullptr);
    EXPECT_EQ(NewString(-3), nullptr);
    EXPECT_CALLS(recording);
}

// A new block is rounded up to an even size, but a resize asks for exactly 8 + length + 1: going
// to 2 takes 12 bytes from null and 11 from a unique string. A length of 0 frees the block and
// leaves null.
TEST_F(CountedStringTest, SetStringLengthRequestsTheDocumentedSizes) {
    struct Step {
        std::int32_t Length;
        MemoryCall Expected;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
    };
    const Case cases[] = {
        {"null to 1", {{1, Allocate(10)}}},
        {"null to 2", {{2, Allocate(12)}}},
        {"null to 3", {{3, Allocate(12)}}},
        {"null to 1, unique to 2", {{1, Allocate(10)}, {2, Resize(11)}}},
        {"null to 7, unique to 3, unique to 100", {{7, Allocate(16)}, {3, Resize(12)}, {100, Resize(109)}}},
        {"unique to 0 releases", {{4, Allocate(14)}, {0, Free()}}},
    };
    for (const Case& c : cases) {
        RecordingMemoryManager recording;
        StringVar s;
        for (const Step& step : c.Steps) {
            // The variable lives on through the case's steps; clearing here leaves only the
            // current step's call to compare.
            recording.Clear();
            SetStringLength(s.Address(), step.Length);
            EXPECT_CALLS(recording, step.Expected) << c.Name << ", to " << step.Length;
            EXPECT_EQ(s.Length(), step.Length) << c.Name;
            if (step.Length > 0) {
                EXPECT_EQ(RefCount(s.Get()), 1) << c.Name;
                EXPECT_EQ(s.Get()[step.Length], 0) << c.Name << ": terminator";
            } else {
                EXPECT_EQ(s.Get(), nullptr) << c.Name;
            }
        }
    }
}

// Shrinking to 3 and growing to 5 leaves the last two characters without a defined value, so only
// the first three and the new terminator are checked.
TEST_F(CountedStringTest, SetStringLengthOfAUniqueStringKeepsTheCommonCharacters) {
    StringVar s(StringFromText("abcdefgh"));
    SetStringLength(s.Address(), 3);
    EXPECT_BYTES("abc", s.Get());
    SetStringLength(s.Address(), 5);
    EXPECT_EQ(StringBytes(s.Get()).substr(0, 3), "abc");
    EXPECT_EQ(s.Get()[5], 0);
}

// A variable that shares its string with another holder, or holds a constant, gets a new
// block; the old string keeps its text and loses one holder (a constant none).
TEST_F(CountedStringTest, SetStringLengthOfASharedOrConstantStringAllocates) {
    struct Case {
        const char* Name;
        bool Constant;
        std::int32_t NewLength;
        const char* Kept;
    };
    // Even the same length must allocate when the string is shared or constant: after
    // SetStringLength the caller may write into the string, and the other holder must not see it.
    const Case cases[] = {
        {"shared, longer", false, 5, "abc"},  {"shared, shorter", false, 2, "ab"},
        {"shared, same", false, 3, "abc"},    {"constant, longer", true, 5, "abc"},
        {"constant, shorter", true, 2, "ab"}, {"constant, same", true, 3, "abc"},
    };
    for (const Case& c : cases) {
        StringVar other(c.Constant ? ConstantValue(ConstantAbc) : StringFromText("abc"));
        StringVar s;
        ShareString(s.Address(), other.Get());
        // The count is 2 for the shared string, as other and s both hold it, and -1 for the
        // constant.
        std::int32_t before = RefCount(other.Get());
        // The recorder comes after the setup, so it sees the calls of SetStringLength alone.
        RecordingMemoryManager recording;
        SetStringLength(s.Address(), c.NewLength);
        std::int32_t requested = (8 + c.NewLength + 1 + 1) / 2 * 2;
        EXPECT_CALLS(recording, Allocate(requested)) << c.Name;
        EXPECT_NE(s.Get(), other.Get()) << c.Name;
        EXPECT_EQ(RefCount(s.Get()), 1) << c.Name;
        EXPECT_EQ(s.Length(), c.NewLength) << c.Name;
        EXPECT_EQ(StringBytes(s.Get()).substr(0, std::strlen(c.Kept)), c.Kept) << c.Name;
        EXPECT_EQ(s.Get()[c.NewLength], 0) << c.Name;
        EXPECT_BYTES("abc", other.Get()) << c.Name;
        // The heap string drops from 2 holders to 1; a constant's -1 is no count and is left
        // alone.
        EXPECT_EQ(RefCount(other.Get()), c.Constant ? -1 : before - 1) << c.Name;
    }
}

// ReleaseString clears the caller's variable in each case. It gives the block back only when the
// count falls to zero, and a constant or null reaches no manager at all.
TEST_F(CountedStringTest, ReleaseFreesOnlyWhenTheLastHolderLetsGo) {
    RecordingMemoryManager recording;
    StringVar a(StringFromText("abc"));
    StringVar b;
    ShareString(b.Address(), a.Get());
    EXPECT_EQ(RefCount(a.Get()), 2);
    recording.Clear();
    ReleaseString(a.Address());
    EXPECT_EQ(a.Get(), nullptr);
    // The other holder remains, so the first release only lowers the count.
    EXPECT_CALLS(recording);
    EXPECT_EQ(RefCount(b.Get()), 1);
    ReleaseString(b.Address());
    EXPECT_CALLS(recording, Free());

    CountedString constant = ConstantValue(ConstantAbc);
    ReleaseString(&constant);
    EXPECT_EQ(constant, nullptr);
    EXPECT_EQ(ConstantAbc.RefCount, -1);
    CountedString none = nullptr;
    ReleaseString(&none);
    // The list was not cleared, so the one Free is still that of the heap string: neither the
    // constant nor null added a call.
    EXPECT_CALLS(recording, Free());
}

// The two ways to set a variable differ only for constants: ShareString stores the constant's own
// address, AssignString makes a heap copy with a count of its own.
TEST_F(CountedStringTest, ShareKeepsAConstantAssignCopiesIt) {
    RecordingMemoryManager recording;
    StringVar shared;
    ShareString(shared.Address(), ConstantValue(ConstantAbc));
    EXPECT_EQ(shared.Get(), ConstantValue(ConstantAbc));
    EXPECT_EQ(RefCount(shared.Get()), -1);
    EXPECT_CALLS(recording);

    StringVar assigned;
    AssignString(assigned.Address(), ConstantValue(ConstantAbc));
    EXPECT_NE(assigned.Get(), ConstantValue(ConstantAbc));
    EXPECT_EQ(RefCount(assigned.Get()), 1);
    EXPECT_BYTES("abc", assigned.Get());
    // 8 + 3 + 1 bytes, already even.
    EXPECT_CALLS(recording, Allocate(12));
    EXPECT_EQ(ConstantAbc.RefCount, -1);
}

// For a heap string both functions act alike, so one body checks them through a function pointer.
// They add a holder to the source and take one from the string the variable held before.
TEST_F(CountedStringTest, AssignAndShareOfAHeapStringCountAHolder) {
    for (auto assign : {&AssignString, &ShareString}) {
        StringVar source(StringFromText("xyz"));
        StringVar old(StringFromText("old"));
        StringVar dest;
        // With dest as a second holder, old's string outlives its replacement in dest, and the
        // first assign makes no call to the manager.
        ShareString(dest.Address(), old.Get());
        RecordingMemoryManager recording;
        assign(dest.Address(), source.Get());
        EXPECT_EQ(dest.Get(), source.Get());
        EXPECT_EQ(RefCount(source.Get()), 2);
        EXPECT_EQ(RefCount(old.Get()), 1);
        EXPECT_CALLS(recording);
        // The last holder of the old value lets go through assignment: it is freed.
        assign(old.Address(), nullptr);
        EXPECT_EQ(old.Get(), nullptr);
        EXPECT_CALLS(recording, Free());
    }
}

// The string has one holder, so giving up the old value before holding the new one would free the
// very string being assigned.
TEST_F(CountedStringTest, SelfAssignmentKeepsTheString) {
    for (auto assign : {&AssignString, &ShareString}) {
        StringVar s(StringFromText("self"));
        RecordingMemoryManager recording;
        assign(s.Address(), s.Get());
        EXPECT_EQ(RefCount(s.Get()), 1);
        EXPECT_BYTES("self", s.Get());
        EXPECT_CALLS(recording);
    }
}

// MakeUnique readies a variable for writing in place. A count of 1 keeps the block, null stays
// null, and a shared or constant string is copied into a new block that s alone holds.
TEST_F(CountedStringTest, MakeUniqueCopiesOnlyWhatOthersHold) {
    {
        RecordingMemoryManager recording;
        StringVar s(StringFromText("abc"));
        CountedString before = s.Get();
        recording.Clear();
        MakeUnique(s.Address());
        // The same address shows that nothing was copied.
        EXPECT_EQ(s.Get(), before) << "unique";
        EXPECT_CALLS(recording);
    }
    {
        StringVar s;
        ShareString(s.Address(), ConstantValue(ConstantAbc));
        RecordingMemoryManager recording;
        MakeUnique(s.Address());
        EXPECT_CALLS(recording, Allocate(12));
        EXPECT_NE(s.Get(), ConstantValue(ConstantAbc));
        EXPECT_EQ(RefCount(s.Get()), 1);
        EXPECT_BYTES("abc", s.Get());
    }
    {
        StringVar other(StringFromText("abcd"));
        StringVar s;
        ShareString(s.Address(), other.Get());
        RecordingMemoryManager recording;
        MakeUnique(s.Address());
        // 8 + 4 + 1 is 13, rounded up to 14.
        EXPECT_CALLS(recording, Allocate(14));
        EXPECT_NE(s.Get(), other.Get());
        EXPECT_EQ(RefCount(other.Get()), 1);
        EXPECT_EQ(RefCount(s.Get()), 1);
        EXPECT_BYTES("abcd", s.Get());
    }
    {
        RecordingMemoryManager recording;
        StringVar s;
        MakeUnique(s.Address());
        EXPECT_EQ(s.Get(), nullptr);
        EXPECT_CALLS(recording);
    }
}

// Callers may read through CharPointer without a null test. For null it points to at least four
// zero bytes, so code that reads a string four bytes at a time finds the end there as well.
TEST_F(CountedStringTest, NullReadsAsAnEmptyString) {
    const char* zero = CharPointer(nullptr);
    ASSERT_NE(zero, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zero[i], 0) << "byte " << i << " of the zero group";
    EXPECT_EQ(StringLength(nullptr), 0);
    StringVar s(StringFromText("ab"));
    EXPECT_EQ(CharPointer(s.Get()), s.Get());
    EXPECT_EQ(StringLength(s.Get()), 2);
}

TEST_F(CountedStringTest, StringsFromBytesAndText) {
    // The zero byte is a character here: the result has length 1 and is not the null of an empty
    // string.
    StringVar zero(StringFromByte(0));
    ASSERT_NE(zero.Get(), nullptr);
    EXPECT_EQ(zero.Length(), 1);
    EXPECT_BYTES(std::string(1, '\0'), zero.Get());
    StringVar high(StringFromByte(0xFF));
    EXPECT_BYTES("\xFF", high.Get());

    EXPECT_EQ(StringFromText(""), nullptr);
    // StringFromText measures up to the first zero, so this text is empty and "ab\0cd" below
    // becomes "ab".
    EXPECT_EQ(StringFromText("\0abc"), nullptr);
    StringVar cut(StringFromText("ab\0cd"));
    EXPECT_BYTES("ab", cut.Get());

    EXPECT_EQ(StringFromBytes("abc", 0), nullptr);
    // StringFromBytes takes its length from the caller and keeps zeros, also the one at the end;
    // the terminator follows as the fifth byte.
    StringVar withZeros(StringFromBytes("a\0b\0", 4));
    EXPECT_BYTES(std::string("a\0b\0", 4), withZeros.Get());
    EXPECT_EQ(withZeros.Get()[4], 0);
}

TEST_F(CountedStringTest, EqualityComparesLengthsAndBytes) {
    // A non-null string whose Length field was set to 0 is an empty string.
    StringVar emptied(StringFromText("gone"));
    // The field is written directly because SetStringLength to 0 would free the block and leave
    // null instead.
    WriteLengthField(emptied.Get(), 0);
    StringVar abc(StringFromText("abc"));
    StringVar abc2(StringFromText("abc"));
    StringVar abd(StringFromText("abd"));
    StringVar ab(StringFromText("ab"));
    // These two differ only after a zero byte, so a comparison that stopped at the first zero
    // would call them equal.
    StringVar zeroA(StringFromBytes("\0a", 2));
    StringVar zeroB(StringFromBytes("\0b", 2));
    struct Case {
        CountedString A, B;
        bool Equal;
        const char* Name;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, "null, null"},
        {nullptr, emptied.Get(), true, "null, Length 0"},
        {emptied.Get(), nullptr, true, "Length 0, null"},
        {abc.Get(), abc2.Get(), true, "abc, abc"},
        {abc.Get(), ConstantValue(ConstantAbc), true, "abc, constant abc"},
        {abc.Get(), abd.Get(), false, "abc, abd"},
        {abc.Get(), ab.Get(), false, "abc, ab"},
        {ab.Get(), abc.Get(), false, "ab, abc"},
        {nullptr, ab.Get(), false, "null, ab"},
        {ConstantValue(ConstantEmpty), nullptr, true, "constant empty, null"},
        {zeroA.Get(), zeroB.Get(), false, "00 61, 00 62"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringsEqual(c.A, c.B), c.Equal) << c.Name;
}

// The destination grows in a single resize to the final size, 8 + 5 + 1 = 14, with no second block
// in between.
TEST_F(CountedStringTest, AppendStringResizesAUniqueDestinationOnce) {
    RecordingMemoryManager recording;
    StringVar dest(StringFromText("abc"));
    StringVar src(StringFromText("de"));
    recording.Clear();
    AppendString(dest.Address(), src.Get());
    EXPECT_BYTES("abcde", dest.Get());
    EXPECT_EQ(dest.Get()[5], 0);
    EXPECT_CALLS(recording, Resize(14));

    recording.Clear();
    // Appending an empty string leaves the block as it is, without a call.
    AppendString(dest.Address(), nullptr);
    EXPECT_BYTES("abcde", dest.Get());
    EXPECT_CALLS(recording);

    StringVar empty;
    AppendString(empty.Address(), src.Get());
    EXPECT_EQ(empty.Get(), src.Get()) << "appending to null shares the source";
    EXPECT_EQ(RefCount(src.Get()), 2);
    EXPECT_CALLS(recording);
}

// Source and destination are the same string, so the append that makes room also moves or replaces
// what it has yet to copy from. The three kinds take different ways: a unique string is resized, a
// shared or constant one gets a new block.
TEST_F(CountedStringTest, AppendStringOfAStringToItselfDoublesIt) {
    struct Case {
        const char* Name;
        enum { Unique, Shared, Constant } Kind;
    };
    const Case cases[] = {{"unique", Case::Unique}, {"shared", Case::Shared}, {"constant", Case::Constant}};
    for (const Case& c : cases) {
        StringVar other;
        StringVar s;
        if (c.Kind == Case::Constant) {
            ShareString(s.Address(), ConstantValue(ConstantAbc));
        } else {
            s = StringVar(StringFromText("abc"));
            if (c.Kind == Case::Shared) ShareString(other.Address(), s.Get());
        }
        // The guard-page manager moves every resized block and unmaps the old placement, so a
        // copy from the stale address faults.
        AppendString(s.Address(), s.Get());
        EXPECT_BYTES("abcabc", s.Get()) << c.Name;
        EXPECT_EQ(s.Get()[6], 0) << c.Name;
        EXPECT_EQ(RefCount(s.Get()), 1) << c.Name;
        if (c.Kind == Case::Shared) {
            // The append must leave the other holder with the old text and as its only holder.
            EXPECT_BYTES("abc", other.Get()) << c.Name;
            EXPECT_EQ(RefCount(other.Get()), 1) << c.Name;
        }
        // After the first append s is unique in all three cases, so this one takes the resizing
        // way, with 6 characters growing to 12.
        AppendString(s.Address(), s.Get());
        EXPECT_BYTES("abcabcabcabc", s.Get()) << c.Name;
    }
}

// Test managers place strings at every alignment; the primitives must work on all of them.
TEST_F(CountedStringTest, PrimitivesWorkAtEveryAlignment) {
    for (int alignment = 0; alignment < 16; ++alignment) {
        guard_.SetCharacterAlignment(alignment);
        StringVar s(StringFromText("ab"));
        // Checks first that the manager did place the characters as asked; otherwise the rest
        // would prove nothing about this alignment.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.Get()) % 16, static_cast<std::uintptr_t>(alignment));
        StringVar other;
        ShareString(other.Address(), s.Get());
        EXPECT_EQ(RefCount(s.Get()), 2) << "alignment " << alignment;
        // As other still holds "ab", the append gives s a new block. The text then goes from
        // "abab" to "aba", while other stays "ab".
        AppendString(s.Address(), s.Get());
        EXPECT_BYTES("abab", s.Get()) << "alignment " << alignment;
        SetStringLength(s.Address(), 3);
        EXPECT_BYTES("aba", s.Get()) << "alignment " << alignment;
        EXPECT_TRUE(StringsEqual(other.Get(), ConstantValue(MakeConstantBlock("ab"))));
        ReleaseString(other.Address());
    }
    guard_.SetCharacterAlignment(-1);
}

// Every primitive that allocates leaves its variable as it was when the manager answers null.
TEST_F(CountedStringTest, AllocationFailureRaisesAndLeavesTheVariable) {
    struct Case {
        const char* Name;
        const char* Initial;  // null: the variable starts null
        bool Shared;
        std::function<void(CountedString*)> Operation;
    };
    const Case cases[] = {
        {"SetStringLength of null", nullptr, false, [](CountedString* s) { SetStringLength(s, 5); }},
        {"SetStringLength of unique", "abc", false, [](CountedString* s) { SetStringLength(s, 50); }},
        {"SetStringLength of shared", "abc", true, [](CountedString* s) { SetStringLength(s, 2); }},
        {"AssignString of a constant", "abc", false,
         [](CountedString* s) { AssignString(s, ConstantValue(ConstantAbc)); }},
        {"MakeUnique of shared", "abc", true, [](CountedString* s) { MakeUnique(s); }},
        {"AppendString to unique", "abc", false,
         [](CountedString* s) { AppendString(s, ConstantValue(ConstantAbc)); }},
        {"AppendString to itself", "abc", true, [](CountedString* s) { AppendString(s, *s); }},
    };
    for (const Case& c : cases) {
        StringVar s(c.Initial ? StringFromText(c.Initial) : nullptr);
        StringVar other;
        if (c.Shared) ShareString(other.Address(), s.Get());
        // Kept as a plain pointer, without adding a holder, so it doesn't disturb the count it is
        // compared with.
        CountedString before = s.Get();
        std::int32_t refCount = before ? RefCount(before) : 0;
        RecordingMemoryManager recording;
        // Armed after the strings are made, so the failure falls on the operation and not on the
        // setup.
        recording.FailNextRequest();
        EXPECT_THROW(c.Operation(s.Address()), OutOfMemoryError) << c.Name;
        // One call means that the operation neither tried again nor freed anything before it gave
        // up.
        EXPECT_EQ(recording.Calls().size(), 1u) << c.Name << ": " << Describe(recording.Calls());
        EXPECT_EQ(s.Get(), before) << c.Name;
        if (before) {
            EXPECT_BYTES(c.Initial, s.Get()) << c.Name;
            EXPECT_EQ(RefCount(before), refCount) << c.Name;
        }
        // The failure is for one request only.
        EXPECT_NO_THROW(c.Operation(s.Address())) << c.Name;
    }
}

// Assembly calls SetStringLength; its out-of-memory error unwinds through the caller's frame.
TEST_F(CountedStringTest, OutOfMemoryPassesThroughAnAssemblyCaller) {
    StringVar source(StringFromText("abcdef"));
    StringVar result(StringFromText("x"));
    CountedString before = result.Get();
    RecordingMemoryManager recording;
    recording.FailNextRequest();
    // The result holds one character and needs room for six, so the failing request is the one for
    // the result.
    EXPECT_THROW(UpperCase(source.Get(), result.Address()), OutOfMemoryError);
    EXPECT_EQ(result.Get(), before);
    EXPECT_BYTES("x", result.Get());
    // The same call then works, which shows that the failure left the result usable.
    UpperCase(source.Get(), result.Address());
    EXPECT_BYTES("ABCDEF", result.Get());
}

TEST_F(CountedStringTest, FailedFreeRaisesInvalidPointer) {
    // A manager whose FreeBlock refuses: the block stays with the guard manager, which frees it.
    MemoryManager refusing = ReadMemoryManager();
    // Only the free is replaced in the copy; other requests still reach the guard manager. A
    // non-zero answer means that the free was refused.
    refusing.FreeBlock = [](void*) -> std::int32_t { return 1; };
    StringVar s(StringFromText("abc"));
    {
        ScopedMemoryManager scoped(refusing);
        EXPECT_THROW(ReleaseString(s.Address()), InvalidPointerError);
        // The variable is cleared even though the free failed, so the destructor of s does not try
        // to free the block again.
        EXPECT_EQ(s.Get(), nullptr);
    }
    EXPECT_EQ(guard_.LiveBlocks(), 1);
}

// Reference counts change atomically: threads sharing and letting go of one string concurrently
// leave its count exactly as it was.
TEST(CountedStringThreadsTest, ConcurrentHoldersKeepTheCountExact) {
    // This variable holds the string throughout, so the workers move the count between 1 and 5 and
    // never free the string.
    StringVar s(StringFromText("shared between threads"));
    constexpr int Threads = 4;
    // The four threads make 800,000 pairs of share and release together, enough for updates that
    // aren't atomic to collide and leave the count off.
    constexpr int Rounds = 200000;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&s] {
            // Each thread has a variable of its own; the threads share only the string and its
            // count.
            CountedString mine = nullptr;
            for (int i = 0; i < Rounds; ++i) {
                ShareString(&mine, s.Get());
                ReleaseString(&mine);
            }
        });
    }
    // The count is read only after all threads have ended, so it can't still be changing.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(RefCount(s.Get()), 1);
    EXPECT_BYTES("shared between threads", s.Get());
}

// A constant block has the string layout, its terminator group zero-filled, and read-only storage.
constexpr auto Constant0 = MakeConstantBlock("");
// The lengths lie around the steps of four: "abc" just fills a group with its terminator, "abcd"
// needs a second one.
constexpr auto Constant1 = MakeConstantBlock("a");
constexpr auto Constant3 = MakeConstantBlock("abc");
constexpr auto Constant4 = MakeConstantBlock("abcd");
constexpr auto Constant5 = MakeConstantBlock("abcde");
constexpr auto Constant8 = MakeConstantBlock("abcdefgh");

// A template, since the block's type depends on its size. It checks the fields, then the same
// block through a CountedString, and last that a write into it faults.
template <std::size_t N>
void CheckConstant(const ConstantBlock<N>& block, const char* text) {
    std::size_t length = std::strlen(text);
    SCOPED_TRACE(std::string("constant \"") + text + "\"");
    EXPECT_EQ(block.RefCount, -1);
    EXPECT_EQ(block.Length, static_cast<std::int32_t>(length));
    // The characters take the smallest multiple of four that holds them and a terminator: length 3
    // gives 4, length 4 gives 8, length 8 gives 12. The two bounds below allow one to four zero
    // bytes at the end.
    EXPECT_EQ(block.Chars % 4, 0u);
    EXPECT_GE(block.Chars, length + 1);
    EXPECT_LT(block.Chars, length + 5);
    CountedString s = ConstantValue(block);
    EXPECT_EQ(HeaderOf(s)->RefCount, -1);
    EXPECT_EQ(StringLength(s), static_cast<std::int32_t>(length));
    EXPECT_EQ(std::memcmp(s, text, length), 0);
    for (std::size_t i = length; i < block.Chars; ++i) EXPECT_EQ(s[i], 0) << "fill byte " << i;
    bool faulted = false;
    try {
        // Guarded turns the processor's fault into a C++ exception; without it the write would end
        // the whole test program.
        Guarded([&] { WriteByteAt(s, 'x'); });
    } catch (const ProcessorFault&) {
        faulted = true;
    }
    EXPECT_TRUE(faulted) << "a write into the constant did not fault";
    // The first byte is unchanged; for the empty constant both sides are the terminator.
    EXPECT_EQ(s[0], text[0]);
}

TEST_F(CountedStringTest, ConstantBlocksAreLaidOutLikeStringsInReadOnlyMemory) {
    CheckConstant(Constant0, "");
    CheckConstant(Constant1, "a");
    CheckConstant(Constant3, "abc");
    CheckConstant(Constant4, "abcd");
    CheckConstant(Constant5, "abcde");
    CheckConstant(Constant8, "abcdefgh");
}

}  // namespace
}  // namespace casewright
