/*
 * Splitting, cutting and checking of text by bytes, without state between calls. UTF-8 structure
 * matters to CutText, which only looks for continuation bytes, and to Utf8SequenceAt, which
 * validates a whole sequence.
 */
#include "platform/Text.h"

namespace casewright {

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        parts.emplace_back(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        // The part was added before this test, so a trailing separator yields a final empty part:
        // "a," gives "a" and "".
        if (found == std::string_view::npos) return parts;
        start = found + 1;
    }
}

std::string CutText(std::string_view text, std::size_t limit, std::string_view mark) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    // A continuation byte (10xxxxxx) is inside a character: back to that character's start.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // The mark comes on top of the limit, so the result can be longer than `limit`.
    std::string cut(text.substr(0, end));
    cut += mark;
    return cut;
}

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would encode a value under U+0800, which fits two bytes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // This must precede the reads below: a sequence cut off by the end of the text gives 0.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace casewright
