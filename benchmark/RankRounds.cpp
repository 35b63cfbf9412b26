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
        const bool baseline = entry == n;
        const UpperCaseFunction function = baseline ? &HarnessBaseline : members[entry].Entry;
        const std::size_t loop = baseline ? BaselineTimingLoop : RankTimingLoop(members[entry], entry);
        for (Workload w : AllWorkloads) {
            std::int64_t count = 0;
            try {
                // Each member (and the baseline) through a timing loop of its own, the one
                // Benchmark All times it through (its row's), so that no member's speed depends
                // on which others its worker timed. Without a placement, the workload's own
                // strings where the memory manager put them, the frame where the caller's puts it.
                count = settings.Place
                            ? TimeStringsAtDepth(placement.Stack[w], loop, function, sets.Of(w), settings.Passes[w], 1).front()
                            : TimeStringsInLoop(loop, function, WorkloadStrings(w), settings.Passes[w], 1).front();
            } catch (const std::exception& error) {
                throw Error((baseline ? std::string(BaselineName) : members[entry].Name) + ": " + ErrorMessage(error));
            }
            const double ns = NsPerCall(count, RankCallsPerSample(w, settings.Passes[w]));
            (baseline ? times.Baseline[w] : times.Members[entry][w]) = ns;
        }
    }
    return times;
}

RankResult RunRank(const std::vector<RankMember>& members, const RankRunSettings& settings,
                   const RankCallbacks& callbacks, RoundTimer* timer) {
    KnownCounterFrequency();
    if (members.empty()) throw Error("No candidates to rank");
    const auto seconds = callbacks.Seconds ? callbacks.Seconds : std::function<double()>(&SteadySeconds);
    const double start = seconds();
    const std::size_t n = members.size();

    std::vector<PerWorkload<std::vector<double>>> roundNs(n);
    PerWorkload<std::vector<double>> baselineNs;
    std::vector<RoundPlacement> placements;
    int nextCheck = settings.MinRounds;
    RankEnd end = RankEnd::Budget;
    double elapsed = 0;
    double lastRound = 0;
    std::optional<RankResult> checked;
    // A run by blocks: the rounds of the block under way, of a whole block, and where it began.
    RankRunSettings blockSettings = settings;
    blockSettings.Statistics.Blocks = 0;
    int blockRounds = 0;
    int roundsPerBlock = 0;
    double blockStart = start;
    double firstRoundEnd = start;
    const double firstBlockSeconds = settings.BudgetSeconds / static_cast<double>(RankRunBlocks);

    std::vector<std::string> faults;
    const auto stopRequested = [&] { return callbacks.StopRequested && callbacks.StopRequested(); };

    for (int round = 0;; ++round) {
        const double roundStart = seconds();
        RoundTimes times;
        try {
            times = timer ? timer->Time(static_cast<std::uint64_t>(round))
                          : TimeRankRound(members, settings, static_cast<std::uint64_t>(round));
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
        if (settings.Place) placements.push_back(PlacementOf(settings.Seed, static_cast<std::uint64_t>(round)));
        for (std::size_t m = 0; m < n; ++m)
            for (Workload w : AllWorkloads) roundNs[m][w].push_back(times.Members[m][w]);
        for (Workload w : AllWorkloads) baselineNs[w].push_back(times.Baseline[w]);
        if (timer) ++blockRounds;
        const int rounds = round + 1;
        const double now = seconds();
        elapsed = now - start;
        lastRound = now - roundStart;

        if (callbacks.Progress) {
            RankProgress progress;
            progress.Round = rounds;
            progress.ElapsedSeconds = elapsed;
            for (Workload w : AllWorkloads) {
                std::vector<std::vector<double>> ns;
                for (const auto& member : roundNs) ns.push_back(member[w]);
                progress.Leader[w] = members[LeaderOf(ns)].Name;
            }
            callbacks.Progress(progress);
        }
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
        if (timer) {
            // The first block's length counts from the end of its first round: the worker's
            // start-up is not a round's time.
            if (blockRounds == 1) firstRoundEnd = now;
            const bool blockEnds = roundsPerBlock > 0 ? blockRounds >= roundsPerBlock
                                                      : now - firstRoundEnd >= firstBlockSeconds;
            if (!blockEnds) continue;
            timer->EndBlock();
            if (roundsPerBlock == 0) roundsPerBlock = blockRounds;
            blockRounds = 0;
            ++blockSettings.Statistics.Blocks;
            lastStep = now - blockStart;
            blockStart = now;
            judged = &blockSettings;
        }
        if (n > 1 && rounds >= nextCheck) {
            // Checks grow apart with the rounds, so that their cost stays a small part of the
            // run; a quick screen with a tenth of the resamples comes first.
            nextCheck = rounds + std::max({settings.CheckEvery, rounds / 4, 1});
            RankRunSettings screen = *judged;
            screen.Statistics.Groups = false;
            screen.Statistics.Bootstrap.Resamples = std::max<std::size_t>(settings.Statistics.Bootstrap.Resamples / 10, 1);
            if (AllResolved(RankRounds(members, roundNs, baselineNs, screen))) {
                checked = RankRounds(members, roundNs, baselineNs, *judged);
                if (AllResolved(*checked)) {
                    end = RankEnd::Resolved;
                    break;
                }
            }
        }
        if (elapsed + lastStep > settings.BudgetSeconds) {
            end = RankEnd::Budget;
            break;
        }
    }
    if (timer && blockRounds > 0) {
        // A block cut short by a stop still counts as one.
        timer->EndBlock();
        ++blockSettings.Statistics.Blocks;
    }
    if (baselineNs[Workload::Bench1].empty()) {
        std::string message = "The Rank could not time a round:";
        for (std::size_t i = 0; i < faults.size(); ++i) message += (i == 0 ? " " : "; ") + faults[i];
        throw Error(message);
    }
    RankResult result = end == RankEnd::Resolved && checked
                            ? std::move(*checked)
                            : RankRounds(members, roundNs, baselineNs, timer ? blockSettings : settings);
    result.ElapsedSeconds = elapsed;
    result.End = end;
    result.Placements = std::move(placements);
    result.WorkerFaults = std::move(faults);
    return result;
}

}  // namespace casewright
