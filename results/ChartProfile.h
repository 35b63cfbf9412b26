// The toolkit-free data of a length profile's chart: per member its time per call at each length,
// ascending, with the 95 % interval, and where each length lies on the chart's logarithmic axis.
#pragma once

#include <string>
#include <vector>

#include "results/LengthProfile.h"

namespace casewright {

struct ProfilePoint {
    int Length = 0;
    double MedianNs = 0;
    double LowNs = 0;   // the interval; the median where the file holds none
    double HighNs = 0;
};

struct ProfileViewMember {
    std::string Name;
    std::vector<ProfilePoint> Points;  // ascending by length; a failed length left out
};

struct ProfileView {
    std::vector<ProfileViewMember> Members;  // in the profile's order
    std::vector<int> Lengths;                // ascending
};

ProfileView BuildProfileView(const LengthProfile& profile);

// Where a length lies on the logarithmic length axis: log2(length), and length 0 one octave
// left of length 1 (at -1), where a logarithm has no place for it.
double ProfileAxisPosition(int length);

}  // namespace casewright
