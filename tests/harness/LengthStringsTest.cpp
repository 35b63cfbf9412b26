// The strings of a length profile: a set per length of strings of exactly that length, letters of
// both cases mixed with other bytes, the same every time, small enough for level-1 cache; and the
// calls of one sample.
#include "harness/LengthStrings.h"

#include <gtest/gtest.h>

#include <cctype>

namespace casewright {
namespace {

TEST(LengthStrings, SetsOfOneLengthMixedAndTheSameEveryTime) {
    const struct {
        int length;
        int strings;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {1024, 16}, {1025, 15}, {4096, 4}, {65536, 1}};
    for (const auto& c : cases) {
        const LengthStrings set(c.length);
        ASSERT_EQ(static_cast<int>(set.Strings().size()), c.strings) << c.length;
        EXPECT_EQ(LengthSetSize(c.length), c.strings);
        EXPECT_LE(static_cast<long>(c.strings) * c.length, 16384 + c.length) << "within level-1 cache";
        const LengthStrings again(c.length);
        for (std::size_t i = 0; i < set.Strings().size(); ++i) {
            const CountedString s = set.Strings()[i];
            if (c.length == 0) {
                EXPECT_EQ(s, nullptr) << "the empty string is null";
                continue;
            }
            ASSERT_EQ(StringLength(s), c.length);
            EXPECT_TRUE(StringsEqual(s, again.Strings()[i])) << "deterministic";
            if (i > 0 && c.length > 1) {
                EXPECT_FALSE(StringsEqual(s, set.Strings()[0])) << "each string its own";
            }
        }
    }
    // Letters of both cases and other bytes, about a third of them.
    const LengthStrings set(300);
    const CountedString s = set.Strings()[0];
    int lower = 0, upper = 0, other = 0;
    for (int i = 0; i < 300; ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte >= 'a' && byte <= 'z') ++lower;
        else if (byte >= 'A' && byte <= 'Z') ++upper;
        else ++other;
    }
    EXPECT_GT(lower, 50);
    EXPECT_GT(upper, 50);
    EXPECT_GT(other, 60);
    EXPECT_EQ(s[2], static_cast<char>(37 * 2 + 11));
}

TEST(LengthStrings, CallsOfASampleFallWithTheLength) {
    std::int64_t before = 0;
    for (int length : {0, 8, 16, 64, 256, 1024, 4096, 65536}) {
        const std::int64_t calls = LengthSampleCalls(length);
        EXPECT_GE(calls, 512) << length;
        EXPECT_EQ(calls % LengthSetSize(length), 0) << length;
        EXPECT_EQ(calls, std::int64_t{LengthSamplePasses(length)} * LengthSetSize(length)) << length;
        if (before > 0) {
            EXPECT_LE(calls, before) << length;
        }
        before = calls;
    }
    EXPECT_EQ(LengthSampleCalls(0), 1 << 18);
}

}  // namespace
}  // namespace casewright
