// A length profile run as a Rank: interleaved rounds in which every member and the harness
// baseline are timed once at every length of a list, on a set of strings of that length
// (harness/LengthStrings.h), by the Rank's loop of rounds (RunRounds: its budget, blocks in worker
// processes, lost rounds and stops) and ranked per length by the Rank's statistics (RankOneSet:
// medians over blocks with intervals, tie groups, the resolution).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"
#include "results/RankRun.h"

namespace casewright {

struct ProfileRunSettings {
    // The budget, seed, checks, placement, statistics and worker, as a Rank's; its Passes are
    // the workloads' and unused here (each length has its own, LengthSamplePasses).
    RankRunSettings Rounds;
    std::vector<int> Lengths;
};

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

// The order of a profile's round `round`: the lengths' indices, and at the i-th length of the
// list the members and the baseline (index members) as RoundOrder(seed + 1 + i, round, members)
// gives them; the lengths in RoundOrder(seed, round, lengths - 1)'s order. Members of one length
// are timed one after the other, so that their samples share the moment.
std::vector<std::size_t> ProfileLengthOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengths);
std::vector<std::size_t> ProfileMemberOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengthIndex,
                                            std::size_t members);

// The figures of rounds already timed (series.Members[m][i]: member m at Lengths[i]), by
// `settings` (over the blocks they name, as RoundLoopOutcome::Judged).
ProfileResult RankProfileRounds(const std::vector<RankMember>& members, const std::vector<int>& lengths,
                                const RoundSeries& series, const RankRunSettings& settings);

// Runs the profile: rounds until the budget, the round limit, every neighbour pair at every length
// resolved or a stop, as RunRank. `time` times one round (samples per member and length, and the
// baseline's per length); `endBlock`, when given, makes it a run by blocks. Progress reports the
// round and the seconds only. Errors as RunRank's: "No candidates to rank" without members,
// "No lengths to profile" without lengths, a member's own error, faults of every round.
ProfileResult RunProfile(const std::vector<RankMember>& members, const ProfileRunSettings& settings,
                         const RankCallbacks& callbacks, const std::function<RoundSamples(std::uint64_t)>& time,
                         const std::function<void()>& endBlock = {});

// The profile as the record its file is written from (Context.Kind Profile, LengthProfile):
// per member and length the median over blocks with its interval, the per-round times and their
// spread, the net time and the standing at that length; per length the baseline's times, the
// resolution and the passes; the context given with the run's own.
RunResults ProfileRecords(const ProfileResult& profile, const ExportContext& context);

}  // namespace casewright
