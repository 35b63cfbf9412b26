// The record of a length profile: for each member, its time per call at each length of a list,
// measured by the Rank's rounds on sets of strings of one length. Each member and length holds
// the program's one record of a workload's figures (WorkloadResult: the median over blocks of
// rounds with its interval, the per-round times, the net time, the standing among the members at
// that length); each length the baseline's times and what the rounds resolved there. Written to
// and read from the program's JSON file (results/BenchmarkJson.h) as entries "NAME/len:N".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/RunFigures.h"

namespace casewright {

// The longest string a profile measures.
inline constexpr int ProfileMaxLength = 65536;

// Every length from 0 to 16, then 24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096.
std::vector<int> DefaultProfileLengths();

// One member's figures at each length of its profile, in the profile's order of lengths; a
// length without figures failed with ErrorMessage.
struct ProfileMember {
    std::string Name;
    std::string Digit;  // the alignment digit, "0" to "F"; "" when unknown
    int Row = -1;       // as the Rank files' family index: a 121's row, an extra one's after them
    std::vector<std::optional<WorkloadResult>> ByLength;
    std::string ErrorMessage;
    bool operator==(const ProfileMember&) const = default;
};

// What the rounds gave at one length besides the members' figures.
struct ProfileLength {
    int Length = 0;
    std::optional<WorkloadFigures> Baseline;  // the harness baseline's times on these strings
    double ResolutionPercent = 0;             // 0 with fewer than two members
    std::int64_t Passes = 0;                  // passes over the set in one sample
    bool operator==(const ProfileLength&) const = default;
};

struct LengthProfile {
    std::vector<ProfileLength> Lengths;   // in the order measured (ascending as the command gives them)
    std::vector<ProfileMember> Members;   // in the order given
    bool operator==(const LengthProfile&) const = default;

    // The index of a length in Lengths; none when the profile has not measured it.
    std::optional<std::size_t> IndexOf(int length) const;
};

// "UpperCase_RUK_SSE2_2_c/len:16"
std::string LengthEntryName(const std::string& name, int length);
// The name and the length of such an entry; none for another name (a length beyond
// ProfileMaxLength included).
std::optional<int> LengthOfEntry(const std::string& entryName, std::string& name);

}  // namespace casewright
