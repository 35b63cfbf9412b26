// A length profile run as a Rank: interleaved rounds in which every member and the harness
// baseline are timed once at every length of a list, on a set of strings of that length
// (harness/LengthStrings.h), each through the timing loop the Rank times it through
// (RankTimingLoop), at the round's placement; run by the Rank's loop of rounds (RunRounds: its
// budget, blocks in worker processes, lost rounds and stops) and ranked per length by the Rank's
// statistics (results/ProfileRun.h).
#pragma once

#include <cstdint>
#include <vector>

#include <functional>

#include "benchmark/RankRounds.h"
#include "harness/LengthStrings.h"
#include "results/ProfileRun.h"

namespace casewright {

struct ProfileRunSettings {
    // The budget, seed, checks, placement, statistics and worker, as a Rank's; its Passes are
    // the workloads' and unused here (each length has its own, LengthSamplePasses).
    RankRunSettings Rounds;
    std::vector<int> Lengths;
};

// The order of a profile's round `round`: the lengths' indices, and at the i-th length of the
// list the members and the baseline (index members) as RoundOrder(seed + 1 + i, round, members)
// gives them; the lengths in RoundOrder(seed, round, lengths - 1)'s order. Members of one length
// are timed one after the other, so that their samples share the moment.
std::vector<std::size_t> ProfileLengthOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengths);
std::vector<std::size_t> ProfileMemberOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengthIndex,
                                            std::size_t members);


// The sets of a profile's lengths, in the lengths' order.
class ProfileStringSets {
public:
    explicit ProfileStringSets(const std::vector<int>& lengths);
    const LengthStrings& At(std::size_t index) const { return sets_.at(index); }
    std::size_t Size() const { return sets_.size(); }

private:
    std::vector<LengthStrings> sets_;
};

// Times round `round`: the lengths in ProfileLengthOrder, and at each the members and the
// baseline in ProfileMemberOrder, LengthSamplePasses passes over the length's set per sample;
// with settings.Rounds.Place, a copy of the set and the sample's frame placed as a Rank's round
// places its Bench 1 (PlacementOf). Needs CounterFrequency. A member's error is raised named:
// "UpperCase_X_1_a: Access violation ...".
RoundSamples TimeProfileRound(const std::vector<RankMember>& members, const ProfileStringSets& sets,
                              const ProfileRunSettings& settings, std::uint64_t round);


// Runs the profile: rounds until the budget, the round limit, every neighbour pair at every length
// resolved or a stop, as RunRank. `time` times one round (samples per member and length, and the
// baseline's per length); `endBlock`, when given, makes it a run by blocks. Progress reports the
// round and the seconds only. Errors as RunRank's: "No candidates to rank" without members,
// "No lengths to profile" without lengths, a member's own error, faults of every round.
ProfileResult RunProfile(const std::vector<RankMember>& members, const ProfileRunSettings& settings,
                         const RankCallbacks& callbacks, const std::function<RoundSamples(std::uint64_t)>& time,
                         const std::function<void()>& endBlock = {});

}  // namespace casewright
