// A text cut at a whole UTF-8 character with its mark, and a text split at a separator.
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace casewright::testing {
namespace {

// Both tests run a table of inputs through one function and compare the results, so a new case is
// a new row. The limit of CutText counts bytes, while the cut falls at the start of a character.
TEST(Text, CutAtAWholeCharacterWithTheMark) {
    const struct {
        const char* What;
        std::string Text;
        // The most bytes of the text to keep; the mark comes on top. With "ab\xE2\x82\xAC!" at 4,
        // the cut would fall before 0xAC, so it moves back over 0x82 to offset 2 and gives
        // "ab[...]".
        std::size_t Limit;
        std::string Cut;
    } cases[] = {
        {"ASCII under the limit", "hell", 5, "hell"},
        {"ASCII exactly at the limit", "hello", 5, "hello"},
        {"ASCII one over", "hello!", 5, "hello[...]"},
        {"inside a 2-byte character", "abcd\xC3\xA9", 5, "abcd[...]"},
        {"after a 2-byte character", "abc\xC3\xA9z", 5, "abc\xC3\xA9[...]"},
        {"inside a 3-byte character, after its first byte", "ab\xE2\x82\xAC!", 3, "ab[...]"},
        {"inside a 3-byte character, after its second byte", "ab\xE2\x82\xAC!", 4, "ab[...]"},
        {"a 3-byte character exactly at the limit", "ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
        {"inside a 4-byte character", "a\xF0\x9F\x98\x80" "b", 4, "a[...]"},
        {"after a 4-byte character", "a\xF0\x9F\x98\x80" "bc", 5, "a\xF0\x9F\x98\x80[...]"},
        {"invalid bytes that are no continuation count as characters", "ab\xFF\xFE" "cd", 3, "ab\xFF[...]"},
        {"continuation bytes without a start are backed over", "\x80\x80\x80\x80", 2, "[...]"},
        {"nothing kept at limit 0", "a", 0, "[...]"},
        {"an empty text", "", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutText(c.Text, c.Limit, "[...]"), c.Cut) << c.What;
}

// The parts are one more than the separators: the four commas in ",a,,b," give five parts, and an
// empty text gives one empty part, not an empty list.
TEST(Text, SplitKeepsEveryPartEmptyOnesToo) {
    const struct {
        std::string Text;
        char Separator;
        std::vector<std::string> Parts;
    } cases[] = {
        {"", ',', {""}},
        {"a", ',', {"a"}},
        {"a,b", ',', {"a", "b"}},
        {",a,,b,", ',', {"", "a", "", "b", ""}},
        {"x\ty,z\t", '\t', {"x", "y,z", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitText(c.Text, c.Separator), c.Parts) << c.Text;
}

}  // namespace
}  // namespace casewright::testing
