#include "platform/Text.h"

namespace casewright {

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        parts.emplace_back(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) return parts;
        start = found + 1;
    }
}

std::string CutText(std::string_view text, std::size_t limit, std::string_view mark) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    // A continuation byte (10xxxxxx) is inside a character: back to that character's start.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string cut(text.substr(0, end));
    cut += mark;
    return cut;
}

}  // namespace casewright
