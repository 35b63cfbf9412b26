// The two fixed string sets the benchmark workloads convert, built once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "strings/CountedString.h"

namespace casewright {

inline constexpr int Bench1StringCount = 75;
inline constexpr int Bench2StringCount = 1500;
inline constexpr int Bench2MaxLength = 100;
inline constexpr std::string_view Bench2Seed = "ASFghjhkUYTrVdrtyyhHGF";

// Heap strings (null for the empty element 0 of set 1), owned here until ReleaseBenchmarkStrings.
extern std::array<CountedString, Bench1StringCount> Bench1Strings;
extern std::array<CountedString, Bench2StringCount> Bench2Strings;

// Build the sets; a set built before is released first.
void BuildBench1Strings();
// Element 0 is the seed; element i is element i-1 followed by the byte i mod 256, or the seed
// again when that would be longer than Bench2MaxLength.
void BuildBench2Strings();
// Releases both sets (the main window's module does this at shutdown).
void ReleaseBenchmarkStrings();

}  // namespace casewright
