// What a length profile shows as text, from its record (a run's or a file's): the table of time
// per call per member and length with the fastest marked and the tie groups, the crossovers in
// words, and per member a fitted fixed cost and cost per byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "results/BenchmarkJson.h"

namespace casewright {

// Lengths from this on make the fit: below it the candidates take their short-string paths
// (byte loops, a single partial block, the empty and shared cases), whose cost does not grow
// with the length as a block loop's does.
inline constexpr int ProfileFitFromLength = 16;

// time per call = FixedNs + NsPerByte x length, a least-squares fit weighted by 1 / time^2 (each
// length counts by its relative error, as the rounds' spread is about proportional to the time)
// over the member's medians at lengths from ProfileFitFromLength; over every length when fewer
// than two of those were measured. None with fewer than two lengths.
struct ProfileFit {
    double FixedNs = 0;
    double NsPerByte = 0;
    int FromLength = 0;  // the shortest length fitted
    std::size_t Lengths = 0;
};
std::optional<ProfileFit> FitProfileMember(const LengthProfile& profile, std::size_t member);

// The member fastest at each length (place 1), as the lengths are listed; none where no member
// has figures.
std::optional<std::size_t> FastestAt(const LengthProfile& profile, std::size_t length);

// The crossovers in words, the lengths ascending: "UpperCase_RUK_SSE2_2_c is fastest up to 15
// bytes, UpperCase_CW_AVX2_1_a from 16." (middle stretches "from 16 to 63", a middle or first one
// of one length "at 16"; the last always "from"),
// "A is fastest at every length (0 to 4096 bytes)." for one member; then, where the fastest is
// not resolved from every other member (its tie group holds others, or the rounds resolve
// nothing), "Not resolved from the next at 0, 1 and 2 bytes."
std::string ProfileCrossoverText(const LengthProfile& profile);

// The tie groups at a length, fastest first, by the members' keys: "A B | C"; "-" where the
// rounds resolve nothing.
std::string ProfileGroupsText(const LengthProfile& profile, std::size_t length);

// The key of the i-th member in the table: "A" to "Z", then "27", "28", ...
std::string ProfileMemberKey(std::size_t member);

// The whole text: a head line ("4 candidates, 28 lengths, 300 rounds in 60.1 s, seed 7, ended at
// its time budget"), a line per warning and worker fault, the members' keys, the table
//   length  A ns/call [95 % interval]  B ...  groups
//        0  2.412 [2.401-2.430]*       ...    A B | C
// ("*": the fastest at that length), the crossovers, and per member the fit (fixed ns, ns per
// byte, and bytes per ns at 4096 or the longest length measured). Numbers with the given
// decimal separator.
std::string ProfileReportText(const RunResults& run, char decimalSeparator);

}  // namespace casewright
