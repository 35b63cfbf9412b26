#include "candidates/Selection.h"

#include <cstdint>
#include <cstdio>

namespace casewright {

UpperCaseFunction SelectedFunction = &UpperCase;

std::string AlignmentDigit(UpperCaseFunction entry) {
    // Format the whole address and take its last digit, as the report lines always have.
    char text[32];
    std::snprintf(text, sizeof text, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(entry)));
    return std::string(1, text[15]);
}

}  // namespace casewright
