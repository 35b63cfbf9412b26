/*
 * Compares two result files entry by entry and prints the outcome as text. CompareRuns flattens
 * each file into named entries, merges entries of one name into a group, pairs the groups by name
 * and then lets one of three functions judge the pairs: block tests for two profiles, the common
 * shift for two ranks, the drift floor for other pairs. These functions fill in fields of entries
 * already built, so they run after the pairing. RunCompare reads the files, calls CompareRuns and
 * picks the table that suits the kind.
 */
#include "results/CompareRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <numeric>
#include <ostream>

#include "harness/HarnessBaseline.h"
#include "results/RankStatistics.h"
#include "results/RunDrift.h"

namespace casewright {

namespace {

// The exact test enumerates rank sums up to this many pooled values.
constexpr std::size_t ExactTestLimit = 60;

// Several entries of one name as one.
struct Group {
    std::string Name;
    std::optional<WorkloadFigures> Best;  // the successful entry with the smallest time
    // Pooled from the successful entries of the name, not just from the one kept in Best.
    std::vector<double> RepetitionNs;
    // Cleared once a successful entry comes without repetitions, because the pool then covers only
    // part of the measurements; CompareRuns makes no U test of the group in that case.
    bool AllHaveRepetitions = true;
    std::string Failure;  // the first error message, when no entry succeeded
};

// One entry of a file: figures, or the failure's message.
struct Entry {
    std::string Name;
    // Points into the RunResults the entry was built from, which has to outlive it; null marks a
    // failed entry.
    const WorkloadFigures* Figures = nullptr;
    std::string ErrorMessage;
};

// The file's entries in the order it lists them: the baseline, the candidates' workloads, the
// other entries.
std::vector<Entry> EntriesOf(const RunResults& file) {
    std::vector<Entry> entries;
    for (Workload w : AllWorkloads) {
        if (const std::optional<WorkloadFigures>& base = file.Baseline[w]) {
            entries.push_back({WorkloadEntryName(BaselineName, w), &*base, {}});
        }
    }
    for (const CandidateResult& candidate : file.Candidates) {
        for (Workload w : AllWorkloads) {
            const std::string name = WorkloadEntryName(candidate.Name, w);
            // A workload with neither a result nor a failure mark gives no entry at all, so if the
            // other file has it, it is reported as present in that file only, not as failed.
            if (const std::optional<WorkloadResult>& result = candidate.Workloads[w]) {
                entries.push_back({name, &result->Figures, {}});
            } else if (candidate.Failed[w]) {
                entries.push_back({name, nullptr, candidate.ErrorMessage});
            }
        }
    }
    for (const OtherEntry& other : file.Others) {
        entries.push_back({other.Name, other.Figures ? &*other.Figures : nullptr, other.ErrorMessage});
    }
    // A profile's: the baseline's at each length, then each member's.
    const LengthProfile& profile = file.Profile;
    for (const ProfileLength& length : profile.Lengths)
        if (length.Baseline) entries.push_back({LengthEntryName(BaselineName, length.Length), &*length.Baseline, {}});
    for (const ProfileMember& member : profile.Members) {
        for (std::size_t i = 0; i < profile.Lengths.size() && i < member.ByLength.size(); ++i) {
            const std::string name = LengthEntryName(member.Name, profile.Lengths[i].Length);
            // A member has one message for all its lengths, so each length without figures becomes
            // a failure carrying that same text.
            if (member.ByLength[i])
                entries.push_back({name, &member.ByLength[i]->Figures, {}});
            else
                entries.push_back({name, nullptr, member.ErrorMessage});
        }
    }
    return entries;
}

// Groups by name, in the order names first appear.
std::vector<Group> GroupEntries(const RunResults& file) {
    std::vector<Group> groups;
    std::map<std::string, std::size_t> index;
    for (const Entry& entry : EntriesOf(file)) {
        // The map holds positions, not pointers, because groups may reallocate while it grows. For
        // a name already known try_emplace changes nothing and returns its position.
        auto [at, added] = index.try_emplace(entry.Name, groups.size());
        if (added) groups.push_back(Group{entry.Name, std::nullopt, {}, true, {}});
        Group& group = groups[at->second];
        if (!entry.Figures) {
            // Kept even if another entry of the name succeeds; CompareRuns reads it only when Best
            // stays empty.
            if (group.Failure.empty()) group.Failure = entry.ErrorMessage;
            continue;
        }
        const WorkloadFigures& figures = *entry.Figures;
        // The comparison is strict, so of entries with equal times the first one stays: 5.2, 4.9,
        // 4.9 keeps the second entry's figures.
        if (!group.Best || figures.BestNs < group.Best->BestNs) group.Best = figures;
        if (figures.RepetitionNs.empty()) group.AllHaveRepetitions = false;
        group.RepetitionNs.insert(group.RepetitionNs.end(), figures.RepetitionNs.begin(),
                                  figures.RepetitionNs.end());
    }
    return groups;
}

std::optional<double> ErrPercentOf(const WorkloadFigures& figures) {
    // Keeps an unknown spread apart from a measured 0 %, which would make nearly every change look
    // larger than the noise.
    if (!figures.SpreadKnown) return std::nullopt;
    return figures.ErrPercent;
}

// The format has to consume exactly one double; a result longer than 63 characters is cut by
// snprintf.
std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Padded(std::string text, std::size_t width, bool right) {
    // A text wider than its column is returned whole, so it pushes the rest of the row to the
    // right instead of losing characters.
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

// Two-sided p from the exact distribution of the first n values' doubled rank sum.
double ExactPValue(std::size_t n, const std::vector<long long>& doubledRanks) {
    // The first n entries of doubledRanks belong to the first sample, and the sum over all of them
    // is total * (total + 1). With at most ExactTestLimit = 60 values maxSum is therefore no more
    // than 3660, which bounds the table below.
    const std::size_t total = doubledRanks.size();
    long long maxSum = 0;
    for (long long r : doubledRanks) maxSum += r;
    // ways[j][s]: the number of ways to choose j of the values seen so far with doubled rank
    // sum s.
    std::vector<std::vector<long double>> ways(n + 1, std::vector<long double>(static_cast<std::size_t>(maxSum) + 1, 0));
    // There is one way to choose nothing, and its sum is 0; the other counts grow from this cell.
    ways[0][0] = 1;
    for (std::size_t k = 0; k < total; ++k) {
        const auto r = static_cast<std::size_t>(doubledRanks[k]);
        // j runs downwards so that ways[j - 1] still holds the counts from before value k;
        // upwards, the same value could be chosen twice. After k + 1 values no more than k + 1 can
        // have been chosen, hence the upper bound.
        for (std::size_t j = std::min(n, k + 1); j >= 1; --j) {
            for (std::size_t s = static_cast<std::size_t>(maxSum); s >= r; --s) {
                ways[j][s] += ways[j - 1][s - r];
                if (s == r) break;
            }
        }
    }
    long long observed = 0;
    for (std::size_t i = 0; i < n; ++i) observed += doubledRanks[i];
    // The mean rank sum under no difference is n * (total + 1) / 2; doubled like the ranks it
    // stays an integer, so the distances below compare exactly.
    const long long expected = static_cast<long long>(n) * static_cast<long long>(total + 1);
    const long long distance = std::llabs(observed - expected);
    long double extreme = 0;
    long double all = 0;
    for (long long s = 0; s <= maxSum; ++s) {
        const long double count = ways[n][static_cast<std::size_t>(s)];
        all += count;
        // Counts the sums at least as far from the mean as the observed one, on both sides. For
        // samples {1, 2} and {3, 4} the doubled ranks are 2, 4, 6, 8, the observed sum is 6 and
        // the mean 10. The six possible pairs sum to 6, 8, 10, 10, 12 and 14; only 6 and 14 are 4
        // or more away, so p = 2 / 6 = 0.333.
        if (std::llabs(s - expected) >= distance) extreme += count;
    }
    return static_cast<double>(std::min<long double>(1, extreme / all));
}


bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The workload an entry's name ends in.
std::optional<Workload> WorkloadOfName(const std::string& name) {
    for (Workload w : AllWorkloads) {
        // The slash is part of the match, so the workload's name must be a whole last part. For a
        // name of another form the result is empty: ApplyDriftFloor then finds no drift for it and
        // ApplyCommonShift passes it over.
        if (EndsWith(name, std::string("/") + ShapeOf(w).Name)) return w;
    }
    return std::nullopt;
}

std::string BaselineEntryName(Workload w) { return WorkloadEntryName(BaselineName, w); }

// A Benchmark file's drift of a workload: as the file gives it, else from its measurements.
std::optional<double> DriftOf(const ExportContext& context, Workload w) {
    if (context.DriftPercent[w]) return context.DriftPercent[w];
    return DriftPercent(context.DriftBaselineNs[w]);
}

// Benchmark files: significant beyond both err%, the larger drift of the two runs and the
// process floor, with the U test over the repetitions below the level.
void ApplyDriftFloor(RunComparison& comparison, const RunResults& older, const RunResults& newer) {
    for (ComparedEntry& e : comparison.Entries) {
        if (const std::optional<Workload> w = WorkloadOfName(e.Name)) {
            const std::optional<double> a = DriftOf(older.Context, *w);
            const std::optional<double> b = DriftOf(newer.Context, *w);
            // One known drift is enough: 1.2 % and unknown give 1.2 %. If both are unknown the
            // field is not set here, and the test below leaves the drift out.
            if (a || b) e.DriftPercent = std::max(a.value_or(0), b.value_or(0));
        }
        const double change = std::fabs(e.Change) * 100;
        // All the conditions must hold, and a change just equal to a limit does not pass it. With
        // err% of 1.5 and 2, a drift of 2.5 %, a floor of 3 % and p = 0.01, a change of +4 % is
        // significant; with a drift of 4.5 % it is not. An entry without a p value is not
        // significant, however large its change.
        e.Significant = e.BeyondErr && (!e.DriftPercent || change > *e.DriftPercent) &&
                        change > comparison.ProcessFloorPercent && e.PValue && *e.PValue < SignificanceLevel;
    }
}

// The two-sided p value of the U test by the value of U (the pairs with the new block above
// the shifted old one) for samples of n and m distinct values: exact as MannWhitneyPValue up to
// ExactTestLimit values in all, else its normal approximation with continuity correction.
std::vector<double> UTestPValues(std::size_t n, std::size_t m) {
    const std::size_t pairs = n * m;
    // One slot for each U from 0 to n * m. With an empty sample U = 0 is the only value, and its p
    // stays 1.
    std::vector<double> p(pairs + 1, 1);
    if (n == 0 || m == 0) return p;
    if (n + m <= ExactTestLimit) {
        // ways[i][j][u]: arrangements of i old and j new values with u pairs new above old,
        // built by placing the largest value last.
        std::vector<std::vector<std::vector<long double>>> ways(
            n + 1, std::vector<std::vector<long double>>(m + 1, std::vector<long double>(pairs + 1, 0)));
        for (std::size_t i = 0; i <= n; ++i) {
            for (std::size_t j = 0; j <= m; ++j) {
                if (i == 0 || j == 0) {
                    // With one side empty there are no pairs, so the single arrangement has U = 0.
                    ways[i][j][0] = 1;
                    continue;
                }
                for (std::size_t u = 0; u <= i * j; ++u) {
                    // The largest is new (above all i old values) or old (above no new one).
                    long double count = ways[i - 1][j][u];
                    // A new value on top is above all i old ones and accounts for i pairs, so the
                    // remaining values must supply u - i; the condition also keeps the unsigned
                    // difference from wrapping.
                    if (u >= i) count += ways[i][j - 1][u - i];
                    ways[i][j][u] = count;
                }
            }
        }
        long double all = 0;
        for (long double w : ways[n][m]) all += w;
        std::vector<long double> below(pairs + 1);
        long double running = 0;
        // The running sum turns counts into cumulative counts: for n = m = 2 the counts 1, 1, 2,
        // 1, 1 become 1, 2, 4, 5, 6.
        for (std::size_t u = 0; u <= pairs; ++u) below[u] = running += ways[n][m][u];
        for (std::size_t u = 0; u <= pairs; ++u) {
            const long double atMost = below[u];
            const long double atLeast = all - (u > 0 ? below[u - 1] : 0);
            // Both tails include u itself, so near the middle twice the smaller tail exceeds the
            // whole and is capped at 1. For n = m = 2, U = 0 gives 2 * 1 / 6 = 0.333, while U = 2
            // has 4 on either side and 8 / 6 becomes 1.
            p[u] = static_cast<double>(std::min<long double>(1, 2 * std::min(atMost, atLeast) / all));
        }
        return p;
    }
    const double mean = static_cast<double>(pairs) / 2;
    // The variance has no term for ties, in keeping with the demand for distinct values. It is
    // above 0 here because both samples hold at least one value.
    const double sd = std::sqrt(static_cast<double>(pairs) * static_cast<double>(n + m + 1) / 12);
    for (std::size_t u = 0; u <= pairs; ++u) {
        // The half step corrects for U being a whole number, and the lower bound of 0 stops it
        // from overshooting. For n = m = 31 the mean is 480.5, so U = 480 is 0.5 away and gives z
        // = 0 and p = 1.
        const double z = std::max(0.0, std::fabs(static_cast<double>(u) - mean) - 0.5) / sd;
        p[u] = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    }
    return p;
}

// A member's blocks in both runs and its change, for finding the shift.
struct ShiftMember {
    // The medians of the blocks of rounds, with the round factors already divided out.
    std::vector<double> Old, New;
    // The new median over the old one, taken over all rounds, not over the blocks: 1.05 means 5 %
    // slower.
    double Ratio = 1;
};

// Whether a member looks unchanged under the shift: its U test at the level without correction
// (old blocks times the shift against the new), or its change beyond the shift within the floor.
bool Unchanged(const ShiftMember& m, double shift, const std::vector<double>& pByU, double floorPercent) {
    // Within the floor a member passes without a test: with a ratio of 1.06, a shift of 1.05 and a
    // floor of 1 % the rest is 0.95 %, so it counts as unchanged even if its blocks separate
    // fully.
    if (std::fabs(m.Ratio / shift - 1) * 100 <= floorPercent) return true;
    std::size_t u = 0;
    // Each old block is scaled by the shift before it meets each new block; a tie counts as not
    // above. The sum never exceeds the number of pairs, the last index of a pByU built for these
    // sample sizes.
    for (double o : m.Old)
        for (double n : m.New) u += n > o * shift ? 1 : 0;
    return pByU[u] >= SignificanceLevel;
}

// The shift (a factor) from the members found unchanged, and how many they are.
std::pair<double, int> ShiftOfUnchanged(const std::vector<ShiftMember>& members, std::optional<double> baseline,
                                        double floorPercent) {
    // One table serves all members, so there must be at least one, and all must have as many old
    // blocks and as many new blocks as the first.
    const std::vector<double> pByU = UTestPValues(members[0].Old.size(), members[0].New.size());
    const double anchor = baseline.value_or(1);
    double bestShift = 1;
    std::size_t bestCount = 0;
    // Each member's own ratio is tried as a start, because a search settles on a group near where
    // it began. Take ratios 1.04, 1.05, 1.05 and 1.30, a floor of 1 % and blocks that tell 1.30
    // from the rest: starting at 1.30 keeps one member, starting at 1.05 keeps three and stays at
    // 1.05, so 1.05 wins.
    for (const ShiftMember& seed : members) {
        double shift = seed.Ratio;
        std::vector<bool> previous;
        std::size_t count = 0;
        // The limit of 20 steps ends a search whose set of members keeps changing.
        for (int step = 0; step < 20; ++step) {
            std::vector<bool> in;
            std::vector<double> ratios;
            for (const ShiftMember& m : members) {
                in.push_back(Unchanged(m, shift, pByU, floorPercent));
                if (in.back()) ratios.push_back(m.Ratio);
            }
            count = ratios.size();
            // The same set again would give the same median, so the search has settled. An empty
            // set has no median to go on with, and the start is dropped below.
            if (ratios.empty() || in == previous) break;
            previous = in;
            shift = Median(ratios);
        }
        if (count == 0) continue;
        // Distances are taken between logarithms so that slower and faster weigh alike: from an
        // anchor of 1, shifts of 2 and 0.5 are equally far. The anchor, the baseline's ratio or 1
        // without one, decides only between groups of equal size.
        const bool nearer = std::fabs(std::log(shift / anchor)) < std::fabs(std::log(bestShift / anchor));
        if (count > bestCount || (count == bestCount && nearer)) {
            bestCount = count;
            bestShift = shift;
        }
    }
    return {bestShift, static_cast<int>(bestCount)};
}

// Rank files: per workload the common shift from the members' per-round medians (each round's
// machine-wide factor divided out first), then each member's change beyond it, tested with the
// U test of the old rounds times the shift against the new rounds (over each file's blocks of
// rounds, as its ranking compared them; files without their count are split in RankBlocks),
// Holm's correction over all members of both workloads.
void ApplyCommonShift(RunComparison& comparison, const std::map<std::string, const Group*>& oldByName,
                      const std::map<std::string, const Group*>& newByName, std::size_t oldBlocks,
                      std::size_t newBlocks) {
    // Gathered across both workloads, since Holm's correction after the loop has to see all tests
    // at once; tested[k] is the index of the entry that pValues[k] belongs to.
    std::vector<std::size_t> tested;
    std::vector<double> pValues;
    for (Workload w : AllWorkloads) {
        std::vector<std::size_t> at;
        std::vector<std::vector<double>> oldRows, newRows;
        for (std::size_t i = 0; i < comparison.Entries.size(); ++i) {
            const std::string& name = comparison.Entries[i].Name;
            if (WorkloadOfName(name) != w) continue;
            // An entry exists only for a name found in both files, so at() finds it in either map.
            const Group& o = *oldByName.at(name);
            const Group& n = *newByName.at(name);
            // Such an entry keeps its plain change but gets no change beyond the shift and no p
            // value; the table shows "-" for both.
            if (o.RepetitionNs.empty() || n.RepetitionNs.empty()) continue;
            // at, oldRows and newRows grow together: index k means the same entry in all three,
            // and in ratios below.
            at.push_back(i);
            oldRows.push_back(o.RepetitionNs);
            newRows.push_back(n.RepetitionNs);
        }
        // This has to come before the medians, since the ratios and the block medians below all
        // read the rows with the factors divided out.
        oldRows = WithoutRoundFactors(std::move(oldRows));
        newRows = WithoutRoundFactors(std::move(newRows));
        // 0 marks an entry without a usable ratio. An old median of 0 or less leaves the mark in
        // place, and the loops below skip the entry.
        std::vector<double> ratios(at.size(), 0);
        std::vector<double> memberRatios;
        std::optional<double> baselineRatio;
        for (std::size_t k = 0; k < at.size(); ++k) {
            const double oldMedian = Median(oldRows[k]);
            if (oldMedian <= 0) continue;
            ratios[k] = Median(newRows[k]) / oldMedian;
            // The baseline does not count as a member. Its ratio is the anchor of the search
            // below, or the factor itself when there are too few members.
            if (comparison.Entries[at[k]].Name == BaselineEntryName(w)) {
                baselineRatio = ratios[k];
            } else {
                memberRatios.push_back(ratios[k]);
            }
        }
        CommonShift& shift = comparison.Shift;
        shift.MemberCount[w] = static_cast<int>(memberRatios.size());
        // Shifts are stored as fractions of change, so a ratio of 1.03 becomes 0.03. This median
        // over all members is for the report; the factor to take out is found separately below.
        if (!memberRatios.empty()) shift.Members[w] = Median(memberRatios) - 1;
        if (baselineRatio) shift.Baseline[w] = *baselineRatio - 1;
        // Fewer than three members cannot tell the machine from themselves: the baseline's
        // change stands for the machine then, and without one nothing is taken out.
        double factor = 1;
        if (memberRatios.size() >= MinimumFactorMembers) {
            std::vector<ShiftMember> members;
            for (std::size_t k = 0; k < at.size(); ++k) {
                if (ratios[k] <= 0 || comparison.Entries[at[k]].Name == BaselineEntryName(w)) continue;
                members.push_back({BlockMedians(oldRows[k], oldBlocks), BlockMedians(newRows[k], newBlocks), ratios[k]});
            }
            const auto [found, count] = ShiftOfUnchanged(members, baselineRatio, comparison.ResolutionFloorPercent);
            factor = found;
            shift.Basis[w] = ShiftBasis::Unchanged;
            shift.UnchangedCount[w] = count;
            shift.TakenOut[w] = factor - 1;
        } else if (baselineRatio) {
            factor = *baselineRatio;
            shift.Basis[w] = ShiftBasis::Baseline;
            shift.TakenOut[w] = factor - 1;
        } else {
            // TakenOut is not set here; WriteRankTable dereferences it for the other two bases
            // only. The factor stays 1, so the change beyond the shift is the plain change of the
            // medians.
            shift.Basis[w] = ShiftBasis::None;
        }
        for (std::size_t k = 0; k < at.size(); ++k) {
            ComparedEntry& e = comparison.Entries[at[k]];
            if (ratios[k] <= 0) continue;
            // A ratio of 1.08 with a factor of 1.05 leaves 1.08 / 1.05 - 1, about +2.9 %.
            e.ChangeBeyondShift = ratios[k] / factor - 1;
            // The baseline gets its change beyond the shift for display but takes no part in the
            // tests, so it does not make Holm's correction stricter for the members.
            if (e.Name == BaselineEntryName(w)) continue;
            // Scaling a copy of the old rounds puts both samples under the same machine state:
            // with a factor of 1.05 an old round of 10 ns is compared as 10.5 ns.
            std::vector<double> scaled = oldRows[k];
            for (double& t : scaled) t *= factor;
            // Over blocks of rounds, as the ranking compares its pairs: neighbouring rounds
            // share the machine's state and are not independent samples.
            e.PValue = MannWhitneyPValue(BlockMedians(scaled, oldBlocks), BlockMedians(newRows[k], newBlocks));
            tested.push_back(at[k]);
            pValues.push_back(*e.PValue);
        }
    }
    const std::vector<double> adjusted = HolmAdjusted(pValues);
    for (std::size_t k = 0; k < tested.size(); ++k) {
        ComparedEntry& e = comparison.Entries[tested[k]];
        e.AdjustedPValue = adjusted[k];
        // A small p alone is not enough: an adjusted p of 0.01 with 0.8 % beyond the shift stays
        // unchanged under a floor of 1 %. ChangeBeyondShift is set for each tested entry, so it
        // can be dereferenced.
        e.Significant = adjusted[k] < SignificanceLevel &&
                        std::fabs(*e.ChangeBeyondShift) * 100 > comparison.ResolutionFloorPercent;
    }
}

// Profile files: each member's entry at a length tested over the medians of each run's blocks of
// rounds (the U test, Holm's correction over the members' entries), changed when the adjusted p
// is below SignificanceLevel and the two runs' intervals do not overlap. The baseline's entries
// are shown, not tested.
void ApplyProfileTests(RunComparison& comparison, const std::map<std::string, const Group*>& older,
                       const std::map<std::string, const Group*>& newer, std::size_t oldBlocks, std::size_t newBlocks) {
    std::vector<std::size_t> tested;
    std::vector<double> pValues;
    for (std::size_t k = 0; k < comparison.Entries.size(); ++k) {
        ComparedEntry& e = comparison.Entries[k];
        // Drops the p value CompareRuns took over the single repetitions, so that an entry not
        // tested over blocks, such as the baseline's, shows none.
        e.PValue.reset();
        std::string member;
        if (!LengthOfEntry(e.Name, member) || member == BaselineName) continue;
        const Group& o = *older.at(e.Name);
        const Group& n = *newer.at(e.Name);
        if (o.RepetitionNs.empty() || n.RepetitionNs.empty()) continue;
        e.PValue = MannWhitneyPValue(BlockMedians(o.RepetitionNs, oldBlocks), BlockMedians(n.RepetitionNs, newBlocks));
        tested.push_back(k);
        pValues.push_back(*e.PValue);
    }
    const std::vector<double> adjusted = HolmAdjusted(pValues);
    for (std::size_t k = 0; k < tested.size(); ++k) {
        ComparedEntry& e = comparison.Entries[tested[k]];
        e.AdjustedPValue = adjusted[k];
        // Without both intervals an entry cannot count as changed. Touching ends count as overlap:
        // 4.10-4.20 and 4.25-4.40 are apart, 4.10-4.20 and 4.20-4.40 are not.
        const bool apart = e.OldInterval && e.NewInterval &&
                           (e.OldInterval->HighNs < e.NewInterval->LowNs || e.NewInterval->HighNs < e.OldInterval->LowNs);
        e.Significant = adjusted[k] < SignificanceLevel && apart;
    }
}

}  // namespace

double MannWhitneyPValue(std::span<const double> a, std::span<const double> b) {
    // An empty sample is no evidence of a difference; the return also spares the code below a
    // division by zero.
    if (a.empty() || b.empty()) return 1;
    // Pool a then b and give each value its mean rank, doubled so that ranks stay integers.
    std::vector<std::pair<double, std::size_t>> pooled;
    // The second part of each pair is the value's place in a followed by b. It survives the sort,
    // so the ranks can be written back with those of a first, as ExactPValue and the rank sum
    // below expect.
    for (std::size_t i = 0; i < a.size(); ++i) pooled.emplace_back(a[i], i);
    for (std::size_t i = 0; i < b.size(); ++i) pooled.emplace_back(b[i], a.size() + i);
    std::sort(pooled.begin(), pooled.end());
    const std::size_t total = pooled.size();
    std::vector<long long> doubledRanks(total);
    double tieTerm = 0;  // sum of t^3 - t over the tie groups
    for (std::size_t first = 0; first < total;) {
        std::size_t last = first;
        while (last + 1 < total && pooled[last + 1].first == pooled[first].first) ++last;
        // Twice the mean of the group's first and last rank. Two equal values at indices 1 and 2
        // hold ranks 2 and 3, and each gets 1 + 1 + 2 + 1 = 5, which stands for 2.5.
        const auto doubled = static_cast<long long>(first + 1 + last + 1);
        for (std::size_t k = first; k <= last; ++k) doubledRanks[pooled[k].second] = doubled;
        const double t = static_cast<double>(last - first + 1);
        // A value without a tie adds 0, a pair adds 2 * 2 * 2 - 2 = 6.
        tieTerm += t * t * t - t;
        first = last + 1;
    }
    if (total <= ExactTestLimit) return ExactPValue(a.size(), doubledRanks);

    const double n = static_cast<double>(a.size());
    const double m = static_cast<double>(b.size());
    const double all = n + m;
    double rankSum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) rankSum += static_cast<double>(doubledRanks[i]) / 2;
    // Subtracting the smallest possible rank sum leaves the number of pairs in which a value of a
    // is above one of b, ties counting half: ranks 3 and 4 out of four give 7 - 3 = 4, all of the
    // 2 * 2 pairs.
    const double u = rankSum - n * (n + 1) / 2;
    const double mean = n * m / 2;
    // Ties narrow the spread of U. If all values are equal the tie term divided by all * (all - 1)
    // equals all + 1, the variance comes to 0, and the next line returns 1 before a division by
    // it.
    const double variance = n * m / 12 * ((all + 1) - tieTerm / (all * (all - 1)));
    if (variance <= 0) return 1;
    const double z = std::max(0.0, std::fabs(u - mean) - 0.5) / std::sqrt(variance);
    return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

RunComparison CompareRuns(const RunResults& older, const RunResults& newer, const CompareOptions& options) {
    const std::vector<Group> oldGroups = GroupEntries(older);
    const std::vector<Group> newGroups = GroupEntries(newer);
    // The maps point into the two group vectors, which must not be changed while the maps are in
    // use.
    std::map<std::string, const Group*> oldByName;
    std::map<std::string, const Group*> newByName;
    for (const Group& g : oldGroups) oldByName[g.Name] = &g;
    for (const Group& g : newGroups) newByName[g.Name] = &g;

    RunComparison comparison;
    std::map<std::string, bool> seenInOld;
    for (const Group& o : oldGroups) {
        seenInOld[o.Name] = true;
        const auto found = newByName.find(o.Name);
        if (found == newByName.end()) {
            comparison.Unmatched.push_back({o.Name, "only in the old file"});
            continue;
        }
        const Group& n = *found->second;
        // One failed side is enough to keep the pair out of the entries; if both failed, the two
        // reasons are joined with "; ".
        if (!o.Best || !n.Best) {
            std::string why;
            if (!o.Best) why = "failed in the old file: " + o.Failure;
            if (!n.Best) why += std::string(why.empty() ? "" : "; ") + "failed in the new file: " + n.Failure;
            comparison.Unmatched.push_back({o.Name, why});
            continue;
        }
        ComparedEntry entry;
        entry.Name = o.Name;
        entry.OldBestNs = o.Best->BestNs;
        entry.NewBestNs = n.Best->BestNs;
        // A negative change means faster: 10 ns to 9 ns gives -0.1. An old time of 0 gives 0
        // instead of a division by it.
        entry.Change = entry.OldBestNs != 0 ? (entry.NewBestNs - entry.OldBestNs) / entry.OldBestNs : 0;
        entry.OldErrPercent = ErrPercentOf(*o.Best);
        entry.NewErrPercent = ErrPercentOf(*n.Best);
        if (entry.OldErrPercent && entry.NewErrPercent) {
            const double changePercent = std::fabs(entry.Change) * 100;
            // The change has to pass the larger of the two as well: 3 % against err% of 1 and 4 is
            // not beyond.
            entry.BeyondErr = changePercent > *entry.OldErrPercent && changePercent > *entry.NewErrPercent;
        }
        if (o.AllHaveRepetitions && n.AllHaveRepetitions && !o.RepetitionNs.empty() &&
            !n.RepetitionNs.empty()) {
            // A first value over the single repetitions. It stands for pairs judged by
            // ApplyDriftFloor; ApplyCommonShift and ApplyProfileTests put their own test over
            // blocks in its place.
            entry.PValue = MannWhitneyPValue(o.RepetitionNs, n.RepetitionNs);
        }
        entry.OldInterval = o.Best->Interval;
        entry.NewInterval = n.Best->Interval;
        comparison.Entries.push_back(std::move(entry));
    }
    for (const Group& n : newGroups) {
        if (!seenInOld.count(n.Name)) comparison.Unmatched.push_back({n.Name, "only in the new file"});
    }
    const bool oldRank = older.Context.Kind == RunKind::Rank;
    const bool newRank = newer.Context.Kind == RunKind::Rank;
    const bool oldProfile = older.Context.Kind == RunKind::Profile;
    const bool newProfile = newer.Context.Kind == RunKind::Profile;
    // True when just one file is a rank or just one is a profile. Such a pair falls through to the
    // drift floor below.
    comparison.MixedKinds = oldRank != newRank || oldProfile != newProfile;
    if (oldProfile && newProfile) {
        comparison.Kind = RunKind::Profile;
        const auto blocksOf = [](const RunResults& run) {
            return static_cast<std::size_t>(run.Context.Blocks.value_or(static_cast<std::int64_t>(RankBlocks)));
        };
        ApplyProfileTests(comparison, oldByName, newByName, blocksOf(older), blocksOf(newer));
        // In the files' order, each member's lengths together.
        return comparison;
    }
    if (oldRank && newRank) {
        comparison.Kind = RunKind::Rank;
        // The coarser resolution of the two runs sets the floor; a run that states none counts as
        // 0.
        comparison.ResolutionFloorPercent = std::max(older.Context.ResolutionPercent.value_or(0),
                                                     newer.Context.ResolutionPercent.value_or(0));
        const auto blocksOf = [](const RunResults& run) {
            return static_cast<std::size_t>(run.Context.Blocks.value_or(static_cast<std::int64_t>(RankBlocks)));
        };
        ApplyCommonShift(comparison, oldByName, newByName, blocksOf(older), blocksOf(newer));
    } else {
        comparison.ProcessFloorPercent = options.ProcessSpreadPercent;
        ApplyDriftFloor(comparison, older, newer);
    }
    // Equal changes keep the old file's order. For ranks this order goes by the raw change, while
    // WriteRankTable sorts its rows again by the change beyond the shift.
    std::stable_sort(comparison.Entries.begin(), comparison.Entries.end(),
                     [](const ComparedEntry& x, const ComparedEntry& y) { return x.Change < y.Change; });
    return comparison;
}

namespace {

// Takes a fraction and always shows the sign: 0.034 becomes "+3.4 %".
std::string Percent(double fraction) { return Number("%+.1f", fraction * 100) + " %"; }

std::string ShiftText(const PerWorkload<std::optional<double>>& shift) {
    std::string text;
    for (Workload w : AllWorkloads) {
        if (!shift[w]) continue;
        text += std::string(text.empty() ? "" : ", ") + ShapeOf(w).Caption + " " + Percent(*shift[w]);
    }
    // Reached with an empty text when neither workload has a value.
    return text.empty() ? "unknown" : text;
}

void WriteRankTable(const RunComparison& comparison, std::size_t nameWidth, std::ostream& out) {
    out << "Rank files: every member was sampled in the same rounds, so what moved the whole machine is "
           "taken out first; each member's change beyond that common shift is tested with a Mann-Whitney U "
           "test over the rounds (each round's machine-wide factor divided out), taken as the medians of each "
           "run's blocks of rounds, Holm's correction over "
           "the members, changed at p < 0.05";
    if (comparison.ResolutionFloorPercent > 0) {
        out << " and beyond the runs' resolution of " << Number("%.1f", comparison.ResolutionFloorPercent)
            << " %";
    }
    out << ".\n";
    const CommonShift& shift = comparison.Shift;
    std::string taken;
    for (Workload w : AllWorkloads) {
        taken += std::string(taken.empty() ? "" : ", ") + ShapeOf(w).Caption + " ";
        const int members = shift.MemberCount[w];
        // The two cases that dereference TakenOut are those in which ApplyCommonShift sets it.
        switch (shift.Basis[w]) {
            case ShiftBasis::Unchanged:
                taken += Percent(*shift.TakenOut[w]) + " (the median change of the " +
                         std::to_string(shift.UnchangedCount[w]) + " of " + std::to_string(members) +
                         " members found unchanged)";
                break;
            case ShiftBasis::Baseline:
                taken += Percent(*shift.TakenOut[w]) + " (the baseline's change: " + std::to_string(members) +
                         (members == 1 ? " member cannot" : " members cannot") + " tell the machine from " +
                         (members == 1 ? "itself)" : "themselves)");
                break;
            case ShiftBasis::None:
                taken += "none (" + std::to_string(members) + (members == 1 ? " member" : " members") +
                         " and no baseline: nothing taken out)";
                break;
        }
    }
    out << "Common shift taken out: " << taken << "; the members' median change " << ShiftText(shift.Members)
        << "; baseline " << ShiftText(shift.Baseline) << '\n';

    // Sorts pointers, because the comparison is const and its own order must stay. An entry
    // without a change beyond the shift is placed by its plain change.
    std::vector<const ComparedEntry*> rows;
    for (const ComparedEntry& e : comparison.Entries) rows.push_back(&e);
    std::stable_sort(rows.begin(), rows.end(), [](const ComparedEntry* x, const ComparedEntry* y) {
        return x->ChangeBeyondShift.value_or(x->Change) < y->ChangeBeyondShift.value_or(y->Change);
    });
    out << Padded("Benchmark", nameWidth, false) << "  " << Padded("Old ns/call", 12, true) << "  "
        << Padded("New ns/call", 12, true) << "  " << Padded("Change", 9, true) << "  "
        << Padded("Beyond shift", 12, true) << "  " << Padded("Holm p", 8, true) << "  " << "Changed" << '\n';
    std::vector<std::string> changed;
    std::size_t tested = 0;
    for (const ComparedEntry* e : rows) {
        // Counts the entries that went through Holm's correction, so the closing line's total
        // leaves out the baseline and entries without rounds.
        if (e->AdjustedPValue) ++tested;
        if (e->Significant) changed.push_back(e->Name);
        out << Padded(e->Name, nameWidth, false) << "  " << Padded(Number("%.3f", e->OldBestNs), 12, true)
            << "  " << Padded(Number("%.3f", e->NewBestNs), 12, true) << "  " << Padded(Percent(e->Change), 9, true)
            << "  " << Padded(e->ChangeBeyondShift ? Percent(*e->ChangeBeyondShift) : "-", 12, true) << "  "
            << Padded(e->AdjustedPValue ? Number("%.4f", *e->AdjustedPValue) : "-", 8, true) << "  "
            << (e->AdjustedPValue ? (e->Significant ? "yes" : "no") : "-") << '\n';
    }
    if (changed.empty()) {
        out << "Changed beyond the common shift: none of " << tested << " entries.\n";
    } else {
        out << "Changed beyond the common shift: " << changed.size() << " of " << tested << " entries:";
        for (const std::string& name : changed) out << ' ' << name;
        out << '\n';
    }
}

std::string IntervalText(const std::optional<TimeInterval>& interval) {
    return interval ? Number("%.3f", interval->LowNs) + "-" + Number("%.3f", interval->HighNs) : "-";
}

void WriteProfileTable(const RunComparison& comparison, std::size_t nameWidth, std::ostream& out) {
    out << "Profile files: each entry is a member at one string length, its time per call the median over the "
           "run's blocks of rounds with its 95 % interval; a member's change is tested with a Mann-Whitney U test "
           "over the two runs' block medians, Holm's correction over the members' entries, changed at p < 0.05 "
           "where the two intervals do not overlap; no common shift of the machine is taken out.\n";
    out << Padded("Benchmark", nameWidth, false) << "  " << Padded("Old ns/call", 12, true) << "  "
        << Padded("New ns/call", 12, true) << "  " << Padded("Change", 9, true) << "  "
        << Padded("Old interval", 21, true) << "  " << Padded("New interval", 21, true) << "  "
        << Padded("Holm p", 8, true) << "  " << "Changed" << '\n';
    std::vector<std::string> changed;
    std::size_t tested = 0;
    // Rows keep the order of the comparison, so the lengths of a member stay together.
    for (const ComparedEntry& e : comparison.Entries) {
        if (e.AdjustedPValue) ++tested;
        if (e.Significant) changed.push_back(e.Name);
        out << Padded(e.Name, nameWidth, false) << "  " << Padded(Number("%.3f", e.OldBestNs), 12, true) << "  "
            << Padded(Number("%.3f", e.NewBestNs), 12, true) << "  " << Padded(Percent(e.Change), 9, true) << "  "
            << Padded(IntervalText(e.OldInterval), 21, true) << "  " << Padded(IntervalText(e.NewInterval), 21, true)
            << "  " << Padded(e.AdjustedPValue ? Number("%.4f", *e.AdjustedPValue) : "-", 8, true) << "  "
            << (e.AdjustedPValue ? (e.Significant ? "yes" : "no") : "-") << '\n';
    }
    out << "Changed: " << (changed.empty() ? "none" : std::to_string(changed.size())) << " of " << tested
        << " entries" << (changed.empty() ? "." : ":");
    for (const std::string& name : changed) out << ' ' << name;
    out << '\n';
}

void WriteBenchmarkTable(const RunComparison& comparison, const RunResults& older, const RunResults& newer,
                         std::size_t nameWidth, std::ostream& out) {
    // The profile case is checked first, because a rank paired with a profile is also of mixed
    // kind but has no comparable entries to explain.
    if (comparison.MixedKinds && (older.Context.Kind == RunKind::Profile) != (newer.Context.Kind == RunKind::Profile)) {
        out << "One file is a length profile, the other is not: their entries are named apart (NAME/len:N and "
               "NAME/Bench1), so none is compared.\n";
    } else if (comparison.MixedKinds) {
        out << "One file is a Rank, the other a Benchmark run: compared by the rules of Benchmark files, "
               "though a Rank gives the median time per call and a Benchmark the best.\n";
    }
    out << "Benchmark files: a candidate's repetitions ran back to back, so its err% and the U test "
           "describe one stretch of time, not the run; a change is significant only beyond both err%, "
           "the runs' drift (the spread of the baseline measured over each run) and what differs between "
           "processes, with the U test's p below 0.05.\n";
    out << "Changes below " << Number("%.1f", comparison.ProcessFloorPercent)
        << " % cannot be told from Benchmark files; a Rank tells smaller ones.\n";
    std::string drift;
    for (Workload w : AllWorkloads) {
        // Worked out as in ApplyDriftFloor, so the line shows the figures the verdicts used.
        const std::optional<double> a = DriftOf(older.Context, w);
        const std::optional<double> b = DriftOf(newer.Context, w);
        drift += std::string(drift.empty() ? "" : "; ") + ShapeOf(w).Caption + " old " +
                 (a ? Number("%.1f", *a) + " %" : "unknown") + ", new " + (b ? Number("%.1f", *b) + " %" : "unknown");
    }
    out << "Drift: " << drift << '\n';
    out << Padded("Benchmark", nameWidth, false) << "  " << Padded("Old ns/call", 12, true) << "  "
        << Padded("New ns/call", 12, true) << "  " << Padded("Change", 9, true) << "  "
        << Padded("Beyond err%", 11, false) << "  " << Padded("U-test p", 8, false) << "  " << "Significant" << '\n';
    for (const ComparedEntry& e : comparison.Entries) {
        // Without both err% there is nothing to measure the change against, so the last column
        // says "unknown" rather than "no".
        const bool errKnown = e.OldErrPercent && e.NewErrPercent;
        const char* beyond = !errKnown ? "unknown" : e.BeyondErr ? "yes" : "no";
        out << Padded(e.Name, nameWidth, false) << "  " << Padded(Number("%.3f", e.OldBestNs), 12, true)
            << "  " << Padded(Number("%.3f", e.NewBestNs), 12, true) << "  "
            << Padded(Percent(e.Change), 9, true) << "  "
            << Padded(beyond, 11, false) << "  " << Padded(e.PValue ? Number("%.4f", *e.PValue) : "-", 8, false)
            << "  " << (!errKnown ? "unknown" : e.Significant ? "yes" : "no") << '\n';
    }
}

}  // namespace

int RunCompare(const std::string& oldPath, const std::string& newPath, std::ostream& out,
               std::ostream& err) {
    RunResults older;
    RunResults newer;
    // Both files are read before anything goes to out, so a failed read leaves only the message on
    // err and returns 2. Once both are read the result is 0, whatever the comparison finds.
    try {
        older = ReadBenchmarkJson(oldPath);
        newer = ReadBenchmarkJson(newPath);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return 2;
    }
    const RunComparison comparison = CompareRuns(older, newer);

    const std::string& oldDate = older.Context.Date;
    const std::string& newDate = newer.Context.Date;
    out << "Old: " << oldPath << (oldDate.empty() ? "" : " (" + oldDate + ")") << '\n';
    out << "New: " << newPath << (newDate.empty() ? "" : " (" + newDate + ")") << '\n';
    for (const std::string& w : older.Context.Run.Warnings) out << "Old run warning: " << w << '\n';
    for (const std::string& w : newer.Context.Run.Warnings) out << "New run warning: " << w << '\n';

    // 9 is the length of the heading "Benchmark", so the column fits its title even when the names
    // are shorter.
    std::size_t nameWidth = 9;
    for (const ComparedEntry& e : comparison.Entries) nameWidth = std::max(nameWidth, e.Name.size());
    // CompareRuns assigns Rank or Profile only when both files are of that kind.
    if (comparison.Kind == RunKind::Rank) {
        WriteRankTable(comparison, nameWidth, out);
    } else if (comparison.Kind == RunKind::Profile) {
        WriteProfileTable(comparison, nameWidth, out);
    } else {
        WriteBenchmarkTable(comparison, older, newer, nameWidth, out);
    }
    if (!comparison.Unmatched.empty()) {
        out << "Not compared:\n";
        for (const UnmatchedEntry& u : comparison.Unmatched) out << "  " << u.Name << ": " << u.Why << '\n';
    }
    return 0;
}

}  // namespace casewright
