#include "benchmark/ProfileRounds.h"

#include <optional>

#include "harness/HarnessBaseline.h"
#include "harness/StringPlacement.h"
#include "harness/Workloads.h"
#include "platform/Error.h"

namespace casewright {

ProfileStringSets::ProfileStringSets(const std::vector<int>& lengths) {
    sets_.reserve(lengths.size());
    for (int length : lengths) sets_.emplace_back(length);
}

RoundSamples TimeProfileRound(const std::vector<RankMember>& members, const ProfileStringSets& sets,
                              const ProfileRunSettings& settings, std::uint64_t round) {
    const RankRunSettings& rounds = settings.Rounds;
    const std::size_t n = members.size();
    const std::size_t lengths = settings.Lengths.size();
    if (sets.Size() != lengths) throw Error("A profile's round needs the strings of every length");
    const RoundPlacement placement = rounds.Place ? PlacementOf(rounds.Seed, round) : RoundPlacement{};
    RoundSamples samples;
    samples.Members.assign(n, std::vector<double>(lengths));
    samples.Baseline.resize(lengths);
    for (std::size_t i : ProfileLengthOrder(rounds.Seed, round, lengths)) {
        const int length = settings.Lengths[i];
        const int passes = LengthSamplePasses(length);
        const double calls = static_cast<double>(LengthSampleCalls(length));
        std::optional<PlacedStrings> placed;
        if (rounds.Place) placed.emplace(sets.At(i).Strings(), placement.Strings[Workload::Bench1]);
        const std::span<const CountedString> strings = placed ? placed->Strings() : sets.At(i).Strings();
        for (std::size_t entry : ProfileMemberOrder(rounds.Seed, round, i, n)) {
            const bool baseline = entry == n;
            const UpperCaseFunction function = baseline ? &HarnessBaseline : members[entry].Entry;
            const std::size_t loop = baseline ? RankBaselineLoop : RankTimingLoop(members[entry], entry);
            std::int64_t count = 0;
            try {
                count = rounds.Place
                            ? TimeStringsAtDepth(placement.Stack[Workload::Bench1], loop, function, strings, passes, 1).front()
                            : TimeStringsInLoop(loop, function, strings, passes, 1).front();
            } catch (const std::exception& error) {
                throw Error((baseline ? std::string(BaselineName) : members[entry].Name) + ": " + ErrorMessage(error));
            }
            const double ns = static_cast<double>(count) * 1e9 / static_cast<double>(CounterFrequency) / calls;
            (baseline ? samples.Baseline[i] : samples.Members[entry][i]) = ns;
        }
    }
    return samples;
}

}  // namespace casewright
