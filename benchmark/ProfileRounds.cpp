/*
 * Times candidates at a list of string lengths in shuffled rounds and ranks them per length.
 * RunProfile hands the shared round loop a plan whose timing comes from the caller;
 * TimeProfileRound is such a timing function, using string sets built once beforehand. Lengths,
 * string sets and sample columns share one index, so their order must agree throughout.
 */
#include "benchmark/ProfileRounds.h"

#include <optional>

#include "harness/StringPlacement.h"
#include "harness/Workloads.h"
#include "platform/Error.h"

namespace casewright {

namespace {

// One unresolved pair at any length keeps the run going; a length without pairs counts as
// resolved.
bool AllResolved(const ProfileResult& profile) {
    for (const SetRanking& length : profile.ByLength)
        for (const AdjacentPair& pair : length.Ranking.Pairs)
            if (!pair.Resolved) return false;
    return true;
}

}  // namespace

// RoundOrder orders its count plus one more index, so 4 lengths pass 3 and get 0 to 3. Without the
// check, 0 - 1 would wrap to a huge size.
std::vector<std::size_t> ProfileLengthOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengths) {
    if (lengths == 0) return {};
    return RoundOrder(seed, round, lengths - 1);
}

// Each length draws from its own seed, apart from the one that orders the lengths: seed 7 gives 8
// at index 0 and 10 at index 2.
std::vector<std::size_t> ProfileMemberOrder(std::uint64_t seed, std::uint64_t round, std::size_t lengthIndex,
                                            std::size_t members) {
    return RoundOrder(seed + 1 + lengthIndex, round, members);
}

ProfileResult RunProfile(const std::vector<RankMember>& members, const ProfileRunSettings& settings,
                         const RankCallbacks& callbacks, const std::function<RoundSamples(std::uint64_t)>& time,
                         const std::function<void()>& endBlock) {
    if (members.empty()) throw Error("No candidates to rank");
    if (settings.Lengths.empty()) throw Error("No lengths to profile");
    RoundPlan plan;
    plan.Members = members.size();
    plan.Sets = settings.Lengths.size();
    plan.Time = time;
    plan.EndBlock = endBlock;
    if (callbacks.Progress) {
        plan.Progress = [&](const RoundSeries&, int rounds, double elapsed) {
            RankProgress progress;
            progress.Round = rounds;
            progress.ElapsedSeconds = elapsed;
            callbacks.Progress(progress);
        };
    }
    // As the Rank's checks: a quick screen with a tenth of the resamples, then the full figures.
    std::optional<ProfileResult> checked;
    plan.AllResolved = [&](const RoundSeries& series, const RankRunSettings& judged) {
        if (!AllResolved(RankProfileRounds(members, settings.Lengths, series, ScreenSettings(judged, settings.Rounds))))
            return false;
        // Kept outside the lambda so that the ranking that ends the run can be returned without
        // computing it again.
        checked = RankProfileRounds(members, settings.Lengths, series, judged);
        return AllResolved(*checked);
    };
    RoundLoopOutcome outcome = RunRounds(plan, settings.Rounds, callbacks);
    // A run ended by its budget, a limit or a stop is ranked here from all its rounds; an earlier
    // check's ranking may lack the latest ones.
    ProfileResult profile = outcome.End == RankEnd::Resolved && checked
                                ? std::move(*checked)
                                : RankProfileRounds(members, settings.Lengths, outcome.Series, outcome.Judged);
    profile.ElapsedSeconds = outcome.ElapsedSeconds;
    profile.End = outcome.End;
    profile.WorkerFaults = std::move(outcome.Faults);
    return profile;
}

ProfileStringSets::ProfileStringSets(const std::vector<int>& lengths) {
    sets_.reserve(lengths.size());
    for (int length : lengths) sets_.emplace_back(length);
}

RoundSamples TimeProfileRound(const std::vector<RankMember>& members, const ProfileStringSets& sets,
                              const ProfileRunSettings& settings, std::uint64_t round) {
    const RankRunSettings& rounds = settings.Rounds;
    const std::size_t n = members.size();
    const std::size_t lengths = settings.Lengths.size();
    // The sets are looked up by the lengths' index, so a differing count would pair strings with
    // the wrong length or none.
    if (sets.Size() != lengths) throw Error("A profile's round needs the strings of every length");
    const RoundPlacement placement = rounds.Place ? PlacementOf(rounds.Seed, round) : RoundPlacement{};
    RoundSamples samples;
    samples.Members.assign(n, std::vector<double>(lengths));
    samples.Baseline.resize(lengths);
    for (std::size_t i : ProfileLengthOrder(rounds.Seed, round, lengths)) {
        const int length = settings.Lengths[i];
        const int passes = LengthSamplePasses(length);
        // The placed copy must outlive the member loop, since the span below points into it; each
        // length gets a fresh one.
        std::optional<PlacedStrings> placed;
        if (rounds.Place) placed.emplace(sets.At(i).Strings(), placement.Strings[Workload::Bench1]);
        const std::span<const CountedString> strings = placed ? placed->Strings() : sets.At(i).Strings();
        for (std::size_t entry : ProfileMemberOrder(rounds.Seed, round, i, n)) {
            const double ns = TimeRoundEntry(members, entry, strings, passes, LengthSampleCalls(length),
                                             rounds.Place ? std::optional<std::size_t>(placement.Stack[Workload::Bench1])
                                                          : std::nullopt);
            (entry == n ? samples.Baseline[i] : samples.Members[entry][i]) = ns;
        }
    }
    return samples;
}

}  // namespace casewright
