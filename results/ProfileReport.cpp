/*
 * Turns a length profile's record into text: a table of times, tie groups, crossovers in words and
 * a fitted line per member. ResultAt is the one way to a member's figures here and gives null
 * where there are none. ByPlace orders the members of a length through it, and FastestAt, the
 * groups and the crossovers all take that order, so they agree on which member comes first.
 * Members and lengths are passed as indices into the profile, not as byte counts; AscendingLengths
 * gives those indices in the order of output.
 */
#include "results/ProfileReport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "results/ChartData.h"

namespace casewright {

namespace {

std::string Number(double value, int decimals, char separator) { return ChartNumber(value, decimals, separator); }

// Text wider than the column comes back whole, so a line may shift but no digit is lost. `right`
// puts the fill before the text, which aligns it to the right.
std::string Padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string Bytes(int length) { return std::to_string(length) + (length == 1 ? " byte" : " bytes"); }

const char* EndPhrase(const std::string& end) {
    if (end == "resolved") return "ended with every pair resolved";
    if (end == "stopped") return "stopped";
    if (end == "worker_failed") return "ended when its worker processes failed";
    return "ended at its time budget";
}

// "0, 1 and 2"
std::string ListText(const std::vector<int>& lengths) {
    std::string text;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The joint is chosen by the item that follows it: for three lengths, i = 1 adds ", " and
        // i = 2, the last, adds " and ".
        if (i > 0) text += i + 1 == lengths.size() ? " and " : ", ";
        text += std::to_string(lengths[i]);
    }
    return text;
}

// The lengths' indices, ascending by length.
std::vector<std::size_t> AscendingLengths(const LengthProfile& profile) {
    std::vector<std::size_t> order(profile.Lengths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices and leaves the profile as it is, since the members' ByLength is indexed by the
    // profile's own order. A length listed twice keeps its listed order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return profile.Lengths[a].Length < profile.Lengths[b].Length;
    });
    return order;
}

// `member` must be a valid index; a `length` beyond the member's list counts as no figures, as an
// empty slot does. The pointer refers into the profile and holds only as long as that is neither
// changed nor destroyed.
const WorkloadResult* ResultAt(const LengthProfile& profile, std::size_t member, std::size_t length) {
    const ProfileMember& m = profile.Members[member];
    if (length >= m.ByLength.size() || !m.ByLength[length]) return nullptr;
    return &*m.ByLength[length];
}

// The members with figures at a length, by their place there.
std::vector<std::size_t> ByPlace(const LengthProfile& profile, std::size_t length) {
    std::vector<std::size_t> members;
    for (std::size_t m = 0; m < profile.Members.size(); ++m)
        if (ResultAt(profile, m, length)) members.push_back(m);
    // 0 stands for a missing place; the comparison below then goes by the medians. The dereference
    // is fine because the list holds just members for which ResultAt gave a record.
    const auto place = [&](std::size_t m) {
        const WorkloadResult& r = *ResultAt(profile, m, length);
        return r.Standing ? r.Standing->Place : std::size_t{0};
    };
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
        const std::size_t pa = place(a), pb = place(b);
        if (pa != pb && pa != 0 && pb != 0) return pa < pb;
        return ResultAt(profile, a, length)->Figures.BestNs < ResultAt(profile, b, length)->Figures.BestNs;
    });
    return members;
}

// 0 stands for no group: the member has no figures or no standing there, or its standing holds 0.
// Callers take it as nothing resolved.
std::size_t GroupOf(const LengthProfile& profile, std::size_t member, std::size_t length) {
    const WorkloadResult* r = ResultAt(profile, member, length);
    return r && r->Standing ? r->Standing->Group : 0;
}

// Whether the fastest at a length is resolved from every other member there.
bool FastestResolved(const LengthProfile& profile, std::size_t length) {
    const std::vector<std::size_t> members = ByPlace(profile, length);
    // A member alone has nobody to be resolved from, so it counts as resolved.
    if (members.size() < 2) return true;
    const std::size_t group = GroupOf(profile, members[0], length);
    if (group == 0) return false;
    // Looking at the second member is enough because ByPlace lists by place and a tie group is
    // taken to be a run of neighbouring places: if the second is in another group, so are those
    // after it.
    return GroupOf(profile, members[1], length) != group;
}

}  // namespace

// Letters count from 0 and numbers from 1: index 0 is "A", 25 is "Z" and 26 is "27", so the number
// is also the member's position in the list.
std::string ProfileMemberKey(std::size_t member) {
    if (member < 26) return std::string(1, static_cast<char>('A' + member));
    return std::to_string(member + 1);
}

// Solves the weighted normal equations for a straight line from five running sums. The first try
// takes the lengths from ProfileFitFromLength on; if that leaves fewer than two different lengths
// with a time, a second try takes them all. FromLength and Lengths in the result tell which points
// were used.
std::optional<ProfileFit> FitProfileMember(const LengthProfile& profile, std::size_t member) {
    const auto fitFrom = [&](int from) -> std::optional<ProfileFit> {
        double sw = 0, sl = 0, sll = 0, st = 0, slt = 0;
        ProfileFit fit;
        fit.FromLength = -1;
        std::vector<int> distinct;
        for (std::size_t i : AscendingLengths(profile)) {
            const int length = profile.Lengths[i].Length;
            const WorkloadResult* r = ResultAt(profile, member, i);
            // The weight divides by the square of the time, so a time of 0 must stay out; written
            // as a negated comparison, the test drops a NaN too.
            if (length < from || !r || !(r->Figures.BestNs > 0)) continue;
            const double t = r->Figures.BestNs;
            // With this weight a miss of 0.1 ns on 1 ns counts as much as one of 10 ns on 100 ns.
            // Unweighted, the long strings would settle the line almost alone.
            const double w = 1 / (t * t);
            const double l = length;
            sw += w;
            sl += w * l;
            sll += w * l * l;
            st += w * t;
            slt += w * l * t;
            // The lengths come in ascending order, so the first one taken is the shortest; -1
            // marks that none was taken yet.
            if (fit.FromLength < 0) fit.FromLength = length;
            // In ascending order equal lengths are neighbours, so a comparison with the last one
            // finds repeats. Both points enter the sums, but a repeated length alone gives no
            // slope.
            if (distinct.empty() || distinct.back() != length) distinct.push_back(length);
            ++fit.Lengths;
        }
        // The determinant is 0 when all points share one length, and the divisions below need it
        // above 0. Points on a line give back that line: 3 ns at 16 bytes and 5 ns at 32 yield
        // 0.125 ns per byte and 1 ns fixed.
        const double determinant = sw * sll - sl * sl;
        if (distinct.size() < 2 || !(determinant > 0)) return std::nullopt;
        fit.NsPerByte = (sw * slt - sl * st) / determinant;
        fit.FixedNs = (st - fit.NsPerByte * sl) / sw;
        return fit;
    };
    if (std::optional<ProfileFit> fit = fitFrom(ProfileFitFromLength)) return fit;
    return fitFrom(0);
}

std::optional<std::size_t> FastestAt(const LengthProfile& profile, std::size_t length) {
    const std::vector<std::size_t> members = ByPlace(profile, length);
    if (members.empty()) return std::nullopt;
    return members.front();
}

// A single member without a group turns the whole text into "-". When no member has figures at the
// length the text is empty instead.
std::string ProfileGroupsText(const LengthProfile& profile, std::size_t length) {
    const std::vector<std::size_t> members = ByPlace(profile, length);
    std::string text;
    std::size_t group = 0;
    for (std::size_t m : members) {
        const std::size_t g = GroupOf(profile, m, length);
        if (g == 0) return "-";
        // `group` still holds the previous member's group here, so it must be updated after this
        // line: groups 1, 1, 2 give "A B | C".
        if (!text.empty()) text += g != group ? " | " : " ";
        group = g;
        text += ProfileMemberKey(m);
    }
    return text;
}

// Walks the lengths in ascending order, gathers them into stretches and then words these. A length
// at which no member has figures is skipped and does not break a stretch, so a range in the text
// may span it.
std::string ProfileCrossoverText(const LengthProfile& profile) {
    // Stretches of consecutive lengths with the same fastest member.
    struct Stretch {
        std::size_t Member;
        int First, Last;
    };
    std::vector<Stretch> stretches;
    std::vector<int> unresolved;
    for (std::size_t i : AscendingLengths(profile)) {
        const std::optional<std::size_t> fastest = FastestAt(profile, i);
        if (!fastest) continue;
        const int length = profile.Lengths[i].Length;
        if (!FastestResolved(profile, i)) unresolved.push_back(length);
        // Extends the open stretch or starts a new one: A fastest at 0 and 1 and B at 2 leave {A,
        // 0, 1} and {B, 2, 2}. A member that leads again later gets another stretch.
        if (!stretches.empty() && stretches.back().Member == *fastest)
            stretches.back().Last = length;
        else
            stretches.push_back({*fastest, length, length});
    }
    if (stretches.empty()) return "No member has figures.";
    std::string text;
    if (stretches.size() == 1) {
        const Stretch& s = stretches.front();
        text = profile.Members[s.Member].Name + " is fastest at every length (" +
               (s.First == s.Last ? Bytes(s.First) : std::to_string(s.First) + " to " + Bytes(s.Last)) + ").";
    } else {
        // The first stretch is worded by its end and the last by its start alone; those between
        // need both bounds, or just one when they cover a single length.
        for (std::size_t k = 0; k < stretches.size(); ++k) {
            const Stretch& s = stretches[k];
            text += k == 0 ? profile.Members[s.Member].Name + " is fastest " : ", " + profile.Members[s.Member].Name + " ";
            if (k == 0)
                text += s.First == s.Last ? "at " + Bytes(s.Last) : "up to " + Bytes(s.Last);
            else if (k + 1 == stretches.size())
                text += "from " + std::to_string(s.First);
            else
                text += s.First == s.Last ? "at " + std::to_string(s.First)
                                          : "from " + std::to_string(s.First) + " to " + std::to_string(s.Last);
        }
        text += ".";
    }
    if (!unresolved.empty() && profile.Members.size() > 1)
        text += " Not resolved from the next at " + ListText(unresolved) + (unresolved.size() == 1 && unresolved[0] == 1 ? " byte." : " bytes.");
    return text;
}

// Puts the text together from top to bottom. Context values that are not set print as 0.
std::string ProfileReportText(const RunResults& run, char separator) {
    const LengthProfile& profile = run.Profile;
    const ExportContext& c = run.Context;
    const std::size_t n = profile.Members.size();
    const int rounds = static_cast<int>(c.Rounds.value_or(0));
    std::string text = std::to_string(n) + (n == 1 ? " candidate, " : " candidates, ") +
                       std::to_string(profile.Lengths.size()) + (profile.Lengths.size() == 1 ? " length, " : " lengths, ") +
                       std::to_string(rounds) + (rounds == 1 ? " round in " : " rounds in ") +
                       Number(c.RankSeconds.value_or(0), 1, separator) + " s, seed " +
                       std::to_string(c.Seed.value_or(0)) + ", " + EndPhrase(c.RankEnd) + "\n";
    for (const std::string& warning : c.Run.Warnings) text += "warning: " + warning + "\n";
    for (const std::string& fault : c.WorkerFaults) text += "Worker fault: " + fault + ".\n";
    text += "\n";
    for (std::size_t m = 0; m < n; ++m) text += ProfileMemberKey(m) + "  " + profile.Members[m].Name + "\n";

    // The cells: "2.412 [2.401-2.430]" and the mark, every column as wide as its widest cell.
    const std::vector<std::size_t> order = AscendingLengths(profile);
    // All cells are made before the first is printed, since a column's width depends on its widest
    // cell. `row` counts in ascending order of length, while `i` is the index in the profile that
    // the lookups need.
    std::vector<std::vector<std::string>> cells(order.size(), std::vector<std::string>(n));
    std::vector<std::size_t> widths(n, 0);
    for (std::size_t row = 0; row < order.size(); ++row) {
        const std::size_t i = order[row];
        const std::optional<std::size_t> fastest = FastestAt(profile, i);
        for (std::size_t m = 0; m < n; ++m) {
            const WorkloadResult* r = ResultAt(profile, m, i);
            std::string cell = "failed";
            if (r) {
                cell = Number(r->Figures.BestNs, 3, separator);
                // An interval without width would only repeat the median, so it is left out.
                if (r->Figures.Interval && r->Figures.Interval->HighNs > r->Figures.Interval->LowNs)
                    cell += " [" + Number(r->Figures.Interval->LowNs, 3, separator) + "-" +
                            Number(r->Figures.Interval->HighNs, 3, separator) + "]";
            }
            // The blank takes the place of the star, so the digits stay aligned in the
            // right-aligned column. An empty `fastest` equals no index and marks nothing.
            cell += fastest == m ? "*" : " ";
            // The 1 is for the blank that the heading puts after the key, above the column of the
            // stars.
            widths[m] = std::max({widths[m], cell.size(), ProfileMemberKey(m).size() + 1});
            cells[row][m] = std::move(cell);
        }
    }
    text += "\nns per call, the median over blocks of rounds [its 95 % interval]; * the fastest at its length\n";
    std::string head = "length";
    for (std::size_t m = 0; m < n; ++m) head += "  " + Padded(ProfileMemberKey(m) + " ", widths[m], true);
    text += head + "  groups\n";
    for (std::size_t row = 0; row < order.size(); ++row) {
        std::string line = Padded(std::to_string(profile.Lengths[order[row]].Length), 6, true);
        for (std::size_t m = 0; m < n; ++m) line += "  " + Padded(cells[row][m], widths[m], true);
        text += line + "  " + ProfileGroupsText(profile, order[row]) + "\n";
    }
    text += "groups: fastest first, members of a group not resolved apart, | between groups; - where the rounds "
            "resolve nothing\n";
    text += "\n" + ProfileCrossoverText(profile) + "\n";

    // The fit, and the speed at 4096 bytes (or the longest length measured).
    std::optional<std::size_t> at;
    // Starts with the first length; 4096 replaces any other, and a longer one replaces a shorter
    // one only while 4096 has not been found. So 16, 4096, 8192 ends at 4096, and 16, 64, 32 at
    // 64.
    for (std::size_t i = 0; i < profile.Lengths.size(); ++i)
        if (!at || profile.Lengths[i].Length == 4096 ||
            (profile.Lengths[*at].Length != 4096 && profile.Lengths[i].Length > profile.Lengths[*at].Length))
            at = i;
    // 9 is the width of the heading "candidate".
    std::size_t nameWidth = 9;
    for (const ProfileMember& m : profile.Members) nameWidth = std::max(nameWidth, m.Name.size());
    const int longest = at ? profile.Lengths[*at].Length : 0;
    text += "\n" + Padded("candidate", nameWidth, false) + "  fixed ns  ns/byte  bytes/ns at " + std::to_string(longest) +
            "  fitted over\n";
    for (std::size_t m = 0; m < n; ++m) {
        const std::optional<ProfileFit> fit = FitProfileMember(profile, m);
        const WorkloadResult* r = at ? ResultAt(profile, m, *at) : nullptr;
        // The speed is length over median, 4096 bytes in 512 ns being 8.00 bytes per ns. It needs
        // a time above 0 and a length above 0; otherwise, as for a missing fit, a "-" fills the
        // column.
        std::string line = Padded(profile.Members[m].Name, nameWidth, false) + "  " +
                           Padded(fit ? Number(fit->FixedNs, 2, separator) : "-", 8, true) + "  " +
                           Padded(fit ? Number(fit->NsPerByte, 4, separator) : "-", 7, true) + "  " +
                           Padded(r && r->Figures.BestNs > 0 && longest > 0
                                      ? Number(longest / r->Figures.BestNs, 2, separator)
                                      : "-",
                                  11 + std::to_string(longest).size(), true);
        if (fit)
            line += "  " + std::to_string(fit->Lengths) + " lengths from " + std::to_string(fit->FromLength);
        text += line + "\n";
    }
    text += "fixed ns and ns/byte: time per call = fixed + ns/byte x length, least squares over the lengths from " +
            std::to_string(ProfileFitFromLength) + " weighted by their relative error\n";
    return text;
}

}  // namespace casewright
