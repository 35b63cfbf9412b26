/*
 * Turns timed rounds into a profile's figures, and those into the record its file is written from.
 * RankProfileRounds ranks the members at each length separately; ProfileRecords then rearranges
 * the result from length-first to member-first. Both rely on positions: index i is the same length
 * and index m the same member in every list.
 */
#include "results/ProfileRun.h"

#include <algorithm>

#include "candidates/CandidateTable.h"
#include "harness/LengthStrings.h"
#include "platform/Error.h"
#include "results/RankJson.h"

namespace casewright {


// Leaves ElapsedSeconds, End, WorkerFaults and Warnings at their defaults; they are not known from
// the rounds and are the caller's to fill.
ProfileResult RankProfileRounds(const std::vector<RankMember>& members, const std::vector<int>& lengths,
                                const RoundSeries& series, const RankFigureSettings& settings) {
    if (members.empty()) throw Error("No candidates to rank");
    if (lengths.empty()) throw Error("No lengths to profile");
    // Checks the number of members and of baseline lengths; a member with too few lengths is
    // caught by at(i) below, which throws std::out_of_range.
    if (series.Members.size() != members.size() || series.Baseline.size() != lengths.size())
        throw Error("Rounds of every member at every length are needed to profile them");
    const RankSettings statistics = RoundStatistics(settings);
    ProfileResult profile;
    profile.Members = members;
    profile.Lengths = lengths;
    profile.Seed = settings.Seed;
    profile.Rounds = static_cast<int>(series.Baseline.front().size());
    // 0 blocks means one per round, and there are never more blocks than rounds: with 5 rounds,
    // both 0 and 20 give 5.
    profile.Blocks = std::min<std::size_t>(statistics.Blocks == 0 ? profile.Rounds : statistics.Blocks,
                                           static_cast<std::size_t>(profile.Rounds));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        std::vector<std::vector<double>> times;
        // Picks this length's times out of each member's list, in member order, so that times[m]
        // belongs to members[m].
        for (const auto& member : series.Members) times.push_back(member.at(i));
        SetRanking& length = profile.ByLength.emplace_back(RankOneSet(times, series.Baseline[i], statistics));
        length.Ranking.Passes = LengthSamplePasses(lengths[i]);
        length.Ranking.CallsPerSample = LengthSampleCalls(lengths[i]);
    }
    return profile;
}

RunResults ProfileRecords(const ProfileResult& profile, const ExportContext& context) {
    RunResults run = RoundsRecordOf(RunKind::Profile, profile, context);
    ExportContext& c = run.Context;
    LengthProfile& record = run.Profile;
    for (std::size_t i = 0; i < profile.Lengths.size(); ++i) {
        const WorkloadRanking& ranking = profile.ByLength[i].Ranking;
        ProfileLength& length = record.Lengths.emplace_back();
        length.Length = profile.Lengths[i];
        length.Baseline = RoundFigures(ranking, ranking.BaselineRoundNs, ranking.Baseline);
        length.ResolutionPercent = ranking.ResolutionPercent;
        length.Passes = ranking.Passes;
        // Keeps the largest resolution of all the lengths as the run's. The optional is
        // dereferenced, so RoundsRecordOf must have given it a value.
        c.ResolutionPercent = std::max(*c.ResolutionPercent, ranking.ResolutionPercent);
    }
    for (std::size_t m = 0; m < profile.Members.size(); ++m) {
        const RankMember& member = profile.Members[m];
        ProfileMember& added = record.Members.emplace_back();
        added.Name = member.Name;
        added.Digit = member.Digit;
        // As in the Rank's files: an extra candidate's family index follows the 121's rows.
        added.Row = member.Extra ? CandidateCount + member.Row : member.Row;
        for (std::size_t i = 0; i < profile.Lengths.size(); ++i) {
            const RankedWorkload& figures = profile.ByLength[i].Members[m];
            // The first emplace adds an empty slot and the second fills it, so ByLength stays
            // parallel to the record's Lengths.
            WorkloadResult& result = added.ByLength.emplace_back().emplace();
            result.Figures = RoundFigures(profile.ByLength[i].Ranking, figures.RoundNs, figures.Time);
            result.NetNs = figures.NetNs;
            result.Standing = RankStanding{figures.Place, figures.Group, figures.SlowerPercent};
        }
    }
    return run;
}

}  // namespace casewright
