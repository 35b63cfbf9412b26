/*
 * Turns the times of members, taken round by round, into a ranking with intervals, tests and tie
 * groups. RankMembers drives the rest: it checks the times, divides out the rounds' common
 * factors, reduces each member to block medians, sorts by these, compares neighbours and finally
 * forms the groups. The comparisons go back to the raw times, since a ratio within one round
 * already cancels what both members share. The functions keep no state between calls: a bootstrap
 * builds its engine anew from the seed, so equal input gives equal output. RoundOrder stands apart
 * from this path and serves the timing of the rounds.
 */
#include "results/RankStatistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/Error.h"

namespace casewright {
namespace {

// The exact distribution is used up to this many differences.
constexpr std::size_t ExactWilcoxonLimit = 50;

// Pairing goes by index, so equal length is the precondition for ratios and net times. Two empty
// samples pass here, which is why ComparePair checks for rounds itself.
void RequireSameRounds(std::span<const double> a, std::span<const double> b) {
    if (a.size() != b.size())
        throw Error("Samples of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                    " rounds cannot be paired");
}

void RequireBootstrapSettings(const BootstrapSettings& settings) {
    if (settings.Resamples == 0) throw Error("A bootstrap needs at least one resample");
    // Written as a negated range check so that NaN, which fails both comparisons, is rejected too.
    if (!(settings.Confidence > 0 && settings.Confidence < 1))
        throw Error("A confidence level must lie between 0 and 1");
}

// The median of values already in order.
double SortedMedian(const std::vector<double>& sorted) {
    // Needs at least one value: with n = 0 the index n / 2 - 1 would wrap around. The callers
    // check for an empty sample before they sort.
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double SortedQuantile(const std::vector<double>& sorted, double p) {
    // The position is fractional: with 2000 values and p = 0.025 it is 0.025 * 1999 = 49.975, so
    // the result lies 0.975 of the way from sorted[49] to sorted[50].
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // At p = 1, or with a single value, there is no upper neighbour to interpolate towards.
    if (below + 1 >= sorted.size()) return sorted.back();
    const double fraction = position - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

// 2 min(P(R+ <= r), P(R+ >= r)) for n differences without ties, from the number of subsets of
// the ranks 1..n with each sum, over 2^n. At the centre both exceed one half (or one is exactly
// a half), so the p value is 1 there without a case of its own.
double ExactTwoSidedPValue(std::size_t n, std::uint64_t positiveRankSum) {
    const std::size_t maximum = n * (n + 1) / 2;
    // ways[s] counts the subsets of the ranks seen so far whose sum is s; the empty subset gives
    // ways[0] = 1. For n = 3 the counts for sums 0 to 6 end as 1, 1, 1, 2, 1, 1, 1, together 2^3 =
    // 8.
    std::vector<std::uint64_t> ways(maximum + 1, 0);
    ways[0] = 1;
    for (std::size_t rank = 1; rank <= n; ++rank) {
        // The sums run downwards so that ways[sum - rank] has not yet taken in this rank; running
        // upwards would use one rank several times. As rank is at least 1, the unsigned sum stops
        // before it could wrap.
        for (std::size_t sum = maximum; sum >= rank; --sum) ways[sum] += ways[sum - rank];
    }
    // Both tails include the observed sum itself. The counts add up to 2^n, which fits 64 bits and
    // converts to double exactly because the caller admits at most ExactWilcoxonLimit differences.
    // For n = 3 and a rank sum of 6, atLeast is 1 and p = 2 * 1 / 8 = 0.25.
    std::uint64_t atMost = 0;
    std::uint64_t atLeast = 0;
    for (std::size_t sum = 0; sum <= maximum; ++sum) {
        if (sum <= positiveRankSum) atMost += ways[sum];
        if (sum >= positiveRankSum) atLeast += ways[sum];
    }
    const double all = std::ldexp(1.0, static_cast<int>(n));
    return std::min(1.0, 2 * static_cast<double>(std::min(atMost, atLeast)) / all);
}

}  // namespace

double Median(std::span<const double> values) {
    if (values.empty()) throw Error("The median of no values is undefined");
    // Sorts a copy: callers pass series in round order, and that order carries the pairing between
    // members.
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return SortedMedian(sorted);
}

double Quantile(std::span<const double> values, double p) {
    if (values.empty()) throw Error("A quantile of no values is undefined");
    if (!(p >= 0 && p <= 1)) throw Error("A quantile's fraction must lie between 0 and 1");
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return SortedQuantile(sorted, p);
}

std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t bound) {
    if (bound == 0) throw Error("An index below 0 does not exist");
    // 2^64 mod bound, computed in 64 bits as (2^64 - bound) mod bound.
    const std::uint64_t excess = (0 - bound) % bound;
    // Accepting x up to this limit leaves a count of outputs that is a multiple of bound, so each
    // remainder is equally likely. For bound = 6, 2^64 mod 6 is 4, and the 2^64 - 4 accepted
    // outputs divide evenly by 6. A power of two gives excess 0 and rejects nothing.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - excess;  // accept x <= limit
    std::uint64_t x;
    do x = engine();
    while (x > limit);
    return x % bound;
}

MedianInterval BootstrapMedian(std::span<const double> values, const BootstrapSettings& settings) {
    if (values.empty()) throw Error("The median of no values is undefined");
    RequireBootstrapSettings(settings);
    std::mt19937_64 engine(settings.Seed);
    const std::size_t n = values.size();
    std::vector<double> resample(n);
    std::vector<double> medians(settings.Resamples);
    for (double& median : medians) {
        // Each slot is overwritten from the untouched values, so sorting the buffer in the
        // previous pass has no influence on this draw. The indices depend only on the seed and n,
        // not on the values.
        for (double& value : resample) value = values[UniformIndex(engine, n)];
        std::sort(resample.begin(), resample.end());
        median = SortedMedian(resample);
    }
    std::sort(medians.begin(), medians.end());
    MedianInterval result;
    // The stated median is that of the values themselves, not the centre of the resampled medians,
    // so it does not change with the seed.
    result.Median = Median(values);
    result.Low = SortedQuantile(medians, (1 - settings.Confidence) / 2);
    result.High = SortedQuantile(medians, (1 + settings.Confidence) / 2);
    return result;
}

OrderInterval OrderStatisticInterval(std::span<const double> values, double confidence) {
    if (values.empty()) throw Error("The median of no values is undefined");
    if (!(confidence > 0 && confidence < 1)) throw Error("A confidence level must lie between 0 and 1");
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double tail = (1 - confidence) / 2;
    // P(Binomial(n, 1/2) <= j) for j = 0, 1, ..., while it stays within the tail; each term
    // from its logarithm, which stays finite however many values there are.
    const double count = static_cast<double>(n);
    // The chance of exactly j successes, n! / (j! (n - j)!) / 2^n, with lgamma(x + 1) as the
    // logarithm of x!.
    const auto term = [&](std::size_t j) {
        const double k = static_cast<double>(j);
        return std::exp(std::lgamma(count + 1) - std::lgamma(k + 1) - std::lgamma(count - k + 1) - count * std::log(2.0));
    };
    std::size_t l = 0;
    double cumulative = term(0);
    // On entry to each pass cumulative is P(X <= l), so passing the test proves l + 1 usable. For
    // n = 16 at 95 % the tail is 0.025: P(X <= 3) = 697 / 65536 = 0.011 passes, P(X <= 4) = 2517 /
    // 65536 = 0.038 stops, and l is 4. The cap at n / 2 keeps the lower end from crossing the
    // upper one.
    while (l < n / 2 && cumulative <= tail) {
        ++l;
        cumulative += term(l);
    }
    OrderInterval result;
    result.Interval.Median = SortedMedian(sorted);
    result.Reaches = l >= 1;
    // For l = 4 of 16 values this gives the indices 3 and 12, the 4th value from either end. With
    // l = 0, as for 5 values where 1 / 32 already exceeds 0.025, it falls back to the smallest and
    // the largest value.
    const std::size_t low = l >= 1 ? l - 1 : 0;  // 0-based index of x(l)
    result.Interval.Low = sorted[low];
    result.Interval.High = sorted[n - 1 - low];
    return result;
}

MedianInterval WidenedInterval(const MedianInterval& bootstrap, std::span<const double> values, double confidence) {
    // Reaches is dropped here, so with too few values the result spans their range without holding
    // the confidence. The confidence passed should be the one the bootstrap interval was made
    // with.
    const MedianInterval order = OrderStatisticInterval(values, confidence).Interval;
    return {bootstrap.Median, std::min(bootstrap.Low, order.Low), std::max(bootstrap.High, order.High)};
}

std::size_t MinimumResolvingBlocks(std::size_t pairs, double alpha) {
    if (pairs == 0) return 0;
    // Starts at the interval's own need and then grows until the best possible p lies strictly
    // below the level, as the tests in RankMembers compare strictly. One pair at 0.05 needs 6
    // blocks (2 / 64 = 0.031); 120 pairs need 13, since 2 / 2^12 = 0.00049 is still above 0.05 /
    // 120 = 0.00042 and 2 / 2^13 = 0.00024 is below. The loop ends only for an alpha above 0.
    std::size_t blocks = MinimumIntervalValues;
    while (std::ldexp(2.0, -static_cast<int>(blocks)) >= alpha / static_cast<double>(pairs)) ++blocks;
    return blocks;
}

std::vector<double> RoundRatios(std::span<const double> a, std::span<const double> b) {
    RequireSameRounds(a, b);
    std::vector<double> ratios(a.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        // The negated conjunction also catches NaN. ComparePair relies on this check before it
        // takes logarithms.
        if (!(a[r] > 0 && b[r] > 0 && std::isfinite(a[r]) && std::isfinite(b[r])))
            throw Error("Round " + std::to_string(r) + " holds a time that is not a positive number");
        ratios[r] = a[r] / b[r];
    }
    return ratios;
}

std::vector<double> NetTimes(std::span<const double> times, std::span<const double> baseline) {
    RequireSameRounds(times, baseline);
    std::vector<double> net(times.size());
    // A net time may come out at or below 0 and is passed on as it is, so the result does not meet
    // the precondition of RoundRatios.
    for (std::size_t r = 0; r < times.size(); ++r) net[r] = times[r] - baseline[r];
    return net;
}

double WilcoxonSignedRankPValue(std::span<const double> differences) {
    std::vector<double> nonZero;
    for (double d : differences)
        if (d != 0) nonZero.push_back(d);
    // Dropping a zero rules out the exact distribution even when the remaining differences have no
    // ties.
    const bool zeros = nonZero.size() != differences.size();
    const std::size_t n = nonZero.size();
    if (n == 0) return 1;

    // Rank by absolute value, equal ones sharing their mean rank (kept doubled, so integral).
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return std::fabs(nonZero[x]) < std::fabs(nonZero[y]); });
    std::uint64_t doubledPositive = 0;
    std::uint64_t doubledNegative = 0;
    double tieTerm = 0;  // sum over tie groups of t^3 - t
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first;
        while (last + 1 < n && std::fabs(nonZero[order[last + 1]]) == std::fabs(nonZero[order[first]])) ++last;
        // Positions first to last hold the ranks first + 1 to last + 1, and twice their mean is
        // the sum of these two. A tie at positions 1 and 2 shares rank 2.5, kept as 1 + 1 + 2 + 1
        // = 5, and adds 2^3 - 2 = 6 to the tie term.
        const std::uint64_t doubledRank = first + 1 + last + 1;
        for (std::size_t k = first; k <= last; ++k)
            (nonZero[order[k]] > 0 ? doubledPositive : doubledNegative) += doubledRank;
        const double t = static_cast<double>(last - first + 1);
        tieTerm += t * t * t - t;
        first = last + 1;
    }

    // Without ties each doubled rank is even, so the halving loses nothing.
    if (!zeros && tieTerm == 0 && n <= ExactWilcoxonLimit) return ExactTwoSidedPValue(n, doubledPositive / 2);

    const double count = static_cast<double>(n);
    const double t = static_cast<double>(std::min(doubledPositive, doubledNegative)) / 2;
    const double mean = count * (count + 1) / 4;
    const double variance = (count * (count + 1) * (2 * count + 1) - tieTerm / 2) / 24;
    if (variance <= 0) return 1;
    const double z = (t - mean) / std::sqrt(variance);
    // erfc(|z| / sqrt(2)) equals 2 (1 - Phi(|z|)) and keeps its precision for large |z|, where
    // subtracting from 1 would lose it.
    return std::min(1.0, std::erfc(std::fabs(z) / std::sqrt(2.0)));
}

std::vector<double> HolmAdjusted(std::span<const double> pValues) {
    for (double p : pValues)
        if (!(p >= 0 && p <= 1)) throw Error("A p value must lie between 0 and 1");
    const std::size_t m = pValues.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return pValues[x] < pValues[y]; });
    std::vector<double> adjusted(m);
    double running = 0;
    for (std::size_t j = 0; j < m; ++j) {
        // The running maximum keeps a larger p value from ending with a smaller adjusted one. For
        // 0.01, 0.04, 0.03 the sorted products are 3 * 0.01 = 0.03, 2 * 0.03 = 0.06 and 1 * 0.04 =
        // 0.04; the last is raised to 0.06, which gives 0.03, 0.06, 0.06 in input order. An empty
        // family gives an empty result, which a ranking of one member relies on.
        running = std::max(running, std::min(1.0, static_cast<double>(m - j) * pValues[order[j]]));
        adjusted[order[j]] = running;
    }
    return adjusted;
}

std::vector<std::vector<double>> WithoutRoundFactors(std::vector<std::vector<double>> rows) {
    if (rows.size() < 2) return rows;
    const std::size_t rounds = rows[0].size();
    if (rounds < 2) return rows;
    std::vector<double> medians;
    for (const std::vector<double>& row : rows) {
        if (row.size() != rounds) return rows;
        medians.push_back(Median(row));
        // The medians become divisors below, so one that is not positive leaves the whole set
        // unchanged.
        if (medians.back() <= 0) return rows;
    }
    // The results go to a copy because the factors of later rows must still come from the times as
    // measured, not from rows already corrected.
    std::vector<std::vector<double>> steady = rows;
    std::vector<double> relative, factors(rounds);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i's factors come from the other rows only: with its own movement in its factor, a
        // row that is the median one in most rounds would be divided flat.
        for (std::size_t r = 0; r < rounds; ++r) {
            relative.clear();
            for (std::size_t j = 0; j < rows.size(); ++j)
                if (j != i) relative.push_back(rows[j][r] / medians[j]);
            factors[r] = Median(relative);
        }
        // Factors relative to the run's typical round, so that the times keep their level.
        const double typical = Median(factors);
        if (typical <= 0) continue;
        // If the other rows stand at twice their medians in round r and the typical factor is 1, a
        // time of 24 becomes 24 * 1 / 2 = 12. A round without a positive factor keeps its time.
        for (std::size_t r = 0; r < rounds; ++r)
            if (factors[r] > 0) steady[i][r] = rows[i][r] * typical / factors[r];
    }
    return steady;
}

std::vector<double> BlockMedians(std::span<const double> values, std::size_t blocks) {
    if (values.empty()) throw Error("A median needs at least one value");
    const std::size_t n = values.size();
    const std::size_t k = blocks == 0 ? n : std::min(n, blocks);
    std::vector<double> medians;
    medians.reserve(k);
    // Neighbouring blocks share the same integer bound, so no value is lost or counted twice, and
    // k <= n keeps each block from being empty. For n = 10 and k = 4 the bounds are 0, 2, 5, 7,
    // 10.
    for (std::size_t b = 0; b < k; ++b) medians.push_back(Median(values.subspan(b * n / k, (b + 1) * n / k - b * n / k)));
    return medians;
}

PairComparison ComparePair(std::span<const double> a, std::span<const double> b,
                           const BootstrapSettings& settings, std::size_t blocks) {
    // Comes before the logarithms because it raises on times that have none.
    const std::vector<double> ratios = RoundRatios(a, b);
    if (ratios.empty()) throw Error("A comparison needs at least one round");
    // log a - log b rather than log(a / b): negating the pair then negates every value exactly,
    // and rounds that are each other's swap (12.1 against 12.0, 12.0 against 12.1) tie exactly.
    std::vector<double> logRatios(ratios.size());
    for (std::size_t r = 0; r < a.size(); ++r) logRatios[r] = std::log(a[r]) - std::log(b[r]);
    PairComparison comparison;
    // The interval and the test use the same block bounds but separate medians: in a block with an
    // even number of rounds, the mean of the two middle log ratios is not in general the logarithm
    // of the middle ratios' mean.
    comparison.Ratio = BootstrapMedian(BlockMedians(ratios, blocks), settings);
    comparison.PValue = WilcoxonSignedRankPValue(BlockMedians(logRatios, blocks));
    return comparison;
}

namespace {

// The block log ratios of a pair, log a - log b per round, from each member's logs.
std::vector<double> BlockLogRatios(const std::vector<double>& logA, const std::vector<double>& logB, std::size_t blocks) {
    // Forms the differences exactly as ComparePair does, so a pair gets the same p value by either
    // path.
    std::vector<double> differences(logA.size());
    for (std::size_t r = 0; r < logA.size(); ++r) differences[r] = logA[r] - logB[r];
    return BlockMedians(differences, blocks);
}

// Strict on both sides: an interval that just touches 1 does not exclude it.
bool Excludes1(const MedianInterval& ratio) { return ratio.Low > 1 || ratio.High < 1; }

}  // namespace

Ranking RankMembers(std::span<const std::vector<double>> roundTimes, const RankSettings& settings) {
    if (roundTimes.empty()) throw Error("A ranking needs at least one member");
    const std::size_t rounds = roundTimes[0].size();
    if (rounds == 0) throw Error("A ranking needs at least one round");
    for (const std::vector<double>& times : roundTimes) {
        RequireSameRounds(roundTimes[0], times);
        // The ratio of a series to itself is discarded; the call is made for the errors it raises.
        RoundRatios(times, times);  // every time positive and finite
    }
    if (!(settings.Alpha > 0 && settings.Alpha < 1)) throw Error("A test's level must lie between 0 and 1");

    Ranking ranking;
    const std::size_t n = roundTimes.size();
    // The count actually formed, which is lower than settings.Blocks when there are fewer rounds.
    // The first member can stand for the others since their lengths were just found equal.
    ranking.Blocks = BlockMedians(roundTimes[0], settings.Blocks).size();
    // A single member has no pairs, so it needs 0 blocks and the run counts as resolvable.
    ranking.MinimumBlocks = MinimumResolvingBlocks(n - 1, settings.Alpha);
    ranking.Resolvable = ranking.Blocks >= ranking.MinimumBlocks;
    const double confidence = settings.Bootstrap.Confidence;
    std::vector<std::vector<double>> steady(roundTimes.begin(), roundTimes.end());
    // The corrected times feed only the medians, their intervals and the order; the comparisons
    // below take roundTimes.
    if (steady.size() >= MinimumFactorMembers) steady = WithoutRoundFactors(std::move(steady));
    for (std::size_t i = 0; i < steady.size(); ++i) {
        const std::vector<double> blocks = BlockMedians(steady[i], settings.Blocks);
        MedianInterval time = WidenedInterval(BootstrapMedian(blocks, settings.Bootstrap), blocks, confidence);
        if (blocks.size() < MinimumIntervalValues) {
            // No interval of the median reaches 95 % here: the rounds' own range, as measured.
            const auto [low, high] = std::minmax_element(roundTimes[i].begin(), roundTimes[i].end());
            // Widens rather than replaces: the median comes from corrected times and could lie
            // outside the measured range.
            time.Low = std::min(time.Low, *low);
            time.High = std::max(time.High, *high);
        }
        // The values follow the field order of RankedMember. Group 1 and the member itself as
        // leader are what the fastest keeps, as the grouping loop starts at the second place.
        ranking.Members.push_back({i, time, 1, i, {}, 1, false});
    }
    std::stable_sort(ranking.Members.begin(), ranking.Members.end(),
                     [](const RankedMember& x, const RankedMember& y) { return x.Time.Median < y.Time.Median; });

    const auto compare = [&](std::size_t slower, std::size_t faster) {
        PairComparison c = ComparePair(roundTimes[slower], roundTimes[faster], settings.Bootstrap, settings.Blocks);
        // ComparePair gives the bootstrap interval alone, so the block ratios are formed again to
        // widen it. The slower member comes first, which makes a ratio above 1 mean that it took
        // longer.
        c.Ratio = WidenedInterval(c.Ratio, BlockMedians(RoundRatios(roundTimes[slower], roundTimes[faster]), settings.Blocks),
                                  confidence);
        return c;
    };
    std::vector<double> pValues;
    for (std::size_t i = 0; i + 1 < ranking.Members.size(); ++i) {
        AdjacentPair pair;
        pair.Faster = ranking.Members[i].Member;
        pair.Slower = ranking.Members[i + 1].Member;
        pair.Comparison = compare(pair.Slower, pair.Faster);
        pValues.push_back(pair.Comparison.PValue);
        ranking.Pairs.push_back(pair);
    }
    // Holm's factors depend on the whole family, so no pair can be judged until all the p values
    // are collected.
    const std::vector<double> adjusted = HolmAdjusted(pValues);
    for (std::size_t i = 0; i < ranking.Pairs.size(); ++i) {
        AdjacentPair& pair = ranking.Pairs[i];
        pair.AdjustedPValue = adjusted[i];
        pair.Resolved = ranking.Resolvable && pair.AdjustedPValue < settings.Alpha && Excludes1(pair.Comparison.Ratio);
    }
    // RunResolutionPercent raises without pairs; a single member keeps the resolution 0.
    if (!ranking.Pairs.empty()) ranking.ResolutionPercent = RunResolutionPercent(ranking.Pairs);

    if (!ranking.Resolvable) {
        for (RankedMember& m : ranking.Members) m.Group = 0;
        return ranking;
    }
    // Without groups, each member stays in group 1 with itself as leader.
    if (!settings.Groups) return ranking;
    // Groups, fastest first. The signed-rank test is cheap and comes first; the interval is
    // drawn only for a pair the test resolves.
    const double family = static_cast<double>(n - 1);
    // Logarithms are taken once per member, so the many tests within a group need only
    // subtractions.
    std::vector<std::vector<double>> logs(n);
    for (std::size_t i = 0; i < n; ++i)
        for (double t : roundTimes[i]) logs[i].push_back(std::log(t));
    const auto testApart = [&](std::size_t slower, std::size_t faster) {
        const double p = std::min(1.0, family * WilcoxonSignedRankPValue(BlockLogRatios(logs[slower], logs[faster], settings.Blocks)));
        return p < settings.Alpha && Excludes1(compare(slower, faster).Ratio);
    };
    std::size_t first = 0;  // the place of the current group's fastest
    for (std::size_t place = 1; place < ranking.Members.size(); ++place) {
        RankedMember& member = ranking.Members[place];
        const RankedMember& leader = ranking.Members[first];
        member.Leader = leader.Member;
        // Compared before the group is decided, so a member that opens a new group keeps its ratio
        // to the previous group's fastest.
        member.VersusLeader = compare(member.Member, leader.Member);
        member.VersusLeaderAdjustedPValue = std::min(1.0, family * member.VersusLeader.PValue);
        member.ApartFromLeader = member.VersusLeaderAdjustedPValue < settings.Alpha && Excludes1(member.VersusLeader.Ratio);
        bool apart = member.ApartFromLeader;
        // A member not apart from the leader may still be apart from one in between. If C is
        // unresolved from A but resolved from B in the same group, C opens the next group while
        // its ApartFromLeader stays false.
        for (std::size_t other = first + 1; !apart && other < place; ++other)
            apart = testApart(member.Member, ranking.Members[other].Member);
        if (apart) {
            member.Group = leader.Group + 1;
            first = place;
        } else {
            member.Group = leader.Group;
        }
    }
    return ranking;
}

double RunResolutionPercent(std::span<const AdjacentPair> pairs) {
    if (pairs.empty()) throw Error("A resolution needs at least one pair");
    std::vector<double> reach;
    for (const AdjacentPair& pair : pairs) {
        const MedianInterval& ratio = pair.Comparison.Ratio;
        // For a median ratio of 1.02 with the interval 1.01 to 1.04, the farther end is 0.02 away,
        // which gives 0.02 / 1.02 = 1.96 %.
        reach.push_back(std::max(ratio.Median - ratio.Low, ratio.High - ratio.Median) / ratio.Median * 100);
    }
    return Median(reach);
}

std::string ResolutionText(double percent, char decimalPoint) {
    if (!(percent >= 0) || !std::isfinite(percent)) throw Error("A resolution must be a percentage");
    // Tenths, rounded up; the small allowance keeps 0.3 (3.0000000000000004 tenths) at 0.3.
    const auto tenths = static_cast<long long>(std::ceil(percent * 10 - 1e-9));
    // The digits are assembled from whole tenths, so the global locale has no say in the decimal
    // point: 0.27 gives 3 tenths and "0.3", 12 gives 120 tenths and "12.0".
    const std::string number = std::to_string(tenths / 10) + decimalPoint + std::to_string(tenths % 10);
    return "differences of " + number + " % or more are resolved";
}

std::vector<std::size_t> RoundOrder(std::uint64_t seed, std::uint64_t round, std::size_t members) {
    // Seeding from both the seed and the round number lets the order of one round be found without
    // going through the rounds before it.
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(round), static_cast<std::uint32_t>(round >> 32)};
    std::mt19937_64 engine(sequence);
    std::vector<std::size_t> order(members + 1);
    std::iota(order.begin(), order.end(), 0);
    // The bound i + 1 lets an entry stay in its place, which a uniform shuffle needs. With no
    // members the loop does not run and the order holds only the baseline's 0.
    for (std::size_t i = members; i >= 1; --i) std::swap(order[i], order[UniformIndex(engine, i + 1)]);
    return order;
}

}  // namespace casewright
