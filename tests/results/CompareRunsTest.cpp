// The comparison of two benchmark files: the Mann-Whitney U test against known p values and a
// brute-force count, matching and grouping of entries, the order by change, and the command's
// output and exit codes on real files.
#include "results/CompareRuns.h"
#include "results/ChartData.h"
#include "results/RankStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>

#include "tests/results/ScriptedExport.h"
#include "support/TemporaryFiles.h"

namespace casewright::testing {
namespace {

// The two-sided p value by trying every split of the pooled values into groups of a's and b's
// sizes, with mean ranks for ties: the definition of the exact test.
double BruteForcePValue(const std::vector<double>& a, const std::vector<double>& b) {
    // The first a.size() places of the pool hold a's values and the rest b's. The observed rank
    // sum and the starting split both rest on that layout.
    std::vector<double> pooled(a);
    pooled.insert(pooled.end(), b.begin(), b.end());
    const std::size_t total = pooled.size();
    std::vector<double> ranks(total);
    for (std::size_t i = 0; i < total; ++i) {
        double below = 0, equal = 0;
        for (double v : pooled) {
            below += v < pooled[i];
            equal += v == pooled[i];
        }
        // Tied values share the mean of the places they take up. `equal` counts the value itself,
        // so in the pool 1, 1, 2 both ones get 0 + 3 / 2 = 1.5 and the 2 gets 2 + 2 / 2 = 3.
        ranks[i] = below + (equal + 1) / 2;
    }
    // The mean rank sum of a group of a's size over all splits, from which the distance of each
    // split is measured. For {1, 2, 3} against {4, 5, 6} it is 3 * 7 / 2 = 10.5 and the observed
    // sum is 6. Only the sums 6 and 15 lie 4.5 away, so p is 2 of 20 splits, or 0.1.
    const double expected = static_cast<double>(a.size()) * static_cast<double>(total + 1) / 2;
    const double observed = std::accumulate(ranks.begin(), ranks.begin() + static_cast<long>(a.size()), 0.0);
    std::vector<bool> chosen(total, false);
    // With every true in front this is the last arrangement in lexicographic order.
    // prev_permutation therefore walks through all of them once and returns false after the first
    // one; any other start would leave splits out.
    std::fill(chosen.begin(), chosen.begin() + static_cast<long>(a.size()), true);
    double extreme = 0, all = 0;
    do {
        double sum = 0;
        for (std::size_t i = 0; i < total; ++i) sum += chosen[i] ? ranks[i] : 0;
        all += 1;
        // Distances on both sides of the mean count, which makes the test two-sided. The observed
        // split has to count as extreme itself, so p is never 0. Rank sums are multiples of one
        // half, so the slack of 1e-9 cannot let in a split that lies nearer.
        if (std::fabs(sum - expected) >= std::fabs(observed - expected) - 1e-9) extreme += 1;
    } while (std::prev_permutation(chosen.begin(), chosen.end()));
    return extreme / all;
}

// `count` values from `first` on, `step` apart: Range(1, 8, 2) is 1, 3, 5 up to 15, which
// interleaves with Range(2, 8, 2).
std::vector<double> Range(int first, int count, int step = 1) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(first + i * step);
    return values;
}

// Eight values against eight can be split in 12870 ways. When the samples do not overlap, only
// that split and its mirror image are as extreme, hence 2 / 12870. One value against one has just
// two splits, both equally far from the mean, so p is 1 however different the values are.
TEST(MannWhitney, ExactPValuesWithoutTies) {
    struct Case {
        std::vector<double> a, b;
        double p;  // from scipy.stats.mannwhitneyu(method="exact"), or by counting
    } cases[] = {
        {Range(1, 8), Range(9, 8), 2.0 / 12870},
        {Range(1, 8, 2), Range(2, 8, 2), 0.7209013209013208},
        {{1, 2, 3, 4, 5, 6, 7, 9}, {8, 10, 11, 12, 13, 14, 15, 16}, 0.0003108003108003108},
        {{1, 2, 3}, {4, 5, 6}, 0.1},
        {{2}, {1}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MannWhitneyPValue(c.a, c.b), c.p, 1e-12 * std::max(1.0, c.p)) << c.a[0];
        // Swapping the samples mirrors the rank sum around its mean, so a two-sided p must stay
        // the same.
        EXPECT_NEAR(MannWhitneyPValue(c.b, c.a), c.p, 1e-12) << "two-sided";
    }
}

TEST(MannWhitney, ExactPValuesWithTiesAsCountedOverEverySplit) {
    // These samples have ties within a sample, across both samples and in all values, and two of
    // the pairs are of unequal size. The largest pool has 16 values, which keeps the walk over
    // every split at 12870 steps; the count grows steeply with the pool.
    const std::vector<std::vector<double>> samples[] = {
        {{1, 1, 2, 2, 3, 5}, {2, 3, 3, 4, 5, 5}},
        {{14.1, 14.1, 14.2, 14.1, 14.3, 14.1, 14.2, 14.1}, {14.0, 14.1, 14.0, 14.0, 14.1, 14.0, 13.9, 14.0}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}},
        {{1, 2, 2, 2, 2}, {2, 2, 3}},
    };
    for (const auto& s : samples) {
        EXPECT_NEAR(MannWhitneyPValue(s[0], s[1]), BruteForcePValue(s[0], s[1]), 1e-12) << s[0][0];
    }
    // Eight equal values all get rank 4.5, so every split sums to 18, exactly the mean, and every
    // split counts as extreme.
    EXPECT_DOUBLE_EQ(MannWhitneyPValue(samples[2][0], samples[2][1]), 1.0);
    // An empty sample gives no evidence of a difference; the result has to be exactly 1 and not a
    // division by zero or NaN.
    const std::vector<double> none;
    EXPECT_EQ(MannWhitneyPValue(none, Range(1, 8)), 1.0);
}

// Both pairs pool 80 values, which is above the sixty named in the test and far too many to
// enumerate, so the expected values come from the approximation and not from a count.
TEST(MannWhitney, NormalApproximationBeyondSixtyValues) {
    // scipy.stats.mannwhitneyu(method="asymptotic"), continuity and tie correction included.
    EXPECT_NEAR(MannWhitneyPValue(Range(0, 40), Range(20, 40)), 7.95695256282532e-09, 1e-15);
    // Integer division makes each value occur twice in a sample: a holds 0, 0, 1, 1 up to 19, 19
    // and b holds 5, 5 up to 24, 24. The values 5 to 19 thus occur four times in the pool, which
    // makes the tie correction matter.
    std::vector<double> a, b;
    for (int i = 0; i < 40; ++i) {
        a.push_back(i / 2);
        b.push_back((i + 10) / 2);
    }
    EXPECT_NEAR(MannWhitneyPValue(a, b), 0.0007620504042063007, 1e-12);
}

// Takes a run through its JSON text and back, so that the comparison sees what a file carries and
// not what only the structure in memory holds.
RunResults Parsed(const RunResults& run) {
    return ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
}

TEST(CompareRuns, ChangesSortedWithErrAndUTest) {
    // Both runs come from the same script. The argument 0.9 makes three of the eight entries 10 %
    // faster and leaves the other five identical, so each half of the list has one known answer.
    const RunComparison comparison = CompareRuns(Parsed(ScriptedExport(1.0)), Parsed(ScriptedExport(0.9)));
    ASSERT_EQ(comparison.Entries.size(), 8u);
    EXPECT_TRUE(std::is_sorted(comparison.Entries.begin(), comparison.Entries.end(),
                               [](const ComparedEntry& x, const ComparedEntry& y) { return x.Change < y.Change; }));
    std::vector<std::string> faster;
    for (std::size_t i = 0; i < 3; ++i) faster.push_back(comparison.Entries[i].Name);
    // The three changes are equal but for rounding, so their order among themselves is not fixed.
    // The names are sorted before they are compared.
    std::sort(faster.begin(), faster.end());
    EXPECT_EQ(faster, (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a/Bench1", "UpperCase_VAM_SSE2_7_a/Bench2",
                                                "UpperCase_VAM_SSE2_7_c/Bench2"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const ComparedEntry& e = comparison.Entries[i];
        EXPECT_NEAR(e.Change, -0.1, 1e-6) << e.Name;
        EXPECT_NEAR(e.NewBestNs / e.OldBestNs, 0.9, 1e-6);
        EXPECT_TRUE(e.BeyondErr) << e.Name;
        ASSERT_TRUE(e.PValue);
        // Eight old repetitions against eight new ones without overlap, the most extreme split and
        // its mirror image: 2 / 12870, or about 0.00016.
        EXPECT_NEAR(*e.PValue, 2.0 / 12870, 1e-12) << "every new repetition is faster";
    }
    for (std::size_t i = 3; i < 8; ++i) {
        const ComparedEntry& e = comparison.Entries[i];
        EXPECT_EQ(e.Change, 0) << e.Name;
        EXPECT_FALSE(e.BeyondErr) << e.Name;
        // Identical samples tie value by value, which puts the rank sum exactly on its mean.
        EXPECT_EQ(e.PValue, 1.0);
    }
    // Five entries share the change 0, so this place holds the baseline only if the sort is
    // stable.
    EXPECT_EQ(comparison.Entries[3].Name, "HarnessBaseline/Bench1") << "equal changes keep the file's order";
    // A candidate that failed has no times to compare. It is listed once for each workload, with
    // the reason from each file, instead of being dropped in silence.
    ASSERT_EQ(comparison.Unmatched.size(), 2u);
    EXPECT_EQ(comparison.Unmatched[0].Name, "UpperCase_RUK_SSE3_1_a/Bench1");
    EXPECT_EQ(comparison.Unmatched[0].Why,
              "failed in the old file: Illegal instruction at address 00007F0000001234; failed in the new "
              "file: Illegal instruction at address 00007F0000001234");
}

TEST(CompareRuns, ChangeWithinTheErrIsNotBeyondIt) {
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    // Only the first two candidates stay, and the second is replaced in both runs. The scripted
    // speeds therefore have no part in the result.
    older.Candidates.resize(2);
    newer.Candidates.resize(2);
    // Spread 2 % of each repetition: err% around 2, a change of 1 % stays within it.
    older.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.0, 16.0, 0.02);
    // On Bench 1, 14.14 against 14.0 is 1 %, inside an err% of about 2. On Bench 2 the change is 3
    // %, just beyond it. The two workloads of one candidate thus lie on either side of the limit.
    newer.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.14, 16.0 * 1.03, 0.02);
    const RunComparison comparison = CompareRuns(Parsed(older), Parsed(newer));
    const auto find = [&](const std::string& name) {
        // The result is dereferenced without a check, so the name asked for must be among the
        // entries.
        return *std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                             [&](const ComparedEntry& e) { return e.Name == name; });
    };
    const ComparedEntry within = find("UpperCase_VAM_SSE2_7_a/Bench1");
    // Both err% are optional, so they have to be present before the checks below read them.
    ASSERT_TRUE(within.OldErrPercent && within.NewErrPercent);
    EXPECT_GT(*within.OldErrPercent, 1.0);
    EXPECT_NEAR(within.Change, 0.01, 1e-6);
    EXPECT_FALSE(within.BeyondErr);
    const ComparedEntry beyond = find("UpperCase_VAM_SSE2_7_a/Bench2");
    EXPECT_LT(*beyond.NewErrPercent, 3.0);
    EXPECT_TRUE(beyond.BeyondErr);
    // Entries are sorted by ascending change, so the largest slowdown comes last.
    EXPECT_EQ(comparison.Entries.back().Name, "UpperCase_VAM_SSE2_7_a/Bench2");
}

TEST(CompareRuns, RepeatedEntriesCountAsOneAndUnpairedOnesAreListed) {
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    // The old run benchmarked the SSE2 candidate twice, the second time faster.
    older.Candidates.push_back(ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 13.0, 15.0, 0.002));
    // This also moves UpperCase_VAM_SSE2_7_a to the front of the new run, which the lookup of
    // Candidates[0] further down relies on.
    newer.Candidates.erase(newer.Candidates.begin());  // the reference only in the old run
    newer.Candidates.push_back(ScriptedCandidate("UpperCase_TEP_Gen_1_b", 9, "4", 30, 30, 0.002));
    const RunComparison comparison = CompareRuns(Parsed(older), Parsed(newer));
    const auto entry = std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                                    [](const ComparedEntry& e) { return e.Name == "UpperCase_VAM_SSE2_7_a/Bench1"; });
    ASSERT_NE(entry, comparison.Entries.end());
    // The old run has 14.1 and 13.0 for the same name. The smaller one counts, so the new 14.1 is
    // a slowdown and not an unchanged entry.
    EXPECT_NEAR(entry->OldBestNs, 13.0, 1e-6) << "the best of the repeated entries";
    EXPECT_NEAR(entry->NewBestNs, 14.1, 1e-6);
    ASSERT_TRUE(entry->PValue);
    // Sixteen old repetitions (eight near 14.1, eight near 13) against eight new near 14.1.
    const RunResults oldFile = Parsed(older);
    std::vector<double> pooled;
    for (const CandidateResult& c : oldFile.Candidates) {
        // Both entries of the name have to go into the pool. Taking only the first or only the
        // faster one would leave eight values and another p.
        if (c.Name != "UpperCase_VAM_SSE2_7_a") continue;
        const std::vector<double>& times = c.Workloads[Workload::Bench1]->Figures.RepetitionNs;
        pooled.insert(pooled.end(), times.begin(), times.end());
    }
    ASSERT_EQ(pooled.size(), 16u);
    const RunResults newFile = Parsed(newer);
    const CandidateResult& newEntry = newFile.Candidates[0];
    ASSERT_EQ(newEntry.Name, "UpperCase_VAM_SSE2_7_a");
    EXPECT_DOUBLE_EQ(*entry->PValue,
                     MannWhitneyPValue(pooled, newEntry.Workloads[Workload::Bench1]->Figures.RepetitionNs));

    std::vector<std::string> unmatched;
    // Name and reason are joined so that one search checks both; the order of the list does not
    // matter here.
    for (const UnmatchedEntry& u : comparison.Unmatched) unmatched.push_back(u.Name + ": " + u.Why);
    EXPECT_NE(std::find(unmatched.begin(), unmatched.end(), "UpperCase/Bench1: only in the old file"), unmatched.end());
    EXPECT_NE(std::find(unmatched.begin(), unmatched.end(), "UpperCase_TEP_Gen_1_b/Bench2: only in the new file"),
              unmatched.end());
}

// The smallest p is multiplied by the number of tests, the next by one less, and so on, and no
// result may fall below the one before it or rise above 1. For the first case: 0.005 * 4 = 0.02,
// 0.01 * 3 = 0.03, 0.03 * 2 = 0.06, and 0.04 * 1 is raised to 0.06. The results go back to the
// places of their inputs.
TEST(HolmAdjusted, StepDownOverThePValuesInTheirOwnOrder) {
    // statsmodels.stats.multitest.multipletests(p, method="holm")
    const struct {
        std::vector<double> p, adjusted;
    } cases[] = {
        {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        {{0.5, 0.2}, {0.5, 0.4}},
        {{0.9, 0.8}, {1.0, 1.0}},
        {{0.0001}, {0.0001}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<double> adjusted = HolmAdjusted(c.p);
        // The sizes must agree before the loop indexes both lists. This also checks that an empty
        // input gives an empty result.
        ASSERT_EQ(adjusted.size(), c.adjusted.size());
        for (std::size_t i = 0; i < adjusted.size(); ++i) EXPECT_NEAR(adjusted[i], c.adjusted[i], 1e-12) << i;
    }
}

TEST(RoundFactors, EachRoundsMachineWideFactorIsDividedOut) {
    using Rows = std::vector<std::vector<double>>;
    // Each row holds one member's times by round. A row's factor for a round is taken from the
    // other rows only, so its own movement never cancels itself. In the third case the second row
    // sees movements of 2 and 1, mean 1.5, and its 5 becomes 5 / 1.5 = 10 / 3.
    const struct {
        Rows rows, expected;
    } cases[] = {
        // Round 2 at half speed for everyone; round 3 for three of four: each of the three sees
        // its factor 2 in the other rows, and the fourth, seeing 2 in all three, ran at twice.
        {{{10, 20, 10}, {5, 10, 5}, {2, 4, 2}}, {{10, 10, 10}, {5, 5, 5}, {2, 2, 2}}},
        {{{10, 10, 20, 10}, {5, 5, 10, 5}, {4, 4, 8, 4}, {2, 2, 2, 2}},
         {{10, 10, 10, 10}, {5, 5, 5, 5}, {4, 4, 4, 4}, {2, 2, 1, 2}}},
        // Three rows: each row's factor is the mean of the other two's movements, so a row
        // that moved alone keeps its movement.
        {{{10, 10, 20, 10}, {5, 5, 5, 5}, {2, 2, 2, 2}}, {{10, 10, 20, 10}, {5, 5, 10.0 / 3, 5}, {2, 2, 4.0 / 3, 2}}},
        {{{10, 20}, {5, 10, 5}}, {{10, 20}, {5, 10, 5}}},  // rounds of unequal count: as they are
        {{{10, 20, 10}}, {{10, 20, 10}}},                  // one row has nothing to compare with
    };
    // The rows are compared for exact equality, without a tolerance. A change to the arithmetic
    // that alters only the last bit of a quotient such as 10 / 3 fails here too.
    for (const auto& c : cases) EXPECT_EQ(WithoutRoundFactors(c.rows), c.expected);
}

// The members of the constructed Rank files, with their Bench 1 and Bench 2 times.
struct RankMember {
    std::string name;
    double ns1, ns2;
};

// The index in this list is the member number that the `factor` functions receive, and the tests
// pick members by it: 3 is UpperCase_VAM_SSE_4_b. A new order or an insertion in front changes
// which member they slow down.
const std::vector<RankMember>& RankMembers() {
    static const std::vector<RankMember> members = {
        {"UpperCase_VAM_SSE2_7_a", 14.1, 16.1}, {"UpperCase_VAM_SSE2_7_c", 14.3, 16.4},
        {"UpperCase_VAM_SSE2_6_a", 14.9, 17.2}, {"UpperCase_VAM_SSE_4_b", 15.2, 18.0},
        {"UpperCase_RUK_SSE2_2_a", 15.8, 18.3}, {"UpperCase_RUK_SSE_2_c", 16.0, 19.1},
        {"UpperCase_VAM_MMX_3_d", 17.5, 21.0},  {"UpperCase_RTL_IA32_1", 25.0, 37.0},
        {"UpperCase_TEP_Gen_1_c", 10.8, 23.1},  {"UpperCase", 40.0, 60.0},
    };
    return members;
}

// The scatter in RankFileText depends on this number. It has to be odd and without a common factor
// with 7 for the scatter to take each of its values once, centred on 0.
constexpr int RankRounds = 15;

// A Rank file as the Rank command writes it: per member and workload the time of every round
// (a scatter of -0.7 % to +0.7 % in steps of 0.1 %, in an order of rounds that differs with
// the member and `seed`, times `factor` of the member and round), real_time their median; the
// baseline is member -1.
std::string RankFileText(int seed, const std::function<double(int member, int round)>& factor,
                         bool namesItsKind = true) {
    // ordered_json writes keys in the order they were added, so the context stays ahead of the
    // entries in the text.
    nlohmann::ordered_json benchmarks = nlohmann::ordered_json::array();
    const auto add = [&](const std::string& name, int member, double ns, bool baseline) {
        std::vector<double> times;
        for (int r = 0; r < RankRounds; ++r) {
            // As r runs through the 15 rounds, r * 7 modulo 15 takes every value from 0 to 14
            // once, so the scatter takes each step from -7 to +7 once and its median is 0. For
            // member 0 and seed 1, round 0 gives 9 - 7 = +2, or 1.002, and round 1 gives 1 - 7 =
            // -6, or 0.994. Adding 1 to the member keeps the left side of % from going negative
            // for the baseline.
            const double scatter = 1 + ((r * 7 + (member + 1) * 4 + seed * 5) % RankRounds - 7) / 1000.0;
            times.push_back(ns * scatter * factor(member, r));
        }
        nlohmann::ordered_json entry;
        entry["name"] = name;
        entry["run_name"] = name;
        entry["run_type"] = "iteration";
        // With a factor that is the same in every round this is exactly ns times the factor, up to
        // rounding, for every seed. Two files thus differ in their medians only by what `factor`
        // puts in.
        entry["real_time"] = Median(times);
        entry["cpu_time"] = Median(times);
        entry["time_unit"] = "ns";
        entry["repetition_times_ns"] = times;
        entry["ci_low_ns"] = *std::min_element(times.begin(), times.end());
        entry["ci_high_ns"] = *std::max_element(times.begin(), times.end());
        if (baseline) {
            // The label marks an entry as the baseline; only the members carry a net time and a
            // group.
            entry["label"] = "baseline";
        } else {
            entry["net_ns"] = Median(times) - 5.0;
            // The group is just the place in RankMembers plus one, not derived from the times.
            entry["rank_group"] = member + 1;
        }
        benchmarks.push_back(std::move(entry));
    };
    add("HarnessBaseline/Bench1", -1, 5.0, true);
    add("HarnessBaseline/Bench2", -1, 5.5, true);
    for (int m = 0; m < static_cast<int>(RankMembers().size()); ++m) {
        add(RankMembers()[m].name + "/Bench1", m, RankMembers()[m].ns1, false);
        add(RankMembers()[m].name + "/Bench2", m, RankMembers()[m].ns2, false);
    }
    nlohmann::ordered_json context;
    context["date"] = "2026-12-25T09:00:00+01:00";
    // Left out to check that a file is still taken for a Rank file by its other contents.
    if (namesItsKind) context["run_kind"] = "rank";
    context["seed"] = seed;
    context["rounds"] = RankRounds;
    // The comparison is expected to report this value as its resolution floor when both files
    // state it.
    context["resolution_pct"] = 0.8;
    context["warnings"] = nlohmann::ordered_json::array();
    return nlohmann::ordered_json{{"context", context}, {"benchmarks", benchmarks}}.dump(2);
}

TEST(CompareRuns, RankFilesTakeOutTheCommonShiftAndTestEachMemberBeyondIt) {
    // The old file has no shift at all, so each factor of the new file is itself the change to be
    // found.
    const auto same = [](int, int) { return 1.0; };
    const RunResults older = ParseBenchmarkJson(RankFileText(1, same), "old.json");
    const int slowMember = 3;  // UpperCase_VAM_SSE_4_b
    const struct {
        const char* what;
        std::function<double(int, int)> factor;
        std::vector<std::string> changed;
        bool namesItsKind;
    } cases[] = {
        {"every member and the baseline 7 % slower", [](int, int) { return 1.07; }, {}, true},
        {"one member 20 % slower on top",
         [](int m, int) { return m == slowMember ? 1.07 * 1.2 : 1.07; },
         {"UpperCase_VAM_SSE_4_b/Bench1", "UpperCase_VAM_SSE_4_b/Bench2"}, true},
        {"the same, in a file that does not name its kind",
         [](int m, int) { return m == slowMember ? 1.07 * 1.2 : 1.07; },
         {"UpperCase_VAM_SSE_4_b/Bench1", "UpperCase_VAM_SSE_4_b/Bench2"}, false},
        {"the machine at half speed in rounds 4 to 7 of the new run",
         [](int, int r) { return r >= 4 && r <= 7 ? 1.07 * 2 : 1.07; }, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Another seed scatters the rounds in another order. Old and new times of a round
        // therefore differ even where nothing changed, and the test has noise to see through.
        const RunResults newer = ParseBenchmarkJson(RankFileText(2, c.factor, c.namesItsKind), "new.json");
        const RunComparison comparison = CompareRuns(older, newer);
        EXPECT_EQ(comparison.Kind, RunKind::Rank);
        EXPECT_FALSE(comparison.MixedKinds);
        EXPECT_DOUBLE_EQ(comparison.ResolutionFloorPercent, 0.8);
        for (Workload w : AllWorkloads) {
            // The baseline is not counted among the ten members; its change is reported apart.
            EXPECT_EQ(comparison.Shift.MemberCount[w], 10);
            ASSERT_TRUE(comparison.Shift.Members[w] && comparison.Shift.Baseline[w]);
            // Within the scatter of the rounds, which is 0.7 % at most.
            EXPECT_NEAR(*comparison.Shift.Members[w], 0.07, 0.002) << ShapeOf(w).Name;
            EXPECT_NEAR(*comparison.Shift.Baseline[w], 0.07, 0.002) << ShapeOf(w).Name;
        }
        // Ten members and the baseline, each with two workloads.
        ASSERT_EQ(comparison.Entries.size(), 22u);
        std::vector<std::string> changed;
        int tested = 0;
        for (const ComparedEntry& e : comparison.Entries) {
            ASSERT_TRUE(e.ChangeBeyondShift) << e.Name;
            // The baseline has a change beyond the shift like the others but is not tested as a
            // member, so it must not count towards the tests that Holm's method corrects for.
            if (e.Name.rfind("HarnessBaseline/", 0) == 0) {
                EXPECT_FALSE(e.AdjustedPValue) << "the baseline belongs to the shift";
                EXPECT_FALSE(e.Significant);
                continue;
            }
            ++tested;
            ASSERT_TRUE(e.PValue && e.AdjustedPValue) << e.Name;
            // The correction can only raise a p value.
            EXPECT_GE(*e.AdjustedPValue, *e.PValue);
            if (e.Significant) changed.push_back(e.Name);
            // The member at slowMember is slower only in the cases that expect changes. In the
            // others it moves with the machine and must come out like the rest.
            const bool slow = e.Name.rfind(RankMembers()[slowMember].name + "/", 0) == 0 && !c.changed.empty();
            // The shift is divided out, not subtracted: 1.07 * 1.2 / 1.07 - 1 = 0.2. A difference
            // of the changes would be 0.284 - 0.07 = 0.214 and fall outside the tolerance.
            EXPECT_NEAR(*e.ChangeBeyondShift, slow ? 0.2 : 0.0, 0.01) << e.Name;
            if (!slow) {
                EXPECT_GT(*e.AdjustedPValue, SignificanceLevel) << e.Name;
            }
        }
        EXPECT_EQ(tested, 20);
        // The entries come in the order of their change, while the expected names are in
        // alphabetical order.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(CompareRuns, RankFilesOfTwoMembersTakeTheBaselinesChangeForTheMachines) {
    // Two members cannot tell the machine from themselves: their median change would halve the
    // slower one's 20 %.
    const auto keepTwo = [](RunResults file) {
        // Members 0 and 3 stay. The file is cut down only after it was made, so `factor` still
        // sees the original member numbers, and the slow one is 3 although it ends up at index 1.
        file.Candidates = {file.Candidates[0], file.Candidates[3]};
        return file;
    };
    const RunResults older = keepTwo(ParseBenchmarkJson(RankFileText(1, [](int, int) { return 1.0; }), "old.json"));
    const RunResults newer = keepTwo(ParseBenchmarkJson(
        RankFileText(2, [](int m, int) { return m == 3 ? 1.07 * 1.2 : 1.07; }), "new.json"));
    const RunComparison comparison = CompareRuns(older, newer);
    for (Workload w : AllWorkloads) {
        EXPECT_EQ(comparison.Shift.MemberCount[w], 2);
        // The median of two is their mean: (1.07 + 1.284) / 2 - 1 = 0.177. It is still reported,
        // but it must not be what is taken out: that would leave about +9 % for the slow member
        // and -9 % for the other, where +20 % and 0 are right.
        EXPECT_NEAR(*comparison.Shift.Members[w], (1.07 + 1.07 * 1.2) / 2 - 1, 0.002) << "stated";
    }
    for (const ComparedEntry& e : comparison.Entries) {
        ASSERT_TRUE(e.ChangeBeyondShift) << e.Name;
        const bool slow = e.Name.rfind("UpperCase_VAM_SSE_4_b/", 0) == 0;
        EXPECT_NEAR(*e.ChangeBeyondShift, slow ? 0.2 : 0.0, 0.01) << e.Name;
        // Holds for the baseline's entries too, which must not be flagged.
        EXPECT_EQ(e.Significant, slow) << e.Name;
    }
}

// Four members, and the machine as it was: two of them moving take the median of the four
// half-way, yet only those two are flagged; with none moving, none.
TEST(CompareRuns, RankFilesWithHalfTheMembersMovedFlagExactlyThose) {
    const auto keepFour = [](RunResults file) {
        // The first four members keep their indexes, so the member numbers in the cases below are
        // also places in this list.
        file.Candidates = {file.Candidates[0], file.Candidates[1], file.Candidates[2], file.Candidates[3]};
        return file;
    };
    const RunResults older = keepFour(ParseBenchmarkJson(RankFileText(1, [](int, int) { return 1.0; }), "old.json"));
    // In the second case the four changes are 0, 0, 3 and 3 %, with a median of 1.5 %. Taking that
    // out would turn two real changes into four of half the size. In the third case the machine's
    // 2 % has to be found from the two members that did not move, while the other two are at 1.02
    // * 0.96 = 0.979.
    const struct {
        const char* what;
        std::function<double(int, int)> factor;
        std::vector<std::string> changed;
        double shift;  // taken out
    } cases[] = {
        {"the null", [](int, int) { return 1.0; }, {}, 0},
        {"two of four 3 % slower", [](int m, int) { return m >= 2 ? 1.03 : 1.0; },
         {"UpperCase_VAM_SSE2_6_a/Bench1", "UpperCase_VAM_SSE2_6_a/Bench2", "UpperCase_VAM_SSE_4_b/Bench1",
          "UpperCase_VAM_SSE_4_b/Bench2"},
         0},
        {"two of four 4 % faster on a machine 2 % slower", [](int m, int) { return m == 0 || m == 3 ? 1.02 * 0.96 : 1.02; },
         {"UpperCase_VAM_SSE2_7_a/Bench1", "UpperCase_VAM_SSE2_7_a/Bench2", "UpperCase_VAM_SSE_4_b/Bench1",
          "UpperCase_VAM_SSE_4_b/Bench2"},
         0.02},
        {"one of four 10 % slower", [](int m, int) { return m == 1 ? 1.1 : 1.0; },
         {"UpperCase_VAM_SSE2_7_c/Bench1", "UpperCase_VAM_SSE2_7_c/Bench2"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResults newer = keepFour(ParseBenchmarkJson(RankFileText(2, c.factor), "new.json"));
        const RunComparison comparison = CompareRuns(older, newer);
        std::vector<std::string> changed;
        for (const ComparedEntry& e : comparison.Entries)
            if (e.Significant) changed.push_back(e.Name);
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changed);
        for (Workload w : AllWorkloads) {
            // The shift comes from the members found unchanged and not from the baseline or the
            // plain median of all four.
            EXPECT_EQ(comparison.Shift.Basis[w], ShiftBasis::Unchanged);
            ASSERT_TRUE(comparison.Shift.TakenOut[w]);
            EXPECT_NEAR(*comparison.Shift.TakenOut[w], c.shift, 0.004) << ShapeOf(w).Name;
            // Each changed member is listed once per workload, so half the number of names is the
            // number of members. Four names leave 4 - 2 = 2 unchanged.
            EXPECT_EQ(comparison.Shift.UnchangedCount[w], 4 - static_cast<int>(c.changed.size()) / 2);
        }
    }
}

// One common member cannot tell the machine from itself: the baseline's change is taken out,
// and the output says so; without a baseline nothing is.
TEST(CompareRuns, RankFilesOfOneCommonMemberSayWhichShiftTheyTakeOut) {
    TemporaryDirectory directory;
    const auto keepOne = [](RunResults file, bool baseline) {
        file.Candidates = {file.Candidates[3]};
        // An empty set of baseline figures stands for a file without a baseline, so the fallback
        // to its change is gone as well.
        if (!baseline) file.Baseline = {};
        return file;
    };
    for (bool baseline : {true, false}) {
        SCOPED_TRACE(baseline ? "with the baseline" : "without a baseline");
        const RunResults older = keepOne(ParseBenchmarkJson(RankFileText(1, [](int, int) { return 1.0; }), "old.json"), baseline);
        const RunResults newer = keepOne(ParseBenchmarkJson(RankFileText(2, [](int, int) { return 1.07; }), "new.json"), baseline);
        const RunComparison comparison = CompareRuns(older, newer);
        for (Workload w : AllWorkloads) {
            EXPECT_EQ(comparison.Shift.Basis[w], baseline ? ShiftBasis::Baseline : ShiftBasis::None);
            // Without a basis the shift has no value at all, which keeps "nothing taken out" apart
            // from a measured shift of 0.
            EXPECT_EQ(comparison.Shift.TakenOut[w].has_value(), baseline);
        }
        for (const ComparedEntry& e : comparison.Entries) {
            // Only the member's own entries are checked; in the run without a baseline there are
            // none of these to skip.
            if (e.Name.rfind("HarnessBaseline/", 0) == 0) continue;
            ASSERT_TRUE(e.ChangeBeyondShift);
            // With nothing taken out, the machine's 7 % stays in the member's change.
            EXPECT_NEAR(*e.ChangeBeyondShift, baseline ? 0.0 : 0.07, 0.01) << e.Name;
        }
        const std::string oldPath = directory.File("old.json"), newPath = directory.File("new.json");
        // The parsed and cut-down runs are written out again, so the command reads the same
        // one-member files that were compared above.
        WriteBytes(oldPath, BenchmarkJsonText(older));
        WriteBytes(newPath, BenchmarkJsonText(newer));
        std::ostringstream out, err;
        ASSERT_EQ(RunCompare(oldPath, newPath, out, err), 0) << err.str();
        const std::string expected =
            baseline ? "Common shift taken out: Bench 1 +7.0 % (the baseline's change: 1 member cannot tell the machine "
                       "from itself), Bench 2 +7.0 % (the baseline's change: 1 member cannot tell the machine from itself)"
                     : "Common shift taken out: Bench 1 none (1 member and no baseline: nothing taken out), Bench 2 none "
                       "(1 member and no baseline: nothing taken out)";
        EXPECT_NE(out.str().find(expected), std::string::npos) << out.str();
    }
}

TEST(CompareRuns, RankFilesUnderBenchmarkRulesFlagEveryMemberOfAUniformlySlowerMachine) {
    // What the common shift takes out: the same files read as Benchmark files call every
    // member's 7 % a change.
    const auto same = [](int, int) { return 1.0; };
    std::string oldText = RankFileText(1, same);
    std::string newText = RankFileText(2, [](int, int) { return 1.07; });
    for (std::string* text : {&oldText, &newText}) {
        // The quotes belong to the search: they keep it from matching the key "rank_group". The
        // context comes before the entries, so the first hit is the value of run_kind. The 6 in
        // the replacement is the length of the word with both quotes.
        const auto at = text->find("\"rank\"");
        ASSERT_NE(at, std::string::npos);
        text->replace(at, 6, "\"benchmark\"");
    }
    // Files of another program carry no err%; with one the rules of Benchmark files apply in full.
    RunResults older = ParseBenchmarkJson(oldText, "old.json");
    RunResults newer = ParseBenchmarkJson(newText, "new.json");
    for (RunResults* file : {&older, &newer}) {
        for (CandidateResult& c : file->Candidates) {
            for (Workload w : AllWorkloads) {
                // Well below the 7 % change, so the err% does not hide it. Only the candidates get
                // one; the baseline's figures stay as parsed.
                c.Workloads[w]->Figures.ErrPercent = 0.5;
                c.Workloads[w]->Figures.SpreadKnown = true;
            }
        }
    }
    // No floor of what differs between processes here: the err% and the drift alone.
    const RunComparison comparison = CompareRuns(older, newer, CompareOptions{0});
    EXPECT_EQ(comparison.Kind, RunKind::Benchmark);
    int significant = 0;
    for (const ComparedEntry& e : comparison.Entries) significant += e.Significant;
    // All ten members on both workloads: without a common shift taken out, a slower machine looks
    // like twenty separate changes.
    EXPECT_EQ(significant, 20);
}

TEST(CompareRuns, RankAgainstABenchmarkFileIsComparedByTheBenchmarkRules) {
    const RunResults rank = ParseBenchmarkJson(RankFileText(1, [](int, int) { return 1.0; }), "rank.json");
    // One file of each kind. The rounds of a Rank file have no counterpart in the other one, so
    // there is no shift to take out and the entries carry no change beyond it.
    const RunComparison comparison = CompareRuns(Parsed(ScriptedExport(1.0)), rank);
    EXPECT_EQ(comparison.Kind, RunKind::Benchmark);
    EXPECT_TRUE(comparison.MixedKinds);
    for (const ComparedEntry& e : comparison.Entries) EXPECT_FALSE(e.ChangeBeyondShift) << e.Name;
}

TEST(CompareRuns, BenchmarkFilesCallAChangeSignificantOnlyBeyondTheLargerDrift) {
    // err% about 0.2 % for every candidate; the old run drifted by 3.98 % on Bench 1 and 0.80 % on
    // Bench 2, the new one by 0.40 % on Bench 1 and not measurably on Bench 2.
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    // The drift is the range of these times over their median: 13.0 - 12.5 = 0.5 over 12.55 gives
    // 3.98 %. A single time, as on Bench 2 of the new run, has no range, and the old run's drift
    // then counts alone.
    older.Context.DriftBaselineNs[Workload::Bench1] = {12.5, 13.0, 12.5, 12.6};
    older.Context.DriftBaselineNs[Workload::Bench2] = {12.5, 12.6};
    newer.Context.DriftBaselineNs[Workload::Bench1] = {12.5, 12.55};
    newer.Context.DriftBaselineNs[Workload::Bench2] = {12.5};
    newer.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.1 * 1.03, 16.1 * 1.03, 0.002);
    newer.Candidates[2] = ScriptedCandidate("UpperCase_VAM_SSE2_7_c", 72, "8", 14.3 * 1.05, 16.4 * 1.005, 0.002);
    // The drift alone: no floor for what differs between processes.
    const RunComparison comparison = CompareRuns(Parsed(older), Parsed(newer), CompareOptions{0});
    // The larger drift of the two runs is the limit. On Bench 1 it is 3.98 %, which holds back 3 %
    // but not 5 %. On Bench 2 it is 0.80 %, which lets 3 % through but not 0.5 %, although that is
    // beyond the err%.
    const struct {
        const char* name;
        double change, drift;
        bool significant;
    } cases[] = {
        {"UpperCase_VAM_SSE2_7_a/Bench1", 0.03, 100 * 0.5 / 12.55, false},
        {"UpperCase_VAM_SSE2_7_a/Bench2", 0.03, 100 * 0.1 / 12.55, true},
        {"UpperCase_VAM_SSE2_7_c/Bench1", 0.05, 100 * 0.5 / 12.55, true},
        {"UpperCase_VAM_SSE2_7_c/Bench2", 0.005, 100 * 0.1 / 12.55, false},
        {"UpperCase/Bench1", 0.0, 100 * 0.5 / 12.55, false},
    };
    for (const auto& c : cases) {
        const auto e = std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                                    [&](const ComparedEntry& x) { return x.Name == c.name; });
        ASSERT_NE(e, comparison.Entries.end()) << c.name;
        EXPECT_NEAR(e->Change, c.change, 1e-6) << c.name;
        // The limit of 0.004 only divides the cases: changes of 0.5 % and more lie beyond the
        // err%, and the one of 0 does not.
        EXPECT_EQ(e->BeyondErr, c.change > 0.004) << c.name << ": beyond both err% of about 0.2 %";
        ASSERT_TRUE(e->DriftPercent) << c.name;
        EXPECT_NEAR(*e->DriftPercent, c.drift, 1e-9) << c.name;
        EXPECT_EQ(e->Significant, c.significant) << c.name;
    }
}

// A null pair of runs from two processes: every candidate a few % apart, beyond its err% and
// the drift, which the floor of what differs between processes holds; beyond the floor only a
// change the U test bears out is significant.
TEST(CompareRuns, BenchmarkFilesNeedTheProcessFloorAndTheUTest) {
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    // Repetitions of the new run: the best one 20 % below the old run's, the others among the
    // old ones, so the U test does not bear the change out.
    const auto outlier = [](double ns) {
        std::vector<std::int64_t> counts;
        // Each count is the time of one call times the calls of a repetition, rounded to a whole
        // number. Only the first repetition is fast; the other seven lie between 1.0 and 1.004
        // times `ns`.
        for (double f : {0.8, 1.0, 1.002, 1.001, 1.003, 1.0, 1.002, 1.004})
            counts.push_back(std::llround(ns * f * static_cast<double>(Bench1CallsPerRepetition)));
        return FiguresFromCounts(counts, 1'000'000'000, Bench1CallsPerRepetition);
    };
    // Changes of 3, 4.5 and -3 % have to stay below the floor and 18 % has to pass it. A new value
    // for BenchmarkProcessSpreadPercent must stay between 4.5 and 18 for these cases to hold.
    newer.Candidates[0] = ScriptedCandidate("UpperCase", 0, "0", 40.0 * 1.03, 60.0 * 1.045, 0.002);
    newer.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.1 * 1.18, 16.1 * 0.97, 0.002);
    // Only the figures are exchanged; the rest of the candidate's result stays as scripted.
    newer.Candidates[2].Workloads[Workload::Bench1]->Figures = outlier(14.3);
    const struct {
        const char* name;
        double change;
        bool beyondErr, significant, significantWithoutFloor;
    } cases[] = {
        {"UpperCase/Bench1", 0.03, true, false, true},
        {"UpperCase/Bench2", 0.045, true, false, true},
        {"UpperCase_VAM_SSE2_7_a/Bench1", 0.18, true, true, true},
        {"UpperCase_VAM_SSE2_7_a/Bench2", -0.03, true, false, true},
        {"UpperCase_VAM_SSE2_7_c/Bench1", -0.2, true, false, false},
    };
    const RunComparison floored = CompareRuns(Parsed(older), Parsed(newer));
    // The same pair with the floor set to 0. It shows that the floor alone held back the small
    // changes, while the outlier fails the U test with or without it.
    const RunComparison unfloored = CompareRuns(Parsed(older), Parsed(newer), CompareOptions{0});
    EXPECT_EQ(floored.ProcessFloorPercent, BenchmarkProcessSpreadPercent);
    for (const auto& c : cases) {
        const auto find = [&](const RunComparison& comparison) {
            return *std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                                 [&](const ComparedEntry& e) { return e.Name == c.name; });
        };
        const ComparedEntry e = find(floored);
        EXPECT_NEAR(e.Change, c.change, 1e-3) << c.name;
        EXPECT_EQ(e.BeyondErr, c.beyondErr) << c.name;
        EXPECT_EQ(e.Significant, c.significant) << c.name;
        EXPECT_EQ(find(unfloored).Significant, c.significantWithoutFloor) << c.name;
    }
    const ComparedEntry outlying = *std::find_if(floored.Entries.begin(), floored.Entries.end(),
                                                 [](const ComparedEntry& e) { return e.Name == "UpperCase_VAM_SSE2_7_c/Bench1"; });
    ASSERT_TRUE(outlying.PValue);
    // The change compares the best repetitions and is therefore moved by one outlier. The U test
    // ranks all of them, and seven of the eight lie among the old ones.
    EXPECT_GT(*outlying.PValue, 0.05);
}

// Runs the command on files in a directory of its own and keeps its two outputs apart, so that a
// test can check that one of them is empty.
class CompareCommand : public ::testing::Test {
protected:
    int Run(const std::string& oldPath, const std::string& newPath) {
        // The streams are members and outlive a call. Without the reset, a test that runs the
        // command several times would see the text of earlier runs.
        out.str("");
        err.str("");
        return RunCompare(oldPath, newPath, out, err);
    }
    TemporaryDirectory directory;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(CompareCommand, TableOfTwoFilesSortedByChange) {
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ScriptedExport(1.0));
    // At 0.85 the entry for UpperCase_VAM_SSE2_7_a on Bench 1 goes from 14.1 to 14.1 * 0.85 =
    // 11.985 ns, the figures looked for in its row. The 15 % is also beyond the process floor, so
    // the row has to say that it is significant.
    WriteBenchmarkJson(newer, ScriptedExport(0.85));
    ASSERT_EQ(Run(older, newer), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The checks below use fixed places up to lines[19], so the output needs at least twenty
    // lines.
    ASSERT_GE(lines.size(), 20u) << out.str();
    EXPECT_EQ(lines[0], "Old: " + older + " (2026-12-23T15:53:19+01:00)");
    EXPECT_EQ(lines[1], "New: " + newer + " (2026-12-23T15:53:19+01:00)");
    EXPECT_EQ(lines[2].rfind("Old run warning: The frequency governor of CPU 2 is \"powersave\"", 0), 0u);
    // Files of Benchmark runs say that their repetitions ran back to back; neither has a drift.
    EXPECT_EQ(lines[6].rfind("Benchmark files: a candidate's repetitions ran back to back", 0), 0u) << lines[6];
    // The text is built from the constant, so a new floor does not break this line.
    EXPECT_EQ(lines[7], "Changes below " + ChartNumber(BenchmarkProcessSpreadPercent, 1, '.') +
                            " % cannot be told from Benchmark files; a Rank tells smaller ones.");
    EXPECT_EQ(lines[8], "Drift: Bench 1 old unknown, new unknown; Bench 2 old unknown, new unknown");
    EXPECT_EQ(lines[9].rfind("Benchmark ", 0), 0u) << lines[9];
    EXPECT_NE(lines[9].find("Old ns/call"), std::string::npos);
    EXPECT_NE(lines[9].find("U-test p"), std::string::npos);
    EXPECT_NE(lines[9].find("Significant"), std::string::npos);
    // The three changes of -15 % come first, in any order.
    const auto row = std::find_if(lines.begin() + 10, lines.begin() + 13, [](const std::string& l) {
        return l.rfind("UpperCase_VAM_SSE2_7_a/Bench1 ", 0) == 0;
    });
    // Rows 10 to 12 are searched, so a miss gives the end of that range and not the end of the
    // output.
    ASSERT_NE(row, lines.begin() + 13) << out.str();
    for (const char* part : {"14.100", "11.985", "-15.0 %", "yes", "0.0002"}) {
        EXPECT_NE(row->find(part), std::string::npos) << part << " in " << *row;
    }
    // The row has a "yes" for the err% too. Looking at its last five characters checks the last
    // column and no other.
    EXPECT_EQ(row->substr(row->size() - 5), "  yes") << "significant without a drift: " << *row;
    EXPECT_NE(lines[13].find("+0.0 %"), std::string::npos) << lines[13];
    EXPECT_NE(lines[13].find("no"), std::string::npos) << lines[13];
    // Three changed rows at 10 to 12 and five unchanged ones at 13 to 17 put the list of failed
    // candidates here.
    EXPECT_EQ(lines[18], "Not compared:");
    EXPECT_EQ(lines[19].rfind("  UpperCase_RUK_SSE3_1_a/Bench1: failed in the old file: Illegal", 0), 0u);
}

TEST_F(CompareCommand, GoogleBenchmarkFilesWithoutSpreadOrRepetitions) {
    const std::string gb = directory.File("gb.json");
    // One file gives its time in microseconds and the other in nanoseconds, and neither has a
    // context or repetitions. Both times have to be brought to nanoseconds first: 2.0 us is 2000
    // ns, and 1500 against it is -25 %.
    WriteBytes(gb, R"({"benchmarks": [{"name": "BM_x", "real_time": 2.0, "cpu_time": 2.0, "time_unit": "us"}]})");
    const std::string gb2 = directory.File("gb2.json");
    WriteBytes(gb2, R"({"benchmarks": [{"name": "BM_x", "real_time": 1500, "cpu_time": 1500, "time_unit": "ns"}]})");
    ASSERT_EQ(Run(gb, gb2), 0) << err.str();
    const std::string table = out.str();
    const auto row = table.find("BM_x");
    ASSERT_NE(row, std::string::npos) << table;
    // Cuts out the one row, so that a match elsewhere in the output cannot satisfy the checks.
    const std::string line = table.substr(row, table.find('\n', row) - row);
    for (const char* part : {"2000.000", "1500.000", "-25.0 %", "unknown", " -"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
}

TEST_F(CompareCommand, MissingUnreadableOrForeignFilesExitWithTwo) {
    const std::string good = directory.File("good.json");
    WriteBenchmarkJson(good, ScriptedExport(1.0));
    const std::string text = directory.File("results.txt");
    WriteBytes(text, "UpperCase\t0\t45\t40\t85\r\n");
    const std::string empty = directory.File("empty.json");
    WriteBytes(empty, "{}");
    const std::string emptyList = directory.File("empty-list.json");
    WriteBytes(emptyList, R"({"context": {"date": "2026-12-23T15:53:19+01:00"}, "benchmarks": []})");
    // Only the path is made; nothing is written to it.
    const std::string missing = directory.File("missing.json");
    struct Case {
        std::string older, newer, message;
    } cases[] = {
        {missing, good, "Cannot open file \"" + missing + "\". No such file or directory\n"},
        {good, missing, "Cannot open file \"" + missing + "\". No such file or directory\n"},
        {good, directory.Path().string(), "Cannot read file \"" + directory.Path().string() + "\". Is a directory\n"},
        {text, good, "File \"" + text + "\" is not a JSON file: "},
        {good, empty, "File \"" + empty + "\" holds no benchmark results: it has no \"benchmarks\" list.\n"},
        {emptyList, good,
         "File \"" + emptyList + "\" holds no benchmark results: its \"benchmarks\" list is empty.\n"},
        {good, emptyList,
         "File \"" + emptyList + "\" holds no benchmark results: its \"benchmarks\" list is empty.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.older, c.newer), 2) << c.message;
        // Nothing may be printed even when only the second file is bad, so both have to be read
        // and checked before the first line goes out.
        EXPECT_EQ(out.str(), "") << c.message;
        // Only the start is compared, because the message for a file that is not JSON goes on with
        // the parser's own words.
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
    }
}

TEST_F(CompareCommand, RankFilesOfAUniformlySlowerMachineGiveOneShiftLine) {
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBytes(older, RankFileText(1, [](int, int) { return 1.0; }));
    WriteBytes(newer, RankFileText(2, [](int m, int) { return m == 3 ? 1.07 * 1.2 : 1.07; }));
    ASSERT_EQ(Run(older, newer), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 2u + 1u + 22u + 1u) << out.str();
    EXPECT_EQ(lines[2].rfind("Rank files: every member was sampled in the same rounds", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("Mann-Whitney U test over the rounds"), std::string::npos);
    EXPECT_NE(lines[2].find("beyond the runs' resolution of 0.8 %"), std::string::npos) << lines[2];
    // The slow member is left out of the median, hence 9 of 10. The members' own median change is
    // printed after it, and only its start is checked, since the scatter of the rounds can move
    // its decimals.
    EXPECT_EQ(lines[3].rfind("Common shift taken out: Bench 1 +7.0 % (the median change of the 9 of 10 members "
                             "found unchanged), Bench 2 +7.0 % (the median change of the 9 of 10 members found "
                             "unchanged); the members' median change Bench 1 +7.",
                             0),
              0u)
        << lines[3];
    EXPECT_NE(lines[3].find("; baseline Bench 1 +"), std::string::npos) << lines[3];
    for (const char* header : {"Old ns/call", "New ns/call", "Change", "Beyond shift", "Holm p", "Changed"}) {
        EXPECT_NE(lines[4].find(header), std::string::npos) << header;
    }
    // Sorted by the change beyond the shift: the slow member's two workloads last.
    for (std::size_t i = 25; i < 27; ++i) {
        EXPECT_EQ(lines[i].rfind("UpperCase_VAM_SSE_4_b/Bench", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - 5), "  yes") << lines[i];
    }
    // The 20 are the members' entries; the baseline's two rows are in the table but are not
    // counted as tested.
    EXPECT_EQ(lines[27],
              "Changed beyond the common shift: 2 of 20 entries: UpperCase_VAM_SSE_4_b/Bench1 "
              "UpperCase_VAM_SSE_4_b/Bench2");
}

}  // namespace
}  // namespace casewright::testing
