// The chart of a length profile: time per call against the string's length, both axes
// logarithmic, one line per member through its medians with its 95 % intervals as a band.
#pragma once

#include <string>

#include "results/BenchmarkJson.h"
#include "results/ChartProfile.h"
#include "ui/Charts.h"

namespace casewright {

// The series are named so that tests and the legend tell them apart: a member's line by its
// name, its band by its name and this.
inline constexpr char ProfileBandSuffix[] = " 95 % interval";

// One chart: the length axis from the shortest length to the longest, labelled at 0 and the
// powers of two (ProfileAxisPosition); the time axis logarithmic, labelled at its powers of two;
// the note names the
// crossovers.
ViewCharts ProfileCharts(const ProfileView& view, const ChartStyle& style, const std::string& note = {});

// The profile of a run or file as an image file (.png or .svg); Error naming the file when it
// cannot be written.
void SaveProfileChart(const RunResults& run, const std::string& path, const ChartStyle& style = {});

}  // namespace casewright
