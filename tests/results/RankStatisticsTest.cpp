// The statistics of a ranking run: medians, quantiles and the Wilcoxon signed-rank test against
// numpy's and scipy's values on fixed samples; the bootstrap and the round order against a
// second implementation of their documented method, and the bootstrap against the exact
// distribution of a resample's median; Holm's adjustment; tie groups on constructed rounds; the
// resolution and its text. One test reruns every sample through Debian's python and scipy.
#include "results/RankStatistics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/Error.h"
#include "support/ErrorOf.h"

namespace casewright::testing {
namespace {

// Debian's interpreter, which sees Debian's numpy and scipy.
constexpr char DebianPython[] = "/usr/bin/python3";

// (k + 1), negated for every k that is a multiple of `every`: distinct magnitudes, mixed signs.
std::vector<double> Alternating(int count, int every) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back((k + 1) * (k % every == 0 ? -1.0 : 1.0));
    return values;
}

std::vector<double> Generated(int count, const std::function<double(int)>& value) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back(value(k));
    return values;
}

// ---- Fixed samples and the values numpy and scipy (1.10.1) give for them ----

constexpr double QuantileFractions[] = {0, 0.025, 0.25, 0.5, 0.975, 1};

struct QuantileCase {
    std::vector<double> Values;
    double Median;        // numpy.median
    double Quantiles[6];  // numpy.percentile(values, 100 * fraction), linear
};

const QuantileCase QuantileCases[] = {
    {{3.5, 1.25, 9.0, -2.0, 4.75}, 3.5, {-2.0, -1.675, 1.25, 3.5, 8.575, 9.0}},
    {{10.0, 2.0, 8.0, 4.0}, 6.0, {2.0, 2.15, 3.5, 6.0, 9.85, 10.0}},
    {{7.25}, 7.25, {7.25, 7.25, 7.25, 7.25, 7.25, 7.25}},
    {{1.0, 1.0, 2.0, 3.0, 5.0, 8.0, 13.0}, 3.0, {1.0, 1.0, 1.5, 3.0, 12.249999999999998, 13.0}},
};

struct WilcoxonCase {
    const char* What;
    std::vector<double> Differences;
    double PValue;  // scipy.stats.wilcoxon(differences, method=ScipyMethod).pvalue
    const char* ScipyMethod;
};

// Tied samples of up to 50 are checked against method="approx": scipy 1.10's "auto" keeps the
// exact distribution for them (0.01611328125 for the tied case below), truncating half ranks.
const WilcoxonCase WilcoxonCases[] = {
    {"exact, mixed signs", {1.5, -0.3, 2.1, 0.7, -1.1, 3.2, 0.4, 2.6, -0.9, 1.8}, 0.083984375, "auto"},
    {"exact, all positive", {1, 2, 3, 4, 5, 6, 7, 8}, 0.0078125, "auto"},
    {"exact, at the centre", {1, 2, -3}, 1.0, "auto"},
    {"exact, one difference", {2.5}, 1.0, "auto"},
    {"exact, 50 differences", Alternating(50, 3), 0.03996834652842374, "auto"},
    {"exact, small p", Generated(20, [](int k) { return (k + 1) * 0.37 * (k == 2 || k == 5 ? -1 : 1); }),
     6.29425048828125e-05, "auto"},
    {"normal, 51 differences", Alternating(51, 3), 0.02568873999366418, "auto"},
    {"normal, ties", {1, -1, 2, 2, -2, 3, 3, 3, -0.5, 4, 4, 5}, 0.01631138566500266, "approx"},
    {"normal, zeros dropped", {0, 0, 1.2, -0.4, 2.2, 0.9, 1.7, 0, 3.1, -0.2, 2.6, 1.1}, 0.020879263166351643, "auto"},
    {"normal, zeros and ties", Generated(60, [](int k) { return ((k % 7) - 2) * 0.5; }), 0.0015264799104482217,
     "auto"},
};

// Pair fixture: rounds 1 and 6 are each other's swap, so their log ratios tie.
const std::vector<double> PairA = {12.1, 12.4, 11.9, 12.8, 12.2, 12.0, 13.1, 12.3, 12.5};
const std::vector<double> PairB = {12.0, 12.1, 12.0, 12.3, 11.9, 12.1, 12.6, 12.0, 12.2};
// scipy.stats.wilcoxon(log(a) - log(b), method="approx"); scipy 1.10's "auto" gives 0.0390625
// for a against b and 0.02734375 for b against a.
constexpr double PairPValue = 0.032815858973437854;

const std::vector<double> Eleven = {10.3, 9.8, 11.2, 10.0, 10.7, 9.5, 10.1, 12.4, 10.4, 9.9, 10.9};
const std::vector<double> Nineteen = {5.1, 4.7, 6.3, 5.5, 4.9, 5.0, 7.2, 5.3, 4.4, 5.8,
                                      5.2, 6.0, 4.8, 5.6, 5.4, 6.7, 4.6, 5.7, 5.9};

struct BootstrapCase {
    std::vector<double> Values;
    BootstrapSettings Settings;
    MedianInterval Expected;  // the documented method run by the python in LiveCrossCheck
};

const BootstrapCase BootstrapCases[] = {
    {Eleven, {2000, 1, 0.95}, {10.3, 9.9, 10.9}},
    {Eleven, {2000, 2, 0.95}, {10.3, 9.9, 10.9}},
    {{4.1, 3.9, 4.4, 4.0, 4.2, 3.8, 4.6, 4.05}, {1000, 7, 0.9}, {4.074999999999999, 3.95, 4.300000000000001}},
    {{5.0}, {100, 1, 0.95}, {5.0, 5.0, 5.0}},
    {RoundRatios(PairA, PairB), {2000, 1, 0.95}, {1.0247933884297522, 1.0083333333333333, 1.0396825396825398}},
};

// With odd n, a resample's median is the sample's j-th smallest value with probability
// P(at least (n + 1) / 2 of n draws are among the j smallest) - the same for j - 1, a binomial
// tail (scipy.stats.binom). The interval's ends are the smallest j whose cumulative probability
// passes (1 - c) / 2 and (1 + c) / 2; these samples keep every cumulative probability more than
// 0.01 away from 0.025 and 0.975, more than ten standard errors of 20000 resamples.
struct ExactBootstrapCase {
    std::vector<double> Values;
    std::uint64_t Seed;
    std::size_t LowRank, HighRank;  // 1 for the smallest value
};

const ExactBootstrapCase ExactBootstrapCases[] = {
    {Eleven, 3, 3, 9},
    {Nineteen, 4, 6, 14},
};
constexpr std::size_t ExactBootstrapResamples = 20000;

struct RoundOrderCase {
    std::uint64_t Seed, Round;
    std::size_t Members;
    std::vector<std::size_t> Order;  // the documented method run by the python in LiveCrossCheck
};

const RoundOrderCase RoundOrderCases[] = {
    {1, 0, 5, {0, 3, 5, 1, 2, 4}},
    {1, 1, 5, {4, 3, 2, 1, 0, 5}},
    {2, 0, 5, {2, 4, 1, 3, 5, 0}},
    {0x10000000007, 0x200000003, 9, {1, 3, 6, 9, 2, 8, 0, 5, 4, 7}},
    {42, 7, 0, {0}},
    {42, 8, 1, {0, 1}},
};

std::vector<double> SortedCopy(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// ---- Median, quantiles, uniform indices ----

TEST(RankStatistics, MedianAndQuantilesAsNumpy) {
    for (const QuantileCase& c : QuantileCases) {
        EXPECT_DOUBLE_EQ(Median(c.Values), c.Median) << c.Values[0];
        for (std::size_t i = 0; i < std::size(QuantileFractions); ++i)
            EXPECT_NEAR(Quantile(c.Values, QuantileFractions[i]), c.Quantiles[i], 1e-12)
                << c.Values[0] << " at " << QuantileFractions[i];
    }
}

TEST(RankStatistics, InputsOutsideTheDomainRaise) {
    const std::vector<double> none;
    const std::vector<double> two = {1, 2};
    const std::vector<double> three = {1, 2, 3};
    const std::vector<double> withZero = {1, 0};
    const std::vector<double> withNan = {1, std::nan("")};
    struct Case {
        std::function<void()> Action;
        const char* Message;
    } cases[] = {
        {[&] { Median(none); }, "The median of no values is undefined"},
        {[&] { Quantile(none, 0.5); }, "A quantile of no values is undefined"},
        {[&] { Quantile(two, 1.5); }, "A quantile's fraction must lie between 0 and 1"},
        {[&] { Quantile(two, -0.1); }, "A quantile's fraction must lie between 0 and 1"},
        {[&] { BootstrapMedian(none, {}); }, "The median of no values is undefined"},
        {[&] { BootstrapMedian(two, {0, 1, 0.95}); }, "A bootstrap needs at least one resample"},
        {[&] { BootstrapMedian(two, {10, 1, 1.0}); }, "A confidence level must lie between 0 and 1"},
        {[&] { RoundRatios(two, three); }, "Samples of 2 and 3 rounds cannot be paired"},
        {[&] { RoundRatios(two, withZero); }, "Round 1 holds a time that is not a positive number"},
        {[&] { RoundRatios(withNan, two); }, "Round 1 holds a time that is not a positive number"},
        {[&] { NetTimes(three, two); }, "Samples of 3 and 2 rounds cannot be paired"},
        {[&] { ComparePair(none, none, {}); }, "A comparison needs at least one round"},
        {[&] { HolmAdjusted(std::vector<double>{0.5, 1.2}); }, "A p value must lie between 0 and 1"},
        {[&] { RankMembers({}, {}); }, "A ranking needs at least one member"},
        {[&] { RankMembers(std::vector<std::vector<double>>{none}, {}); }, "A ranking needs at least one round"},
        {[&] { RankMembers(std::vector<std::vector<double>>{two, three}, {}); },
         "Samples of 2 and 3 rounds cannot be paired"},
        {[&] { RankMembers(std::vector<std::vector<double>>{two, withZero}, {}); },
         "Round 1 holds a time that is not a positive number"},
        {[&] { RunResolutionPercent({}); }, "A resolution needs at least one pair"},
        {[&] { ResolutionText(-1); }, "A resolution must be a percentage"},
        {[&] { std::mt19937_64 engine; UniformIndex(engine, 0); }, "An index below 0 does not exist"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Action), c.Message);
}

TEST(RankStatistics, UniformIndexRejectsTheOutputsThatWouldBiasIt) {
    // Bound 2^63 + 1: 2^64 mod bound is 2^63 - 1, so exactly the outputs up to 2^63 are
    // accepted, and each is its own index; a plain x mod bound would fold the others onto the
    // low indices.
    const std::uint64_t bound = (std::uint64_t{1} << 63) + 1;
    std::mt19937_64 engine(11);
    std::mt19937_64 raw(11);
    int rejected = 0;
    for (int i = 0; i < 200; ++i) {
        std::uint64_t x = raw();
        while (x > (std::uint64_t{1} << 63)) {
            x = raw();
            ++rejected;
        }
        ASSERT_EQ(UniformIndex(engine, bound), x) << "draw " << i;
    }
    EXPECT_GT(rejected, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(UniformIndex(engine, 1), 0u);
        raw();
    }
    EXPECT_EQ(engine(), raw()) << "bound 1 still takes one output per draw";
}

// ---- Bootstrap ----

TEST(Bootstrap, FollowsTheDocumentedMethod) {
    for (const BootstrapCase& c : BootstrapCases) {
        const MedianInterval got = BootstrapMedian(c.Values, c.Settings);
        EXPECT_DOUBLE_EQ(got.Median, c.Expected.Median) << c.Values[0] << " seed " << c.Settings.Seed;
        EXPECT_DOUBLE_EQ(got.Low, c.Expected.Low) << c.Values[0] << " seed " << c.Settings.Seed;
        EXPECT_DOUBLE_EQ(got.High, c.Expected.High) << c.Values[0] << " seed " << c.Settings.Seed;
        const MedianInterval again = BootstrapMedian(c.Values, c.Settings);
        EXPECT_EQ(again.Low, got.Low);
        EXPECT_EQ(again.High, got.High);
    }
}

TEST(Bootstrap, SeedsChooseTheResamples) {
    // Ten uneven values: the interval's ends move with the seed, and stay with it.
    const std::vector<double> values = {1.0, 1.9, 2.3, 3.1, 3.3, 4.8, 5.2, 6.9, 7.7, 9.4};
    std::set<std::pair<double, double>> ends;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        const MedianInterval got = BootstrapMedian(values, {200, seed, 0.95});
        ends.insert({got.Low, got.High});
        EXPECT_LE(got.Low, got.Median);
        EXPECT_GE(got.High, got.Median);
    }
    EXPECT_GT(ends.size(), 2u);
}

TEST(Bootstrap, IntervalIsTheExactBootstrapDistributionsQuantiles) {
    for (const ExactBootstrapCase& c : ExactBootstrapCases) {
        const std::vector<double> sorted = SortedCopy(c.Values);
        const MedianInterval got = BootstrapMedian(c.Values, {ExactBootstrapResamples, c.Seed, 0.95});
        EXPECT_EQ(got.Low, sorted[c.LowRank - 1]) << c.Values.size() << " values";
        EXPECT_EQ(got.High, sorted[c.HighRank - 1]) << c.Values.size() << " values";
    }
}

// ---- Wilcoxon, Holm, pairs ----

TEST(Wilcoxon, TwoSidedPValuesAsScipy) {
    for (const WilcoxonCase& c : WilcoxonCases) {
        EXPECT_NEAR(WilcoxonSignedRankPValue(c.Differences), c.PValue, 1e-12 * c.PValue) << c.What;
        std::vector<double> negated(c.Differences);
        for (double& d : negated) d = -d;
        std::reverse(negated.begin(), negated.end());
        EXPECT_NEAR(WilcoxonSignedRankPValue(negated), c.PValue, 1e-12 * c.PValue) << c.What << ", negated";
    }
    const std::vector<double> none;
    const std::vector<double> zeros = {0, 0, 0};
    EXPECT_EQ(WilcoxonSignedRankPValue(none), 1.0);
    EXPECT_EQ(WilcoxonSignedRankPValue(zeros), 1.0) << "nothing but zeros: no evidence of a difference";
}

TEST(Holm, StepDownAdjustmentInTheGivenOrder) {
    struct Case {
        std::vector<double> P, Adjusted;  // worked by hand from the definition
    } cases[] = {
        {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        {{0.4, 0.9, 0.01}, {0.8, 0.9, 0.03}},
        {{0.2, 0.01, 0.01}, {0.2, 0.03, 0.03}},
        {{0.5, 0.6}, {1.0, 1.0}},
        {{0.3, 0.4}, {0.6, 0.6}},
        {{0.7}, {0.7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = HolmAdjusted(c.P);
        ASSERT_EQ(got.size(), c.Adjusted.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.Adjusted[i], 1e-15) << "family of " << c.P.size() << ", entry " << i;
    }
}

TEST(Pairs, RatiosNetTimesAndTheirComparison) {
    const std::vector<double> ratios = RoundRatios(PairA, PairB);
    ASSERT_EQ(ratios.size(), PairA.size());
    for (std::size_t r = 0; r < ratios.size(); ++r) EXPECT_DOUBLE_EQ(ratios[r], PairA[r] / PairB[r]);
    const std::vector<double> net = NetTimes(PairA, PairB);
    EXPECT_NEAR(net[0], 0.1, 1e-12);
    EXPECT_NEAR(net[2], -0.1, 1e-12);

    const BootstrapSettings settings{2000, 1, 0.95};
    const PairComparison ab = ComparePair(PairA, PairB, settings);
    EXPECT_DOUBLE_EQ(ab.Ratio.Median, 1.0247933884297522);
    EXPECT_DOUBLE_EQ(ab.Ratio.Low, 1.0083333333333333);
    EXPECT_DOUBLE_EQ(ab.Ratio.High, 1.0396825396825398);
    EXPECT_NEAR(ab.PValue, PairPValue, 1e-12);

    const PairComparison ba = ComparePair(PairB, PairA, settings);
    EXPECT_EQ(ba.PValue, ab.PValue) << "the swapped pair's rounds tie the same way";
    EXPECT_NEAR(ba.Ratio.Median, 1 / ab.Ratio.Median, 1e-12);
    EXPECT_NEAR(ba.Ratio.Low, 1 / ab.Ratio.High, 1e-12);
    EXPECT_NEAR(ba.Ratio.High, 1 / ab.Ratio.Low, 1e-12);
}

TEST(Pairs, BlocksOfConsecutiveRounds) {
    struct Case {
        std::vector<double> Values;
        std::size_t Blocks;
        std::vector<double> Medians;
    };
    const std::vector<Case> cases{
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, {1.5, 4, 6.5, 9}},  // [0,2) [2,5) [5,7) [7,10)
        {{3, 1, 2}, 0, {3, 1, 2}},                           // every value its own block
        {{3, 1, 2}, 16, {3, 1, 2}},                          // never more blocks than values
        {{5, 1, 4, 2}, 1, {3}},
    };
    for (const Case& c : cases) EXPECT_EQ(BlockMedians(c.Values, c.Blocks), c.Medians) << c.Values.size() << " in " << c.Blocks;
    EXPECT_EQ(ErrorOf([] { BlockMedians({}, 4); }), "A median needs at least one value");
}

// A pair whose ratio stays put for stretches of ten rounds and moves between them, as when the
// core's other thread comes and goes: round by round the 160 rounds resolve the pair (the test
// and the interval), its 16 stretches do not bear that out.
TEST(Pairs, StretchesOfRoundsAreComparedAsBlocks) {
    const std::vector<double> stretchPercent{2.1, -1.3, 0.4, 1.6, -0.8, 0.9, -1.9, 1.2,
                                             0.2, -0.5, 1.8, -1.1, 0.7, 1.4, -0.2, 0.6};
    const std::vector<double> b = Generated(160, [](int r) { return 10.0 + 0.001 * (r % 3); });
    std::vector<double> a;
    for (int r = 0; r < 160; ++r) a.push_back(b[r] * (1 + stretchPercent[r / 10] / 100) * (1 + 0.0002 * (r % 5)));
    const BootstrapSettings settings{2000, 1, 0.95};
    const PairComparison rounds = ComparePair(a, b, settings, 0);
    EXPECT_NEAR(rounds.PValue, 0.0003699459690744323, 1e-9) << "scipy.stats.wilcoxon";
    EXPECT_GT(rounds.Ratio.Low, 1);
    const PairComparison blocks = ComparePair(a, b, settings, RankBlocks);
    EXPECT_NEAR(blocks.PValue, 0.2978515625, 1e-12) << "scipy.stats.wilcoxon of the blocks' medians";
    EXPECT_LT(blocks.Ratio.Low, 1);
    EXPECT_GT(blocks.Ratio.High, 1);
}

// ---- Ranking and tie groups ----

// Rounds of a member: base time times a common machine factor of the round times its own
// factor of the round.
std::vector<double> Rounds(int rounds, double base, const std::function<double(int)>& machine,
                           const std::function<double(int)>& own) {
    return Generated(rounds, [&](int r) { return base * machine(r) * own(r); });
}

double Steady(int) { return 1; }
// A jitter of -0.4 % to +0.4 % in a cycle of five rounds, shifted by `phase`.
std::function<double(int)> Jitter(int phase) {
    return [phase](int r) { return 1 + 0.002 * ((2 * r + phase) % 5 - 2); };
}

std::vector<std::size_t> OrderOf(const Ranking& ranking) {
    std::vector<std::size_t> order;
    for (const RankedMember& m : ranking.Members) order.push_back(m.Member);
    return order;
}

std::vector<std::size_t> GroupsOf(const Ranking& ranking) {
    std::vector<std::size_t> groups;
    for (const RankedMember& m : ranking.Members) groups.push_back(m.Group);
    return groups;
}

TEST(Ranking, TieGroupsOnConstructedRounds) {
    const auto alternate = [](double size) { return [size](int r) { return 1 + (r % 2 == 0 ? size : -size); }; };
    // The machine runs at full, 3/4 and half speed in turn, the same for every member of a round.
    const auto machine = [](int r) { return 1 + 0.5 * (r % 3) / 2; };
    struct Case {
        const char* What;
        std::vector<std::vector<double>> Members;
        std::vector<std::size_t> Order, Groups;
    } cases[] = {
        {"clearly apart, given slowest first",
         {Rounds(20, 121, machine, Jitter(0)), Rounds(20, 100, machine, Jitter(3)), Rounds(20, 110, machine, Jitter(1))},
         {1, 2, 0},
         {1, 2, 3}},
        {"clearly together",
         {Rounds(20, 100, Steady, Jitter(0)), Rounds(20, 100, Steady, Jitter(3)), Rounds(20, 100, Steady, Jitter(1))},
         {0, 1, 2},
         {1, 1, 1}},
        // B is not resolved from A, nor C from B, but C is from A, the group's fastest: C
        // starts a group of its own, though its neighbour pair is not resolved.
        {"a chain: A~B and B~C although A and C are apart",
         {Rounds(20, 100, Steady, Jitter(0)), Rounds(20, 101, Steady, alternate(0.03)),
          Rounds(20, 102, Steady, Jitter(2))},
         {0, 1, 2},
         {1, 1, 2}},
        // A swings 3 % either way each round, B and C sit steadily 0.5 % apart: neither is
        // resolved from A, but C is from B, another member of the group, so C starts the next.
        {"overlapping with the fastest, apart from each other",
         {Rounds(20, 100, Steady, alternate(0.03)), Rounds(20, 100.5, Steady, Steady),
          Rounds(20, 101, Steady, Steady)},
         {0, 1, 2},
         {1, 1, 2}},
        // The two together come in the order of their medians with the round factors out,
        // which their jitter, four times their difference, decides.
        {"two together, the third apart",
         {Rounds(20, 130, Steady, Jitter(0)), Rounds(20, 100, Steady, Jitter(1)), Rounds(20, 100.1, Steady, Jitter(4))},
         {2, 1, 0},
         {1, 1, 2}},
        {"1 % apart through a machine that halves its speed",
         {Rounds(20, 101, machine, Steady), Rounds(20, 100, machine, Steady)},
         {1, 0},
         {1, 2}},
        {"one member", {Rounds(5, 100, Steady, Steady)}, {0}, {1}},
    };
    for (const Case& c : cases) {
        const Ranking ranking = RankMembers(c.Members, {});
        EXPECT_EQ(OrderOf(ranking), c.Order) << c.What;
        EXPECT_EQ(GroupsOf(ranking), c.Groups) << c.What;
        ASSERT_EQ(ranking.Pairs.size(), c.Members.size() - 1) << c.What;
        for (std::size_t i = 0; i < ranking.Pairs.size(); ++i) {
            const AdjacentPair& pair = ranking.Pairs[i];
            EXPECT_EQ(pair.Faster, ranking.Members[i].Member) << c.What;
            EXPECT_EQ(pair.Slower, ranking.Members[i + 1].Member) << c.What;
            if (pair.Resolved) {
                EXPECT_GT(pair.Comparison.Ratio.Low, 1.0) << c.What << ": slower over faster";
            }
        }
        // The rule as a reader checks it: each member is placed against its group's fastest
        // (a group's first member against the fastest of the group before, resolved from it
        // or from another member of that group), and no two members of one group are resolved
        // apart by the same test (p times n - 1 below 0.05, the widened interval excluding 1).
        const double family = static_cast<double>(c.Members.size() - 1);
        std::size_t first = 0;
        for (std::size_t place = 1; place < ranking.Members.size(); ++place) {
            const RankedMember& m = ranking.Members[place];
            EXPECT_EQ(m.Leader, ranking.Members[first].Member) << c.What << ", place " << place;
            if (m.Group != ranking.Members[place - 1].Group) first = place;
            if (m.ApartFromLeader) {
                EXPECT_NE(m.Group, ranking.Members[place - 1].Group) << c.What;
            }
        }
        for (std::size_t x = 0; x < ranking.Members.size(); ++x) {
            for (std::size_t y = x + 1; y < ranking.Members.size(); ++y) {
                if (ranking.Members[x].Group != ranking.Members[y].Group) continue;
                const std::vector<double>& slower = c.Members[ranking.Members[y].Member];
                const std::vector<double>& faster = c.Members[ranking.Members[x].Member];
                const PairComparison direct = ComparePair(slower, faster, {}, RankBlocks);
                const MedianInterval ratio =
                    WidenedInterval(direct.Ratio, BlockMedians(RoundRatios(slower, faster), RankBlocks), 0.95);
                EXPECT_FALSE(family * direct.PValue < 0.05 && (ratio.Low > 1 || ratio.High < 1))
                    << c.What << ": places " << x << " and " << y << " share a group but are resolved apart";
            }
        }
        const std::vector<std::vector<double>> steady =
            c.Members.size() >= MinimumFactorMembers ? WithoutRoundFactors(c.Members) : c.Members;
        for (const RankedMember& m : ranking.Members)
            EXPECT_DOUBLE_EQ(m.Time.Median, Median(BlockMedians(steady[m.Member], RankBlocks))) << c.What;
    }

    // The chain's ends are resolved from each other when compared directly, its neighbours not.
    const PairComparison ends = ComparePair(cases[2].Members[2], cases[2].Members[0], {});
    EXPECT_LT(ends.PValue, 0.001);
    EXPECT_GT(ends.Ratio.Low, 1.0);
    const Ranking chain = RankMembers(cases[2].Members, {});
    EXPECT_FALSE(chain.Pairs[0].Resolved);
    EXPECT_FALSE(chain.Pairs[1].Resolved);
    EXPECT_TRUE(chain.Members[2].ApartFromLeader);
    EXPECT_EQ(chain.Members[2].Leader, 0u);
    // In the overlapping case C's own ratio to A holds 1: it left the group for B's sake.
    const Ranking overlap = RankMembers(cases[3].Members, {});
    EXPECT_FALSE(overlap.Members[2].ApartFromLeader);
    EXPECT_LT(overlap.Members[2].VersusLeader.Ratio.Low, 1.0);
    EXPECT_GT(overlap.Members[2].VersusLeader.Ratio.High, 1.0);
    // Through the halving machine the times' own intervals overlap; only pairing resolves the
    // two. With a third member the rounds' factors are divided out and the times sit at the
    // typical round's level (3/4 speed), 1 % apart.
    const Ranking halving = RankMembers(cases[5].Members, {});
    EXPECT_GT(halving.Members[0].Time.High, halving.Members[1].Time.Low);
    const Ranking steadied = RankMembers(
        std::vector<std::vector<double>>{cases[5].Members[0], cases[5].Members[1], Rounds(20, 103, machine, Steady)}, {});
    EXPECT_DOUBLE_EQ(steadied.Members[0].Time.High, 125);
    EXPECT_DOUBLE_EQ(steadied.Members[1].Time.Low, 126.25);
}

TEST(Ranking, ResolvedNeedsBothTheAdjustedTestAndTheInterval) {
    // Six rounds, each 1.0 to 1.5 % slower (no two alike, so the test is exact): p = 2/64, and
    // the interval excludes 1: resolved.
    const std::vector<double> fast6 = {100, 103, 99, 101, 102, 100.5};
    std::vector<double> slow6 = fast6;
    for (std::size_t r = 0; r < slow6.size(); ++r) slow6[r] *= 1.01 + 0.001 * static_cast<double>(r);
    // Five such rounds: the interval still excludes 1, but p = 2/32 is not below 0.05.
    const std::vector<double> fast5(fast6.begin(), fast6.begin() + 5);
    const std::vector<double> slow5(slow6.begin(), slow6.begin() + 5);
    // Twelve rounds, eight of them much slower and four a little faster: the signed ranks give
    // p = 0.016, but a third of the rounds lie below 1, so the median's interval reaches below.
    const std::vector<double> fast12(12, 100.0);
    const std::vector<double> mixed12 = {99.9, 99.8, 99.7, 99.6, 105, 106, 107, 108, 109, 110, 111, 112};
    // Three members of six rounds, about 1 % apart: each pair's p = 2/64 is below 0.05, but Holm
    // doubles the smaller of the two.
    std::vector<double> slowest6 = slow6;
    for (std::size_t r = 0; r < slowest6.size(); ++r) slowest6[r] *= 1.015 - 0.001 * static_cast<double>(r);

    struct Case {
        const char* What;
        std::vector<std::vector<double>> Members;
        std::vector<std::size_t> Groups;
    } cases[] = {
        {"six rounds", {fast6, slow6}, {1, 2}},
        // Five blocks: no test of five can reach 0.05, and no 95 % interval exists: no groups.
        {"five rounds: p too large", {slow5, fast5}, {0, 0}},
        {"interval contains 1", {mixed12, fast12}, {1, 1}},
        // Two pairs need seven blocks (2 / 2^6 is not below 0.05 / 2): no groups.
        {"three members: Holm", {fast6, slow6, slowest6}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Ranking ranking = RankMembers(c.Members, {});
        EXPECT_EQ(GroupsOf(ranking), c.Groups) << c.What;
    }

    const Ranking five = RankMembers(cases[1].Members, {});
    EXPECT_NEAR(five.Pairs[0].AdjustedPValue, 0.0625, 1e-15);
    EXPECT_GT(five.Pairs[0].Comparison.Ratio.Low, 1.0);
    const Ranking mixed = RankMembers(cases[2].Members, {});
    EXPECT_LT(mixed.Pairs[0].AdjustedPValue, 0.05);
    EXPECT_LT(mixed.Pairs[0].Comparison.Ratio.Low, 1.0);
    const Ranking three = RankMembers(cases[3].Members, {});
    for (const AdjacentPair& pair : three.Pairs) {
        EXPECT_NEAR(pair.Comparison.PValue, 0.03125, 1e-15);
        EXPECT_NEAR(pair.AdjustedPValue, 0.0625, 1e-15);
    }
    // At a family-wise level of 0.1 the same three are apart.
    EXPECT_EQ(GroupsOf(RankMembers(cases[3].Members, {{}, 0.1})), (std::vector<std::size_t>{1, 2, 3}));
}

// A short run: too few blocks for any pair, however clear; enough with one more.
TEST(Ranking, TooFewBlocksResolveNothingAndGiveNoGroups) {
    struct Case {
        std::size_t Pairs;
        std::size_t Blocks;  // MinimumResolvingBlocks at 0.05
    } cases[] = {{0, 0}, {1, 6}, {2, 7}, {3, 7}, {19, 10}, {120, 13}};
    for (const Case& c : cases) EXPECT_EQ(MinimumResolvingBlocks(c.Pairs, 0.05), c.Blocks) << c.Pairs << " pairs";

    // Two members 20 % apart in every round, the first round of both twice as slow.
    for (int rounds : {1, 2, 5, 6}) {
        std::vector<double> fast, slow;
        for (int r = 0; r < rounds; ++r) {
            fast.push_back((r == 0 ? 20 : 10) + 0.01 * r);
            slow.push_back(fast.back() * 1.2);
        }
        const Ranking ranking = RankMembers(std::vector<std::vector<double>>{slow, fast}, {});
        EXPECT_EQ(ranking.Blocks, static_cast<std::size_t>(rounds));
        EXPECT_EQ(ranking.Resolvable, rounds >= 6) << rounds;
        EXPECT_EQ(GroupsOf(ranking), rounds >= 6 ? (std::vector<std::size_t>{1, 2}) : (std::vector<std::size_t>{0, 0}))
            << rounds;
        EXPECT_EQ(ranking.Pairs[0].Resolved, rounds >= 6) << rounds;
        for (const RankedMember& m : ranking.Members) {
            // Never narrower than the rounds' range while no 95 % interval exists; no width
            // only from a single round.
            if (rounds < 6) {
                const std::vector<double>& own = m.Member == 0 ? slow : fast;
                EXPECT_LE(m.Time.Low, *std::min_element(own.begin(), own.end())) << rounds;
                EXPECT_GE(m.Time.High, *std::max_element(own.begin(), own.end())) << rounds;
            }
            if (rounds > 1) {
                EXPECT_LT(m.Time.Low, m.Time.High) << rounds;
            }
        }
    }
}

TEST(Ranking, DistributionFreeIntervalOfTheMedian) {
    const auto upTo = [](int n) { return Generated(n, [n](int k) { return static_cast<double>(n - k); }); };
    struct Case {
        int Count;
        double Low, High;  // the order statistics x(l), x(n + 1 - l) of 1..n
        bool Reaches;
    } cases[] = {{1, 1, 1, false}, {5, 1, 5, false}, {6, 1, 6, true}, {12, 3, 10, true}, {16, 4, 13, true},
                 {100, 40, 61, true}, {3000, 1446, 1555, true}};
    for (const Case& c : cases) {
        const OrderInterval interval = OrderStatisticInterval(upTo(c.Count), 0.95);
        EXPECT_EQ(interval.Interval.Low, c.Low) << c.Count;
        EXPECT_EQ(interval.Interval.High, c.High) << c.Count;
        EXPECT_EQ(interval.Reaches, c.Reaches) << c.Count;
    }
    // Widened: the bootstrap's median, the wider of both ends.
    const MedianInterval widened = WidenedInterval({3.5, 3.0, 5.5}, upTo(6), 0.95);
    EXPECT_EQ(widened.Median, 3.5);
    EXPECT_EQ(widened.Low, 1);
    EXPECT_EQ(widened.High, 6);
    EXPECT_EQ(WidenedInterval({3.5, 0.5, 5.5}, upTo(6), 0.95).Low, 0.5);
}

// ---- Resolution ----

TEST(Resolution, MedianOverThePairsOfTheIntervalsFartherEnd) {
    const auto pair = [](double median, double low, double high) {
        AdjacentPair p;
        p.Comparison.Ratio = {median, low, high};
        return p;
    };
    struct Case {
        std::vector<AdjacentPair> Pairs;
        double Percent;
    } cases[] = {
        {{pair(1.0, 0.99, 1.02)}, 2.0},
        {{pair(1.1, 1.1 - 0.011, 1.1 + 0.0055)}, 1.0},
        {{pair(1.0, 0.99, 1.02), pair(1.1, 1.1 - 0.011, 1.1 + 0.0055), pair(1.0, 0.995, 1.004)}, 1.0},
        {{pair(1.0, 0.99, 1.02), pair(1.0, 0.995, 1.004)}, 1.25},
        {{pair(1.05, 1.05, 1.05)}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RunResolutionPercent(c.Pairs), c.Percent, 1e-9) << c.Pairs.size() << " pairs";

    const std::vector<std::vector<double>> members = {Rounds(20, 100, Steady, Jitter(0)),
                                                      Rounds(20, 130, Steady, Jitter(1))};
    const Ranking ranking = RankMembers(members, {});
    EXPECT_DOUBLE_EQ(ranking.ResolutionPercent, RunResolutionPercent(ranking.Pairs));
    EXPECT_GT(ranking.ResolutionPercent, 0.0);
    EXPECT_EQ(RankMembers(std::vector<std::vector<double>>{members[0]}, {}).ResolutionPercent, 0.0);
}

TEST(Resolution, TextRoundsUpToATenth) {
    struct Case {
        double Percent;
        char Point;
        const char* Text;
    } cases[] = {
        {0.8, '.', "differences of 0.8 % or more are resolved"},
        {0.81, '.', "differences of 0.9 % or more are resolved"},
        {0.3, '.', "differences of 0.3 % or more are resolved"},
        {0.04, '.', "differences of 0.1 % or more are resolved"},
        {0.0, '.', "differences of 0.0 % or more are resolved"},
        {12.34, ',', "differences of 12,4 % or more are resolved"},
        {3.0, ',', "differences of 3,0 % or more are resolved"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolutionText(c.Percent, c.Point), c.Text) << c.Percent;
}

// ---- Round order ----

TEST(RoundOrder, FromSeedAndRoundAsDocumented) {
    for (const RoundOrderCase& c : RoundOrderCases) {
        EXPECT_EQ(RoundOrder(c.Seed, c.Round, c.Members), c.Order) << "seed " << c.Seed << " round " << c.Round;
    }
}

TEST(RoundOrder, SameSeedRepeatsRoundsAndSeedsDiffer) {
    const std::size_t members = 20;
    std::set<std::vector<std::size_t>> seen;
    for (std::uint64_t round = 0; round < 50; ++round) {
        const std::vector<std::size_t> order = RoundOrder(99, round, members);
        EXPECT_EQ(RoundOrder(99, round, members), order) << "round " << round;
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i <= members; ++i) ASSERT_EQ(sorted[i], i) << "round " << round << " not a permutation";
        seen.insert(order);
        EXPECT_NE(RoundOrder(100, round, members), order) << "round " << round;
    }
    EXPECT_EQ(seen.size(), 50u) << "every round its own order";
}

TEST(RoundOrder, EveryEntryTakesEveryPlaceAlike) {
    // Four entries over 4000 rounds: each place holds each entry about 1000 times (binomial
    // standard deviation 27). A shuffle that never leaves an entry in place, or favours one
    // end, is far outside.
    std::size_t counts[4][4] = {};
    for (std::uint64_t round = 0; round < 4000; ++round) {
        const std::vector<std::size_t> order = RoundOrder(5, round, 3);
        for (std::size_t place = 0; place < 4; ++place) ++counts[place][order[place]];
    }
    for (std::size_t place = 0; place < 4; ++place)
        for (std::size_t entry = 0; entry < 4; ++entry)
            EXPECT_NEAR(static_cast<double>(counts[place][entry]), 1000, 150) << "place " << place << " entry " << entry;
}

// ---- The same samples through Debian's python, numpy and scipy ----

// The documented methods of the bootstrap and the round order, written again: the engine
// std::mt19937_64 (seeded from an integer and from std::seed_seq) as the C++ standard defines
// it, the rejection draw of an index, numpy's median and percentile.
constexpr char PythonMethods[] = R"(
import numpy as np, scipy.stats as st, warnings
warnings.simplefilter("ignore")
M32, M64 = 0xFFFFFFFF, (1 << 64) - 1
class Mt64:
    N, M, R, A = 312, 156, 31, 0xB5026F5AA96619E9
    def __init__(self, state):
        self.x, self.i = state, self.N
    @classmethod
    def from_int(cls, seed):
        x = [seed & M64]
        for i in range(1, cls.N):
            x.append((6364136223846793005 * (x[-1] ^ (x[-1] >> 62)) + i) & M64)
        return cls(x)
    @classmethod
    def from_seed_seq(cls, v):
        n, s = 2 * cls.N, len(v)
        b = [0x8B8B8B8B] * n
        t = 11 if n >= 623 else 7 if n >= 68 else 5 if n >= 39 else 3 if n >= 7 else (n - 1) // 2
        p = (n - t) // 2
        q, m = p + t, max(s + 1, n)
        T = lambda x: x ^ (x >> 27)
        for k in range(m):
            r1 = (1664525 * T(b[k % n] ^ b[(k + p) % n] ^ b[(k - 1) % n])) & M32
            r2 = (r1 + (s if k == 0 else (k % n + v[k - 1] if k <= s else k % n))) & M32
            b[(k + p) % n] = (b[(k + p) % n] + r1) & M32
            b[(k + q) % n] = (b[(k + q) % n] + r2) & M32
            b[k % n] = r2
        for k in range(m, m + n):
            r3 = (1566083941 * T((b[k % n] + b[(k + p) % n] + b[(k - 1) % n]) & M32)) & M32
            r4 = (r3 - k % n) & M32
            b[(k + p) % n] ^= r3
            b[(k + q) % n] ^= r4
            b[k % n] = r4
        return cls([b[2 * i] | (b[2 * i + 1] << 32) for i in range(cls.N)])
    def __call__(self):
        if self.i >= self.N:
            x, upper, lower = self.x, (M64 << self.R) & M64, (1 << self.R) - 1
            for i in range(self.N):
                y = (x[i] & upper) | (x[(i + 1) % self.N] & lower)
                x[i] = x[(i + self.M) % self.N] ^ (y >> 1) ^ (self.A if y & 1 else 0)
            self.i = 0
        y = self.x[self.i]
        self.i += 1
        y ^= (y >> 29) & 0x5555555555555555
        y ^= (y << 17) & 0x71D67FFFEDA60000
        y ^= (y << 37) & 0xFFF7EEE000000000
        return (y ^ (y >> 43)) & M64
def uniform_index(engine, bound):
    limit = M64 - (1 << 64) % bound
    while True:
        x = engine()
        if x <= limit:
            return x % bound
def bootstrap(values, resamples, seed, confidence):
    engine, n = Mt64.from_int(seed), len(values)
    medians = [np.median([values[uniform_index(engine, n)] for _ in range(n)]) for _ in range(resamples)]
    return [np.median(values), np.percentile(medians, 50 * (1 - confidence)), np.percentile(medians, 50 * (1 + confidence))]
def round_order(seed, rnd, members):
    engine = Mt64.from_seed_seq([seed & M32, seed >> 32, rnd & M32, rnd >> 32])
    order = list(range(members + 1))
    for i in range(members, 0, -1):
        j = uniform_index(engine, i + 1)
        order[i], order[j] = order[j], order[i]
    return order
def exact_bootstrap(values, confidence):
    n, s = len(values), sorted(values)
    cumulative = [st.binom.sf((n + 1) // 2 - 1, n, j / n) for j in range(1, n + 1)]
    low = next(j for j in range(n) if cumulative[j] > (1 - confidence) / 2)
    high = next(j for j in range(n) if cumulative[j] > (1 + confidence) / 2)
    margin = min(min(abs(c - (1 - confidence) / 2), abs(c - (1 + confidence) / 2)) for c in cumulative)
    return [s[low], s[high], margin]
def say(key, values):
    print(key, *[repr(float(v)) for v in values])
)";

std::string PythonList(std::span<const double> values) {
    std::ostringstream text;
    text.precision(17);
    text << '[';
    for (double v : values) text << v << ',';
    text << ']';
    return text.str();
}

struct ProcessResult {
    int Status = -1;
    std::string Output;
};

ProcessResult RunPython(const std::string& script) {
    char path[] = "/tmp/rankstats-XXXXXX.py";
    const int fd = ::mkstemps(path, 3);
    if (fd < 0) return {};
    const bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(fd);
    ProcessResult result;
    if (written) {
        FILE* pipe = ::popen((std::string(DebianPython) + " " + path + " 2>&1").c_str(), "r");
        if (pipe) {
            char buffer[4096];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
            const int status = ::pclose(pipe);
            result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    ::unlink(path);
    return result;
}

void ExpectClose(double got, double expected, const std::string& what) {
    EXPECT_NEAR(got, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(LiveCrossCheck, SameSamplesThroughNumpyAndScipy) {
    if (::access(DebianPython, X_OK) != 0) GTEST_SKIP() << DebianPython << " is missing (Debian package python3)";
    const ProcessResult probe = RunPython("import numpy, scipy.stats\n");
    if (probe.Status != 0)
        GTEST_SKIP() << "scipy is missing (Debian package python3-scipy): " << probe.Output;

    std::ostringstream script;
    script << PythonMethods;
    for (std::size_t i = 0; i < std::size(QuantileCases); ++i) {
        const std::string v = PythonList(QuantileCases[i].Values);
        script << "say('median" << i << "', [np.median(" << v << ")])\n";
        script << "say('quantiles" << i << "', [np.percentile(" << v << ", 100 * p) for p in "
               << PythonList(QuantileFractions) << "])\n";
    }
    for (std::size_t i = 0; i < std::size(WilcoxonCases); ++i)
        script << "say('wilcoxon" << i << "', [st.wilcoxon(" << PythonList(WilcoxonCases[i].Differences)
               << ", method='" << WilcoxonCases[i].ScipyMethod << "').pvalue])\n";
    script << "say('pair', [st.wilcoxon(np.log(" << PythonList(PairA) << ") - np.log(" << PythonList(PairB)
           << "), method='approx').pvalue])\n";
    for (std::size_t i = 0; i < std::size(BootstrapCases); ++i) {
        const BootstrapCase& c = BootstrapCases[i];
        script << "say('bootstrap" << i << "', bootstrap(" << PythonList(c.Values) << ", " << c.Settings.Resamples
               << ", " << c.Settings.Seed << ", " << c.Settings.Confidence << "))\n";
    }
    for (std::size_t i = 0; i < std::size(ExactBootstrapCases); ++i)
        script << "say('exact" << i << "', exact_bootstrap(" << PythonList(ExactBootstrapCases[i].Values)
               << ", 0.95))\n";
    for (std::size_t i = 0; i < std::size(RoundOrderCases); ++i) {
        const RoundOrderCase& c = RoundOrderCases[i];
        script << "say('order" << i << "', round_order(" << c.Seed << ", " << c.Round << ", " << c.Members << "))\n";
    }
    const ProcessResult result = RunPython(script.str());
    ASSERT_EQ(result.Status, 0) << result.Output;

    std::map<std::string, std::vector<double>> python;
    std::istringstream lines(result.Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        std::vector<double>& values = python[key];
        for (double v; fields >> v;) values.push_back(v);
    }
    const auto at = [&](const std::string& key, std::size_t count) {
        const std::vector<double>& values = python[key];
        EXPECT_EQ(values.size(), count) << key << "\n" << result.Output;
        return values.size() == count ? values : std::vector<double>(count, std::nan(""));
    };

    for (std::size_t i = 0; i < std::size(QuantileCases); ++i) {
        const QuantileCase& c = QuantileCases[i];
        ExpectClose(Median(c.Values), at("median" + std::to_string(i), 1)[0], "median " + std::to_string(i));
        const std::vector<double> q = at("quantiles" + std::to_string(i), std::size(QuantileFractions));
        for (std::size_t k = 0; k < q.size(); ++k)
            ExpectClose(Quantile(c.Values, QuantileFractions[k]), q[k], "quantile " + std::to_string(i));
    }
    for (std::size_t i = 0; i < std::size(WilcoxonCases); ++i)
        ExpectClose(WilcoxonSignedRankPValue(WilcoxonCases[i].Differences), at("wilcoxon" + std::to_string(i), 1)[0],
                    WilcoxonCases[i].What);
    ExpectClose(ComparePair(PairA, PairB, {}).PValue, at("pair", 1)[0], "pair");
    for (std::size_t i = 0; i < std::size(BootstrapCases); ++i) {
        const BootstrapCase& c = BootstrapCases[i];
        const MedianInterval got = BootstrapMedian(c.Values, c.Settings);
        const std::vector<double> expected = at("bootstrap" + std::to_string(i), 3);
        ExpectClose(got.Median, expected[0], "bootstrap median " + std::to_string(i));
        ExpectClose(got.Low, expected[1], "bootstrap low " + std::to_string(i));
        ExpectClose(got.High, expected[2], "bootstrap high " + std::to_string(i));
    }
    for (std::size_t i = 0; i < std::size(ExactBootstrapCases); ++i) {
        const ExactBootstrapCase& c = ExactBootstrapCases[i];
        const std::vector<double> expected = at("exact" + std::to_string(i), 3);
        EXPECT_GT(expected[2], 0.01) << "the sample's cumulative probabilities lie too near the interval's ends";
        const MedianInterval got = BootstrapMedian(c.Values, {ExactBootstrapResamples, c.Seed, 0.95});
        EXPECT_EQ(got.Low, expected[0]) << c.Values.size() << " values";
        EXPECT_EQ(got.High, expected[1]) << c.Values.size() << " values";
    }
    for (std::size_t i = 0; i < std::size(RoundOrderCases); ++i) {
        const RoundOrderCase& c = RoundOrderCases[i];
        const std::vector<std::size_t> got = RoundOrder(c.Seed, c.Round, c.Members);
        EXPECT_EQ(std::vector<double>(got.begin(), got.end()), at("order" + std::to_string(i), c.Members + 1))
            << "seed " << c.Seed << " round " << c.Round;
    }
}

}  // namespace
}  // namespace casewright::testing
