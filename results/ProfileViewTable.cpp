/*
 * Gives a length profile as a table of cells and as tab-separated text, and finds the newest
 * profile file in a directory. The fastest member, the groups and the crossovers come from the
 * profile report's functions, so the view and the report agree on them. Unlike the report, both
 * forms list the lengths in the profile's own order.
 */
#include "results/ProfileViewTable.h"

#include <filesystem>

#include "results/ChartData.h"
#include "results/ProfileReport.h"

namespace casewright {

namespace {

// A member's record at the profile's i-th length; none without figures there.
const WorkloadResult* RecordAt(const ProfileMember& member, std::size_t length) {
    // The list may be shorter than the profile's lengths; a missing slot is treated like an empty
    // one.
    if (length >= member.ByLength.size() || !member.ByLength[length]) return nullptr;
    return &*member.ByLength[length];
}

// Its interval; a time without one spans just its median.
TimeInterval IntervalOf(const WorkloadResult& record) {
    // With both bounds at the median, callers can print three numbers without a special case:
    // 2.412 alone becomes 2.412, 2.412 and 2.412.
    const WorkloadFigures& f = record.Figures;
    return f.Interval.value_or(TimeInterval{f.BestNs, f.BestNs});
}

}  // namespace

// Each row gets one cell per member, even without figures, so that cell m stays under heading m +
// 1, after the length.
ProfileTable BuildProfileTable(const LengthProfile& profile, char decimalSeparator) {
    ProfileTable table;
    table.Header.push_back("length");
    for (std::size_t m = 0; m < profile.Members.size(); ++m)
        table.Header.push_back(ProfileMemberKey(m) + " " + profile.Members[m].Name);
    table.Header.push_back("fastest");
    table.Header.push_back("groups");
    for (std::size_t i = 0; i < profile.Lengths.size(); ++i) {
        ProfileTableRow& row = table.Rows.emplace_back();
        row.Length = profile.Lengths[i].Length;
        row.Fastest = FastestAt(profile, i);
        for (std::size_t m = 0; m < profile.Members.size(); ++m) {
            const WorkloadResult* record = RecordAt(profile.Members[m], i);
            if (!record) {
                row.Cells.emplace_back("-");
                continue;
            }
            const TimeInterval interval = IntervalOf(*record);
            row.Cells.push_back(ChartNumber(record->Figures.BestNs, 3, decimalSeparator) + " [" +
                                ChartNumber(interval.LowNs, 3, decimalSeparator) + "-" +
                                ChartNumber(interval.HighNs, 3, decimalSeparator) + "]" +
                                (row.Fastest == m ? ProfileFastestMark : ""));
        }
        row.Groups = ProfileGroupsText(profile, i);
    }
    return table;
}

// A profile without members or without lengths gives an empty text, with no heading line.
std::string ProfileViewText(const LengthProfile& profile, char decimalSeparator) {
    if (profile.Members.empty() || profile.Lengths.empty()) return {};
    std::string text = "length";
    for (const ProfileMember& member : profile.Members)
        text += "\t" + member.Name + " ns/call\t" + member.Name + " 95 % low\t" + member.Name + " 95 % high";
    text += "\tfastest\tgroups\n";
    for (std::size_t i = 0; i < profile.Lengths.size(); ++i) {
        text += std::to_string(profile.Lengths[i].Length);
        for (const ProfileMember& member : profile.Members) {
            const WorkloadResult* record = RecordAt(member, i);
            if (!record) {
                // Three tabs stand for the three empty cells of this member; with fewer, the
                // members after it would slip into the wrong columns.
                text += "\t\t\t";
                continue;
            }
            const TimeInterval interval = IntervalOf(*record);
            // The order has to match the heading: median, low, high.
            for (const double ns : {record->Figures.BestNs, interval.LowNs, interval.HighNs}) {
                text += '\t';
                text += ChartNumber(ns, 3, decimalSeparator);
            }
        }
        const std::optional<std::size_t> fastest = FastestAt(profile, i);
        // With no fastest member the name is empty but its tab stays, which keeps the groups in
        // their column.
        text += "\t" + (fastest ? profile.Members[*fastest].Name : std::string()) + "\t" + ProfileGroupsText(profile, i) +
                "\n";
    }
    return text + ProfileCrossoverText(profile) + "\n";
}

// Goes by the file names and not by the files' times, so a copied or touched file does not change
// the choice.
std::optional<std::string> LatestProfileFile(const std::string& directory, const std::string& benchmarkFileName) {
    std::optional<std::string> newest;
    // With an error code, a directory that cannot be opened gives an empty iteration instead of an
    // exception, and so the result is none.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        // The stamp yyyymmdd-hhmmss sorts by time as text.
        if (IsProfileJsonFileName(name, benchmarkFileName) && item.is_regular_file(error) && (!newest || name > *newest))
            newest = name;
    }
    if (!newest) return std::nullopt;
    // Only the bare name was kept for the comparison, so the directory is put back in front.
    return (std::filesystem::path(directory) / *newest).string();
}

}  // namespace casewright
