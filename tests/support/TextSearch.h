// Looking for a part in a text, as the tests of printed output and messages do.
#pragma once

#include <string>

namespace casewright::testing {

// How often `part` stands in `text`, overlapping places counted.
inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Whether `part` stands in `text`.
inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace casewright::testing
