// The two benchmark string sets: the listed elements of set 1 and the growth rule of set 2.
#include "harness/BenchmarkStrings.h"

#include <gtest/gtest.h>

namespace casewright {
namespace {

// Both sets are global arrays, so each test gets them freshly built and gives them back
// afterwards.
class BenchmarkStrings : public ::testing::Test {
protected:
    void SetUp() override {
        BuildBench1Strings();
        BuildBench2Strings();
    }
    void TearDown() override { ReleaseBenchmarkStrings(); }
};

// Spells bytes out for failure messages, since the sets hold unprintable ones. The loop variable
// must be unsigned: as a negative char, 0xA3 would give a negative index, while here it gives
// digits 10 and 3, "A3 ".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
        text += ' ';
    }
    return text;
}

TEST_F(BenchmarkStrings, Set1ElementsAndTotal) {
    // The empty string is a null pointer without a header. The loop below still passes it to
    // StringLength, where it must count as 0, but keeps it away from HeaderOf.
    EXPECT_EQ(Bench1Strings[0], nullptr);
    std::size_t total = 0;
    for (int i = 0; i < Bench1StringCount; ++i) {
        const CountedString s = Bench1Strings[static_cast<std::size_t>(i)];
        if (i > 0) {
            ASSERT_NE(s, nullptr) << "element " << i;
            EXPECT_EQ(HeaderOf(s)->RefCount, 1) << "element " << i << " is a heap string";
        }
        total += static_cast<std::size_t>(StringLength(s));
    }
    EXPECT_EQ(total, 705u);

    struct Element {
        int index;
        std::string text;
    } elements[] = {
        {1, "A"},   {8, "-8u"},   {25, "o9i8uy65tr43ws"},
        {26, std::string(23, 'A')},
        {29, std::string(20, 'a') + std::string(11, 'D')},
        {34, "Hurno"}, {35, "Brimovald"}, {52, "Microsoft"}, {53, "Gudro Nemlath"},
        {54, std::string(21, 'h')}, {55, std::string(20, 'h')}, {74, "h"},
    };
    for (const Element& e : elements) {
        EXPECT_EQ(StringBytes(Bench1Strings[static_cast<std::size_t>(e.index)]), e.text)
            << "element " << e.index;
    }
    const std::string element27 = StringBytes(Bench1Strings[27]);
    // A hex escape runs on as long as hex digits follow. Here $ and { end the two escapes, so each
    // stays a single byte and the length is 31.
    const std::string expected27 = "aQwE26hY7K7kq1W3@\xA3$\x80{{]]liutWER";
    EXPECT_EQ(element27.size(), 31u);
    EXPECT_EQ(element27, expected27) << "actual " << Hex(element27) << "\nexpected " << Hex(expected27);
}

TEST_F(BenchmarkStrings, Set2FollowsTheGrowthRule) {
    const std::string seed = "ASFghjhkUYTrVdrtyyhHGF";
    EXPECT_EQ(StringBytes(Bench2Strings[0]), seed);
    std::size_t total = 0;
    int seeds = 0;
    int withZero = 0;
    for (int i = 0; i < Bench2StringCount; ++i) {
        const std::string s = StringBytes(Bench2Strings[static_cast<std::size_t>(i)]);
        total += s.size();
        // Lengths run from 22 to 100 and then start over: element 78 has 22 + 78 = 100 bytes,
        // element 79 has 22 again.
        EXPECT_EQ(s.size(), 22u + static_cast<std::size_t>(i % 79)) << "element " << i;
        if (i > 0 && i % 79 == 0) {
            EXPECT_EQ(s, seed) << "element " << i;
            ++seeds;
        }
        if (s.find('\0') != std::string::npos) ++withZero;
    }
    EXPECT_EQ(seeds, 18);
    // A zero byte enters at each multiple of 256 and stays until the next restart at a multiple of
    // 79. Elements 256 to 315 make 60, those from 512 make 41, from 768 22, from 1024 3 and from
    // 1280 63, together 189.
    EXPECT_EQ(withZero, 189);
    EXPECT_EQ(total, 91461u);
    // The last element has 99 bytes. The second workload leaves it out, so one pass converts 91461
    // - 99 bytes.
    EXPECT_EQ(total - static_cast<std::size_t>(StringLength(Bench2Strings[1499])), 91362u);

    EXPECT_EQ(StringLength(Bench2Strings[78]), 100);
    // Element 79 is the bare seed, and element 80 adds the byte 80, which is P.
    EXPECT_EQ(StringBytes(Bench2Strings[80]), seed + "P");
    const std::string element256 = StringBytes(Bench2Strings[256]);
    // 256 % 256 is 0, so the string ends in a zero byte of its own that its length must include.
    EXPECT_EQ(element256.back(), '\0') << Hex(element256);

    std::string expected1499 = seed;
    // The last restart is at 18 * 79 = 1422, so 77 bytes follow the seed: 22 + 77 = 99.
    for (int i = 1423; i <= 1499; ++i) expected1499 += static_cast<char>(i % 256);
    const std::string element1499 = StringBytes(Bench2Strings[1499]);
    EXPECT_EQ(element1499.size(), 99u);
    EXPECT_EQ(element1499, expected1499) << "actual " << Hex(element1499);
}

TEST_F(BenchmarkStrings, BuildingAgainReleasesTheFormerSet) {
    // Built twice and released once: under the leak checker nothing stays behind.
    BuildBench1Strings();
    BuildBench2Strings();
    EXPECT_EQ(StringBytes(Bench1Strings[34]), "Hurno");
}

}  // namespace
}  // namespace casewright
