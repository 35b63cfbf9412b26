/*
 * Works out the figures of a Rank from the times of its rounds. RankRounds checks the input and
 * hands one workload after another to RankOneSet, which has RankMembers order the members and adds
 * the baseline's median, the net times and the signs of disturbance. Two orders live side by side:
 * Order lists member indices by place, while Members keeps the order in which the members were
 * passed in. A round index must mean the same round for the members and the baseline.
 */
#include "results/RankRun.h"

#include <algorithm>
#include <cmath>

#include "platform/Error.h"

namespace casewright {

namespace {

// The median over rounds of time less baseline. The baseline is timed in the same rounds, so
// its own uncertainty is in the per-round differences: a net below 0 stands only when the
// distribution-free 95 % interval over the blocks of those differences lies below 0 as well
// (which needs MinimumIntervalValues blocks); else it is 0, not told from the baseline.
double NetOf(const std::vector<double>& times, const std::vector<double>& baseline, const RankSettings& statistics) {
    const std::vector<double> net = NetTimes(times, baseline);
    const double median = Median(std::span<const double>(net));
    if (median >= 0) return median;
    const std::vector<double> blocks = BlockMedians(net, statistics.Blocks);
    const OrderInterval interval = OrderStatisticInterval(blocks, statistics.Bootstrap.Confidence);
    // A median of -0.02 with an interval of -0.05 to 0.01 gives 0; with -0.05 to -0.01 it stands
    // as -0.02. Too few blocks leave Reaches false, which also gives 0.
    return interval.Reaches && interval.Interval.High < 0 ? median : 0;
}

RankDisturbance DisturbanceOf(const std::vector<std::vector<double>>& times, const std::vector<double>& baseline,
                              std::size_t blocks) {
    RankDisturbance seen;
    if (!baseline.empty()) {
        const std::vector<double> medians = BlockMedians(baseline, blocks);
        const double typical = Median(std::span<const double>(medians));
        const auto [low, high] = std::minmax_element(medians.begin(), medians.end());
        // Block medians of 2.28, 2.30 and 2.35 spread 0.07 around 2.30, about 3 %. The guard keeps
        // a zero median from dividing.
        if (typical > 0) seen.BaselineDriftPercent = (*high - *low) / typical * 100;
    }
    // Returns with the baseline's drift already filled in and the round count untouched.
    if (times.size() < MinimumFactorMembers) return seen;
    std::vector<double> medians;
    for (const std::vector<double>& row : times) medians.push_back(Median(std::span<const double>(row)));
    std::vector<double> factors, relative;
    for (std::size_t r = 0; r < times[0].size(); ++r) {
        relative.clear();
        // Dividing by the member's own median puts fast and slow members on one scale. The median
        // over the members then moves when most of them ran slower or faster in that round, not
        // when a single one did. Rows must be as long as the first, which sets the number of
        // rounds.
        for (std::size_t m = 0; m < times.size(); ++m) relative.push_back(times[m][r] / medians[m]);
        factors.push_back(Median(std::span<const double>(relative)));
    }
    const double typical = Median(std::span<const double>(factors));
    for (double f : factors)
        if (std::fabs(f / typical - 1) * 100 > DisturbedRoundPercent) ++seen.DisturbedRounds;
    return seen;
}

}  // namespace

std::int64_t RankCallsPerSample(Workload workload, int passes) {
    // Widened before multiplying, so the product is formed in 64 bits rather than in int.
    return std::int64_t{passes} * static_cast<std::int64_t>(WorkloadStrings(workload).size());
}

SetRanking RankOneSet(const std::vector<std::vector<double>>& times, const std::vector<double>& baselineNs,
                      const RankSettings& statistics) {
    SetRanking set;
    WorkloadRanking& ranking = set.Ranking;
    ranking.BaselineRoundNs = baselineNs;
    ranking.Baseline = BootstrapMedian(ranking.BaselineRoundNs, statistics.Bootstrap);
    const Ranking ranked = RankMembers(times, statistics);
    ranking.Pairs = ranked.Pairs;
    ranking.ResolutionPercent = ranked.ResolutionPercent;
    ranking.Blocks = ranked.Blocks;
    ranking.MinimumBlocks = ranked.MinimumBlocks;
    ranking.Resolvable = ranked.Resolvable;
    ranking.Disturbance = DisturbanceOf(times, ranking.BaselineRoundNs, statistics.Blocks);
    // Sized beforehand because the loop goes by place and writes to the member's own index, which
    // can be any slot.
    set.Members.resize(times.size());
    const double fastest = ranked.Members.front().Time.Median;
    for (std::size_t place = 0; place < ranked.Members.size(); ++place) {
        const RankedMember& r = ranked.Members[place];
        ranking.Order.push_back(r.Member);
        RankedWorkload& figures = set.Members[r.Member];
        figures.RoundNs = times[r.Member];
        figures.Time = r.Time;
        figures.NetNs = NetOf(figures.RoundNs, ranking.BaselineRoundNs, statistics);
        figures.Place = place + 1;
        figures.Group = r.Group;
        // Medians of 8.901 and 8.812 give 1.0 %; the fastest itself gets 0.
        figures.SlowerPercent = fastest > 0 ? (r.Time.Median / fastest - 1) * 100 : 0;
        figures.Leader = r.Leader;
        figures.LeaderRatio = r.VersusLeader.Ratio;
        figures.ApartFromLeader = r.ApartFromLeader;
    }
    return set;
}

RankSettings RoundStatistics(const RankFigureSettings& settings) {
    // Every interval resamples the same rounds, drawn from the run's own seed.
    RankSettings statistics = settings.Statistics;
    statistics.Bootstrap.Seed = settings.Seed;
    return statistics;
}

RankResult RankRounds(const std::vector<RankMember>& members,
                      const std::vector<PerWorkload<std::vector<double>>>& roundNs,
                      const PerWorkload<std::vector<double>>& baselineNs, const RankFigureSettings& settings) {
    if (members.empty()) throw Error("No candidates to rank");
    if (roundNs.size() != members.size()) throw Error("Rounds of every member are needed to rank them");
    const RankSettings statistics = RoundStatistics(settings);
    RankResult result;
    result.Seed = settings.Seed;
    result.Rounds = static_cast<int>(baselineNs[Workload::Bench1].size());
    // Blocks of 0 means one block per round, and a larger setting is cut to the rounds there are:
    // 25 rounds give 25 blocks for a setting of 0 or 40.
    result.Blocks = std::min<std::size_t>(statistics.Blocks == 0 ? result.Rounds : statistics.Blocks,
                                          static_cast<std::size_t>(result.Rounds));
    result.Members.resize(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) result.Members[m].Member = members[m];
    for (Workload w : AllWorkloads) {
        std::vector<std::vector<double>> times;
        for (const auto& rounds : roundNs) times.push_back(rounds[w]);
        SetRanking set = RankOneSet(times, baselineNs[w], statistics);
        WorkloadRanking& ranking = result.Workloads[w];
        // This overwrites the whole ranking, so Passes and CallsPerSample must be set after it.
        ranking = std::move(set.Ranking);
        ranking.Passes = settings.Passes[w];
        ranking.CallsPerSample = RankCallsPerSample(w, settings.Passes[w]);
        for (std::size_t m = 0; m < members.size(); ++m) result.Members[m].Workloads[w] = std::move(set.Members[m]);
    }
    return result;
}

}  // namespace casewright
