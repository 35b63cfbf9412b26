// The statistics of a ranking run: medians over rounds with seeded bootstrap intervals, paired
// per-round ratios with the Wilcoxon signed-rank test and Holm's correction, the ranking with
// tie groups, the run's resolution, and the seeded order of the members within each round.
//
// A round is the unit of every statistic here: each member and the baseline are timed once in
// every round, so times of different members in the same round share whatever the machine did
// in that moment. Every function is deterministic: random draws come from a std::mt19937_64
// seeded as documented below, and are turned into indices by UniformIndex, never by a standard
// distribution (whose algorithm the standard leaves to each library), so a run repeats
// exactly under any compiler and library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace casewright {

// The median: the middle value, or the mean of the two middle values of an even count.
// Raises Error on an empty sample.
double Median(std::span<const double> values);

// The p-th quantile (0 <= p <= 1) by linear interpolation between order statistics: with the
// values sorted, position p * (n - 1), interpolated between its neighbours (the default of
// numpy.percentile and R's type 7). Raises Error on an empty sample or p outside [0, 1].
double Quantile(std::span<const double> values, double p);

// An index in [0, bound) from the engine's raw 64-bit outputs: an output x is rejected while
// x >= 2^64 - (2^64 mod bound), and the first accepted one gives x mod bound. Unbiased, and the
// same on every platform. Raises Error when bound is 0.
std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t bound);

struct BootstrapSettings {
    std::size_t Resamples = 2000;
    std::uint64_t Seed = 1;
    double Confidence = 0.95;
};

// A median and its confidence interval.
struct MedianInterval {
    double Median = 0;
    double Low = 0;
    double High = 0;
};

// The median of the values and its percentile bootstrap interval. Method: an engine
// std::mt19937_64(settings.Seed); for each of settings.Resamples resamples, n indices drawn
// one after the other with UniformIndex(engine, n) (n the number of values) pick a resample of
// the values with replacement, and its median is kept. The interval is the (1 - c) / 2 and
// (1 + c) / 2 quantiles (Quantile above) of the kept medians, c = settings.Confidence.
// Resampling is over rounds: given the same seed and the same number of rounds, every member's
// interval draws the same rounds. Raises Error on an empty sample, no resamples or a
// confidence outside (0, 1).
MedianInterval BootstrapMedian(std::span<const double> values, const BootstrapSettings& settings);

// The distribution-free interval of a median: with the n values sorted, [x(l), x(n + 1 - l)] for
// the largest l at which the chance that fewer than l of n values fall below the true median,
// P(Binomial(n, 1/2) <= l - 1), is at most (1 - confidence) / 2. It holds its confidence for any
// distribution, where the bootstrap's percentile interval of a median is too narrow with few
// values (one value gives it no width at all). It needs n >= MinimumIntervalValues at 95 %:
// with fewer, no two order statistics reach the confidence, and the result is the values'
// range with Reaches false. Raises Error on an empty sample or a confidence outside (0, 1).
struct OrderInterval {
    MedianInterval Interval;
    bool Reaches = false;  // the interval holds the confidence asked for
};
OrderInterval OrderStatisticInterval(std::span<const double> values, double confidence);

// Values needed for a distribution-free 95 % interval of a median: 2 / 2^n <= 0.05 from n = 6.
inline constexpr std::size_t MinimumIntervalValues = 6;

// The interval of a median the ranking states: the bootstrap's, widened to hold the
// distribution-free one (OrderStatisticInterval), so that few blocks never give a narrower
// interval than they support. The median stays the bootstrap's (the values' median).
MedianInterval WidenedInterval(const MedianInterval& bootstrap, std::span<const double> values, double confidence);

// Per round: time of a / time of b in the same round. Raises Error when the samples differ in
// length or a time is not positive and finite.
std::vector<double> RoundRatios(std::span<const double> a, std::span<const double> b);

// Per round: time less the baseline's time of the same round. Raises Error when the samples
// differ in length.
std::vector<double> NetTimes(std::span<const double> times, std::span<const double> baseline);

// Per-round times of several members with the machine-wide factor of each round divided out:
// for row i, the factor of round r is the median over the other rows j of t_j[r] / median(t_j),
// taken relative to row i's median factor so that the times keep their level. Leaving the row
// itself out keeps its own movement in it: a row that is most rounds' median one would
// otherwise come out flat, and its interval with no width. A machine that runs at half speed for a
// stretch of the run moves every member's median by how many of its rounds fell there; with
// the factors out, a member's median is its level on the machine's typical round. Rows of
// unequal length, or fewer than two rows or rounds, are returned as they are.
std::vector<std::vector<double>> WithoutRoundFactors(std::vector<std::vector<double>> rows);

// Members needed before their rounds can tell the machine's factor from the members' own
// movements: with two, a round's factor is the pair's own difference.
inline constexpr std::size_t MinimumFactorMembers = 3;

// Two-sided p value of the Wilcoxon signed-rank test that the paired differences are
// symmetric about 0. Zero differences are dropped (Wilcoxon's own treatment) and the others are
// ranked by absolute value, equal ones sharing their mean rank; T is the smaller of the rank
// sums of the positive and the negative differences.
//  - Exact when there is no zero, no tie and at most 50 differences: the distribution of the
//    positive rank sum over all 2^n sign assignments, p = 2 min(P(R+ <= r), P(R+ >= r)), 1 at
//    the centre.
//  - Otherwise the normal approximation without continuity correction over the non-zero
//    differences: z = (T - n(n+1)/4) / sqrt((n(n+1)(2n+1) - sum over tie groups of
//    (t^3 - t)/2) / 24), p = 2 (1 - Phi(|z|)).
// This is scipy.stats.wilcoxon with its defaults (zero_method="wilcox", correction=False,
// method="auto"), except for tied samples of up to 50 differences: there scipy 1.10 keeps the
// exact distribution, truncating the half ranks, and later versions run a permutation test;
// here they take the normal approximation (scipy's method="approx"). 1 when no difference is
// non-zero, where scipy raises.
double WilcoxonSignedRankPValue(std::span<const double> differences);

// Holm's step-down adjustment of a family of p values, in the order given: with the p values
// sorted ascending, p(i) becomes max over j <= i of min(1, (m - j + 1) p(j)) (j from 1, m the
// family's size). A hypothesis is rejected at level alpha when its adjusted p is below alpha;
// this controls the family-wise error rate. Raises Error on a p value outside [0, 1].
std::vector<double> HolmAdjusted(std::span<const double> pValues);

// A comparison of members a and b over the same rounds.
struct PairComparison {
    MedianInterval Ratio;  // of the per-round ratios a / b, bootstrap as BootstrapMedian
    double PValue = 1;     // Wilcoxon signed-rank test on the per-round log ratios
};

// The medians of consecutive runs of values: the values split into min(n, blocks) blocks of
// consecutive values, block b holding positions [b n / k, (b + 1) n / k) (k the block count),
// each block's median in order. blocks == 0 keeps every value as its own block. Raises Error
// on an empty sample.
std::vector<double> BlockMedians(std::span<const double> values, std::size_t blocks);

// Compares a and b round by round, over `blocks` blocks of consecutive rounds (BlockMedians;
// 0: every round its own block). A block's value is the median of its rounds' ratios (and of
// their log ratios for the test): the machine's state that favours one member over another
// (the core's other thread busy or idle, say) lasts for seconds, so neighbouring rounds are not
// independent, and only blocks that each span such a stretch are near enough to independent
// for the interval and the test to hold between runs. The test runs on the log ratios log a - log b rather than
// the differences a - b: a machine that runs slower for a while slows both members of a round
// by the same factor, which scales their difference but leaves their ratio alone, so log
// ratios of different rounds are alike where differences are not. Taken as a difference of
// logarithms, swapping the pair negates each value exactly, so it gives the same p value (and
// the reciprocal ratios).
PairComparison ComparePair(std::span<const double> a, std::span<const double> b,
                           const BootstrapSettings& settings, std::size_t blocks = 0);

inline constexpr std::size_t RankBlocks = 16;

struct RankSettings {
    BootstrapSettings Bootstrap;
    double Alpha = 0.05;  // family-wise level of the adjacent pairs' tests
    // Blocks of consecutive rounds the pairs are compared over (ComparePair). Sixteen keeps
    // Wilcoxon's exact test able to reach Holm's level over a hundred and twenty pairs
    // (2 / 2^16 < 0.05 / 120), and makes a block of a 60 s run about 4 s long.
    std::size_t Blocks = RankBlocks;
    // Whether to form the tie groups (each member compared with its group's members); a check
    // that needs only the neighbour pairs leaves them out.
    bool Groups = true;
};

struct RankedMember {
    std::size_t Member = 0;  // index in the input
    MedianInterval Time;     // median over blocks of rounds, round factors out, and its interval
    std::size_t Group = 1;   // rank group, 1 for the fastest; 0 when the blocks resolve nothing
    // The member it was placed against: its group's fastest, or for a group's first member the
    // fastest of the group before (itself for the fastest of all). The ratio member / that one
    // (over blocks, interval widened as WidenedInterval), its p value times the n - 1 members
    // placed (Bonferroni), and whether the two are resolved apart.
    std::size_t Leader = 0;
    PairComparison VersusLeader;
    double VersusLeaderAdjustedPValue = 1;
    bool ApartFromLeader = false;
};

// The comparison of two neighbours of the ranking, the slower one over the faster one.
struct AdjacentPair {
    std::size_t Faster = 0;  // input indices
    std::size_t Slower = 0;
    PairComparison Comparison;  // ratio slower / faster
    double AdjustedPValue = 1;  // Holm over all adjacent pairs of the ranking
    bool Resolved = false;
};

struct Ranking {
    std::vector<RankedMember> Members;  // fastest first
    std::vector<AdjacentPair> Pairs;    // Pairs[i] between Members[i] and Members[i + 1]
    double ResolutionPercent = 0;       // RunResolutionPercent of the pairs; 0 without pairs
    std::size_t Blocks = 0;             // blocks of rounds compared
    // Blocks the members need before any pair can be resolved (MinimumResolvingBlocks), and
    // whether the run had them. Without them no pair is resolved, no member has a group (0),
    // and the members' intervals are their rounds' range.
    std::size_t MinimumBlocks = 0;
    bool Resolvable = false;
};

// Blocks needed before a family of `pairs` comparisons can resolve any: a 95 % interval needs
// MinimumIntervalValues blocks, and the exact signed-rank test of k blocks reaches p = 2 / 2^k
// at best, which must lie below alpha / pairs (the first step of Holm's and Bonferroni's
// corrections). 0 pairs need none.
std::size_t MinimumResolvingBlocks(std::size_t pairs, double alpha);

// Ranks members given their times per round (every member the same number of rounds, every
// time positive).
//  - Times: each member's median and bootstrap interval over its blocks of rounds (the
//    medians of settings.Blocks blocks, BlockMedians), with the rounds' machine-wide factors
//    divided out first (WithoutRoundFactors over all members) when there are at least
//    MinimumFactorMembers members. Over blocks, as the pairs: the interval then covers what
//    moves a member from one stretch of the run (or one worker process) to the next.
//  - Order: ascending by that median; equal medians keep the input order.
//  - Pairs: compared over settings.Blocks blocks of rounds (ComparePair).
//  - Resolved: a neighbour pair is resolved when its Holm-adjusted p (over the family of all
//    n - 1 adjacent pairs) is below settings.Alpha and the bootstrap interval of its ratio
//    excludes 1. Both must hold: the test alone would resolve a consistent difference too small
//    to be bounded away from 1, the interval alone ignores how many pairs are looked at.
//  - Groups, fastest first: a group is its fastest member and the members after it that are
//    resolved neither from that fastest nor from any other member of the group; the first
//    member resolved from one of them starts the next group. Resolved here: the signed-rank p
//    of the pair's block log ratios times n - 1 (Bonferroni over the n - 1 members placed after
//    the fastest, a family fixed before any result is seen, as the placing order is not) below
//    settings.Alpha, and the pair's widened ratio interval excluding 1. So no two members of a
//    group are resolved apart, and no chain of unresolved neighbours joins members that are.
//    A reader checks it from each member's ratio to its group's fastest (VersusLeader).
//  - With fewer blocks than MinimumResolvingBlocks(n - 1) nothing is resolved and no member
//    has a group; each member's interval is then its rounds' range.
// Every interval uses settings.Bootstrap (the same seed, so the same resampled rounds), widened
// to the distribution-free interval of its blocks (WidenedInterval).
// Raises Error when there is no member, no round, or rounds or times are not as above.
Ranking RankMembers(std::span<const std::vector<double>> roundTimes, const RankSettings& settings);

// The smallest relative difference the run could resolve, in %: for each pair the distance
// of its ratio interval's farther end from the median ratio, relative to that median (a true
// ratio at least that far from 1, seen with the same spread, gives an interval that excludes
// 1); the run's resolution is the median of that over the pairs. Raises Error without pairs.
double RunResolutionPercent(std::span<const AdjacentPair> pairs);

// "differences of 0.8 % or more are resolved": the percentage rounded up to one decimal, so
// that the text never claims finer than the run saw, written with the given decimal point.
std::string ResolutionText(double percent, char decimalPoint = '.');

// The order in which round `round` times the members and the baseline: a permutation of
// 0..members, where `members` stands for the baseline. Method: an engine std::mt19937_64
// seeded with std::seed_seq{low 32 bits of seed, high 32 bits of seed, low 32 bits of round,
// high 32 bits of round}; the identity permutation is shuffled by Fisher-Yates from the end:
// for i = members down to 1, swap entry i with entry UniformIndex(engine, i + 1).
std::vector<std::size_t> RoundOrder(std::uint64_t seed, std::uint64_t round, std::size_t members);

}  // namespace casewright
