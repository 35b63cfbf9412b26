// The Profile view of the chart window without a toolkit: a length profile's table, a row per
// length with each member's time per call and 95 % interval, the fastest marked, and the tie
// groups; and the view's tab-separated text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"

namespace casewright {

// The mark of the fastest member's cell at a length.
inline constexpr char ProfileFastestMark[] = " *";

struct ProfileTableRow {
    int Length = 0;
    // A cell per member, in the profile's order: "2.412 [2.401-2.430]", the fastest's ending in
    // ProfileFastestMark; "-" where the member has no figures at the length.
    std::vector<std::string> Cells;
    std::optional<std::size_t> Fastest;  // the member marked
    std::string Groups;                  // the tie groups by the members' keys, "A B | C"
};

struct ProfileTable {
    // "length", a column per member ("A UpperCase_RUK_SSE2_2_c": its key and name), "fastest",
    // "groups".
    std::vector<std::string> Header;
    std::vector<ProfileTableRow> Rows;  // in the profile's order of lengths
};

ProfileTable BuildProfileTable(const LengthProfile& profile, char decimalSeparator);

// "length\t<name> ns/call\t<name> 95 % low\t<name> 95 % high\t... fastest\tgroups", a line per
// length (a member without figures there: empty cells), then the crossovers sentence. Numbers
// with the given decimal separator.
std::string ProfileViewText(const LengthProfile& profile, char decimalSeparator);

// The newest length profile file of the benchmark result file's tag in the directory (by the
// stamp its name ends in, IsProfileJsonFileName); none when it holds none.
std::optional<std::string> LatestProfileFile(const std::string& directory, const std::string& benchmarkFileName);

}  // namespace casewright
