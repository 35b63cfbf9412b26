#include "benchmark/RankRounds.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "harness/HarnessBaseline.h"
#include "harness/StringPlacement.h"
#include "platform/Error.h"

namespace casewright {

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double NsPerCall(std::int64_t count, std::int64_t calls) {
    return static_cast<double>(count) * 1e9 / static_cast<double>(CounterFrequency) /
           static_cast<double>(calls);
}

// The set a round's samples of a workload convert: the workload's own, or a copy placed anew.
struct RoundSets {
    PerWorkload<std::optional<PlacedStrings>> Placed;
    std::span<const CountedString> Of(Workload w) const {
        return Placed[w] ? Placed[w]->Strings() : WorkloadStrings(w);
    }
};

// The index of the member with the lowest median over the rounds so far.
std::size_t LeaderOf(const std::vector<std::vector<double>>& rounds) {
    std::size_t leader = 0;
    double best = 0;
    for (std::size_t m = 0; m < rounds.size(); ++m) {
        const double median = Median(std::span<const double>(rounds[m]));
        if (m == 0 || median < best) {
            best = median;
            leader = m;
        }
    }
    return leader;
}

bool AllResolved(const RankResult& result) {
    for (Workload w : AllWorkloads)
        for (const AdjacentPair& pair : result.Workloads[w].Pairs)
            if (!pair.Resolved) return false;
    return true;
}

}  // namespace

RoundPlacement PlacementOf(std::uint64_t seed, std::uint64_t round) {
    // A stream apart from the round order's: the same words and one more.
    std::seed_seq words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(round), static_cast<std::uint32_t>(round >> 32),
                        0x504C4143u};
    std::mt19937_64 engine(words);
    const auto draw = [&] {
        return static_cast<std::size_t>(UniformIndex(engine, PlacementSpan / PlacementStep)) * PlacementStep;
    };
    RoundPlacement placement;
    for (Workload w : AllWorkloads) placement.Strings[w] = draw();
    for (Workload w : AllWorkloads) placement.Stack[w] = draw();
    return placement;
}

std::size_t RankTimingLoop(const RankMember& member, std::size_t place) {
    return TimingLoopOf(member.Entry).value_or(FirstSpareTimingLoop + place);
}

RankRunSettings ScreenSettings(const RankRunSettings& judged, const RankRunSettings& settings) {
    RankRunSettings screen = judged;
    screen.Statistics.Groups = false;
    screen.Statistics.Bootstrap.Resamples = std::max<std::size_t>(settings.Statistics.Bootstrap.Resamples / 10, 1);
    return screen;
}

double TimeRoundEntry(const std::vector<RankMember>& members, std::size_t entry,
                      std::span<const CountedString> strings, int passes, std::int64_t calls,
                      std::optional<std::size_t> stackBytes) {
    const bool baseline = entry == members.size();
    const UpperCaseFunction function = baseline ? &HarnessBaseline : members[entry].Entry;
    // Each member (and the baseline) through a timing loop of its own, the one Benchmark All
    // times it through (its row's), so that no member's speed depends on which others its
    // worker timed.
    const std::size_t loop = baseline ? BaselineTimingLoop : RankTimingLoop(members[entry], entry);
    std::int64_t count = 0;
    try {
        count = stackBytes ? TimeStringsAtDepth(*stackBytes, loop, function, strings, passes, 1).front()
                           : TimeStringsInLoop(loop, function, strings, passes, 1).front();
    } catch (const std::exception& error) {
        throw Error((baseline ? std::string(BaselineName) : members[entry].Name) + ": " + ErrorMessage(error));
    }
    return NsPerCall(count, calls);
}

RoundTimes TimeRankRound(const std::vector<RankMember>& members, const RankRunSettings& settings,
                         std::uint64_t round) {
    const std::size_t n = members.size();
    RoundSets sets;
    RoundPlacement placement;
    if (settings.Place) {
        placement = PlacementOf(settings.Seed, round);
        for (Workload w : AllWorkloads) sets.Placed[w].emplace(WorkloadStrings(w), placement.Strings[w]);
    }
    RoundTimes times;
    times.Members.resize(n);
    for (std::size_t entry : RoundOrder(settings.Seed, round, n)) {
        for (Workload w : AllWorkloads) {
            // Without a placement, the workload's own strings where the memory manager put them,
            // the frame where the caller's puts it.
            const double ns = TimeRoundEntry(
                members, entry, sets.Of(w), settings.Passes[w], RankCallsPerSample(w, settings.Passes[w]),
                settings.Place ? std::optional<std::size_t>(placement.Stack[w]) : std::nullopt);
            (entry == n ? times.Baseline[w] : times.Members[entry][w]) = ns;
        }
    }
    return times;
}

RoundLoopOutcome RunRounds(const RoundPlan& plan, const RankRunSettings& settings, const RankCallbacks& callbacks) {
    const auto seconds = callbacks.Seconds ? callbacks.Seconds : std::function<double()>(&SteadySeconds);
    const double start = seconds();
    const std::size_t n = plan.Members;
    const bool byBlocks = static_cast<bool>(plan.EndBlock);

    RoundLoopOutcome outcome;
    RoundSeries& series = outcome.Series;
    series.Members.assign(n, std::vector<std::vector<double>>(plan.Sets));
    series.Baseline.assign(plan.Sets, {});
    int nextCheck = settings.MinRounds;
    RankEnd end = RankEnd::Budget;
    double elapsed = 0;
    double lastRound = 0;
    // A run by blocks: the rounds of the block under way, of a whole block, and where it began.
    RankRunSettings blockSettings = settings;
    blockSettings.Statistics.Blocks = 0;
    int blockRounds = 0;
    int roundsPerBlock = 0;
    double blockStart = start;
    double firstRoundEnd = start;
    const double firstBlockSeconds = settings.BudgetSeconds / static_cast<double>(RankRunBlocks);

    std::vector<std::string>& faults = outcome.Faults;
    const auto stopRequested = [&] { return callbacks.StopRequested && callbacks.StopRequested(); };

    for (int round = 0;; ++round) {
        const double roundStart = seconds();
        RoundSamples times;
        try {
            times = plan.Time(static_cast<std::uint64_t>(round));
        } catch (const RoundLost& lost) {
            // The worker's block ends with the rounds it answered; a new worker times the same
            // round again, unless a stop came or the workers failed too often.
            faults.push_back(lost.what());
            if (blockRounds > 0) {
                ++blockSettings.Statistics.Blocks;
                blockRounds = 0;
            }
            blockStart = seconds();
            elapsed = blockStart - start;
            if (stopRequested()) {
                end = RankEnd::Stopped;
                break;
            }
            if (faults.size() > static_cast<std::size_t>(RankWorkerFaultsTolerated)) {
                end = RankEnd::WorkerFailed;
                break;
            }
            if (elapsed + lastRound > settings.BudgetSeconds) {
                end = RankEnd::Budget;
                break;
            }
            --round;
            continue;
        }
        for (std::size_t m = 0; m < n; ++m)
            for (std::size_t set = 0; set < plan.Sets; ++set) series.Members[m][set].push_back(times.Members[m][set]);
        for (std::size_t set = 0; set < plan.Sets; ++set) series.Baseline[set].push_back(times.Baseline[set]);
        if (byBlocks) ++blockRounds;
        const int rounds = round + 1;
        outcome.Rounds = rounds;
        const double now = seconds();
        elapsed = now - start;
        lastRound = now - roundStart;

        if (plan.Progress) plan.Progress(series, rounds, elapsed);
        if (stopRequested()) {
            end = RankEnd::Stopped;
            break;
        }
        if (settings.MaxRounds > 0 && rounds >= settings.MaxRounds) {
            end = RankEnd::Rounds;
            break;
        }
        // A single member has no pair to resolve: a few rounds give its figures.
        if (n == 1 && rounds >= std::max(settings.MinRounds, 1)) {
            end = RankEnd::Resolved;
            break;
        }
        // What the checks below see: the statistics over blocks run, or every round.
        const RankRunSettings* judged = &settings;
        double lastStep = lastRound;
        if (byBlocks) {
            // The first block's length counts from the end of its first round: the worker's
            // start-up is not a round's time.
            if (blockRounds == 1) firstRoundEnd = now;
            const bool blockEnds = roundsPerBlock > 0 ? blockRounds >= roundsPerBlock
                                                      : now - firstRoundEnd >= firstBlockSeconds;
            if (!blockEnds) continue;
            plan.EndBlock();
            if (roundsPerBlock == 0) roundsPerBlock = blockRounds;
            blockRounds = 0;
            ++blockSettings.Statistics.Blocks;
            lastStep = now - blockStart;
            blockStart = now;
            judged = &blockSettings;
        }
        if (n > 1 && rounds >= nextCheck) {
            // Checks grow apart with the rounds, so that their cost stays a small part of the
            // run.
            nextCheck = rounds + std::max({settings.CheckEvery, rounds / 4, 1});
            if (plan.AllResolved && plan.AllResolved(series, *judged)) {
                end = RankEnd::Resolved;
                break;
            }
        }
        if (elapsed + lastStep > settings.BudgetSeconds) {
            end = RankEnd::Budget;
            break;
        }
    }
    if (byBlocks && blockRounds > 0) {
        // A block cut short by a stop still counts as one.
        plan.EndBlock();
        ++blockSettings.Statistics.Blocks;
    }
    if (outcome.Rounds == 0) {
        std::string message = "The Rank could not time a round:";
        for (std::size_t i = 0; i < faults.size(); ++i) message += (i == 0 ? " " : "; ") + faults[i];
        throw Error(message);
    }
    outcome.End = end;
    outcome.ElapsedSeconds = elapsed;
    outcome.Judged = byBlocks ? blockSettings : settings;
    return outcome;
}

namespace {

// A Rank's rounds as the statistics take them: per member, per workload.
std::vector<PerWorkload<std::vector<double>>> WorkloadRounds(const RoundSeries& series) {
    std::vector<PerWorkload<std::vector<double>>> rounds(series.Members.size());
    for (std::size_t m = 0; m < rounds.size(); ++m)
        for (Workload w : AllWorkloads) rounds[m][w] = series.Members[m][WorkloadIndex(w)];
    return rounds;
}

PerWorkload<std::vector<double>> WorkloadBaseline(const RoundSeries& series) {
    PerWorkload<std::vector<double>> baseline;
    for (Workload w : AllWorkloads) baseline[w] = series.Baseline[WorkloadIndex(w)];
    return baseline;
}

}  // namespace

RoundSamples RoundSamplesOf(const RoundTimes& times) {
    RoundSamples samples;
    for (const PerWorkload<double>& member : times.Members)
        samples.Members.emplace_back(member.Items.begin(), member.Items.end());
    samples.Baseline.assign(times.Baseline.Items.begin(), times.Baseline.Items.end());
    return samples;
}

RankResult RunRank(const std::vector<RankMember>& members, const RankRunSettings& settings,
                   const RankCallbacks& callbacks, RoundTimer* timer) {
    KnownCounterFrequency();
    if (members.empty()) throw Error("No candidates to rank");
    RoundPlan plan;
    plan.Members = members.size();
    plan.Sets = WorkloadCount;
    plan.Time = [&](std::uint64_t round) {
        return RoundSamplesOf(timer ? timer->Time(round) : TimeRankRound(members, settings, round));
    };
    if (timer) plan.EndBlock = [timer] { timer->EndBlock(); };
    if (callbacks.Progress) {
        plan.Progress = [&](const RoundSeries& series, int rounds, double elapsed) {
            RankProgress progress;
            progress.Round = rounds;
            progress.ElapsedSeconds = elapsed;
            for (Workload w : AllWorkloads) {
                std::vector<std::vector<double>> ns;
                for (const auto& member : series.Members) ns.push_back(member[WorkloadIndex(w)]);
                progress.Leader[w] = members[LeaderOf(ns)].Name;
            }
            callbacks.Progress(progress);
        };
    }
    // A quick screen with a tenth of the resamples comes first; the full figures of a check
    // that resolves every pair are the Rank's.
    std::optional<RankResult> checked;
    plan.AllResolved = [&](const RoundSeries& series, const RankRunSettings& judged) {
        const auto rounds = WorkloadRounds(series);
        const auto baseline = WorkloadBaseline(series);
        if (!AllResolved(RankRounds(members, rounds, baseline, ScreenSettings(judged, settings)))) return false;
        checked = RankRounds(members, rounds, baseline, judged);
        return AllResolved(*checked);
    };
    RoundLoopOutcome outcome = RunRounds(plan, settings, callbacks);
    RankResult result = outcome.End == RankEnd::Resolved && checked
                            ? std::move(*checked)
                            : RankRounds(members, WorkloadRounds(outcome.Series), WorkloadBaseline(outcome.Series),
                                         outcome.Judged);
    result.ElapsedSeconds = outcome.ElapsedSeconds;
    result.End = outcome.End;
    if (settings.Place)
        for (int round = 0; round < outcome.Rounds; ++round)
            result.Placements.push_back(PlacementOf(settings.Seed, static_cast<std::uint64_t>(round)));
    result.WorkerFaults = std::move(outcome.Faults);
    return result;
}

}  // namespace casewright
