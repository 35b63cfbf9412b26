// The figures and the record of a length profile: rounds in which every member and the harness
// baseline were timed once at every length of a list (benchmark/ProfileRounds.h), ranked per
// length by the Rank's statistics (RankOneSet: medians over blocks with intervals, tie groups,
// the resolution).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"
#include "results/RankRun.h"

namespace casewright {

// What a profile gives: per length, the members' ranking on the strings of that length.
struct ProfileResult {
    std::vector<RankMember> Members;  // in the order given
    std::vector<int> Lengths;
    std::vector<SetRanking> ByLength;  // ByLength[i].Members[m]: member m at Lengths[i]
    std::uint64_t Seed = 0;
    int Rounds = 0;
    std::size_t Blocks = 0;  // as RankResult::Blocks
    double ElapsedSeconds = 0;
    RankEnd End = RankEnd::Budget;
    std::vector<std::string> WorkerFaults;
    std::vector<std::string> Warnings;  // the run context's, given by the caller
};

// The figures of rounds already timed (series.Members[m][i]: member m at Lengths[i]), by
// `settings` (over the blocks they name, as RoundLoopOutcome::Judged).
ProfileResult RankProfileRounds(const std::vector<RankMember>& members, const std::vector<int>& lengths,
                                const RoundSeries& series, const RankFigureSettings& settings);

// The profile as the record its file is written from (Context.Kind Profile, LengthProfile):
// per member and length the median over blocks with its interval, the per-round times and their
// spread, the net time and the standing at that length; per length the baseline's times, the
// resolution and the passes; the context given with the run's own.
RunResults ProfileRecords(const ProfileResult& profile, const ExportContext& context);

}  // namespace casewright
