// The timing of a length profile's rounds in one process: the sets of strings of its lengths,
// and a round that times every member and the baseline once at every length, each through the
// timing loop the Rank times it through (RankTimingLoop), at the round's placement.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/LengthStrings.h"
#include "results/ProfileRun.h"

namespace casewright {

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

}  // namespace casewright
