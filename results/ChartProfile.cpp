/*
 * Turns a measured length profile into data a chart can plot: the sorted lengths and, per member,
 * a time with a low and a high bound at each length it has figures for.
 */
#include "results/ChartProfile.h"

#include <algorithm>
#include <cmath>

namespace casewright {

ProfileView BuildProfileView(const LengthProfile& profile) {
    ProfileView view;
    for (const ProfileLength& length : profile.Lengths) view.Lengths.push_back(length.Length);
    std::sort(view.Lengths.begin(), view.Lengths.end());
    for (const ProfileMember& member : profile.Members) {
        ProfileViewMember& shown = view.Members.emplace_back();
        shown.Name = member.Name;
        // ByLength runs parallel to profile.Lengths by index, so both are read in the profile's
        // own order and the points are sorted only afterwards; stopping at the shorter one keeps
        // both accesses in range.
        for (std::size_t i = 0; i < profile.Lengths.size() && i < member.ByLength.size(); ++i) {
            if (!member.ByLength[i]) continue;
            const WorkloadFigures& f = member.ByLength[i]->Figures;
            ProfilePoint& point = shown.Points.emplace_back();
            point.Length = profile.Lengths[i].Length;
            point.MedianNs = f.BestNs;
            point.LowNs = f.Interval ? f.Interval->LowNs : f.BestNs;
            point.HighNs = f.Interval ? f.Interval->HighNs : f.BestNs;
        }
        std::sort(shown.Points.begin(), shown.Points.end(),
                  [](const ProfilePoint& a, const ProfilePoint& b) { return a.Length < b.Length; });
    }
    return view;
}

// Each doubling is one unit: length 8 lies at 3, length 16 at 4.
double ProfileAxisPosition(int length) { return length <= 0 ? -1.0 : std::log2(static_cast<double>(length)); }

}  // namespace casewright
