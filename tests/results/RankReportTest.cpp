// What a Rank ranks and shows: the members of each set, the order of the fastest, the table, and the alignment sentence of four copies.
#include "results/RankReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "results/ChartData.h"
#include "results/BenchmarkJson.h"
#include "tests/results/ScriptedExport.h"
#include "support/TemporaryFiles.h"

namespace casewright::testing {
namespace {

// Keeps the order of the members, so comparing the names checks their order as well as the choice.
std::vector<std::string> NamesOf(const std::vector<RankMember>& members) {
    std::vector<std::string> names;
    for (const RankMember& m : members) names.push_back(m.Name);
    return names;
}

TEST(RankReport, MembersOfEachSet) {
    const std::vector<RankMember> all = MembersOfSet(RankSet{});
    ASSERT_EQ(all.size(), static_cast<std::size_t>(CandidateCount));
    for (int row = 0; row < CandidateCount; ++row) {
        const CandidateRow& r = CandidateTable()[static_cast<std::size_t>(row)];
        EXPECT_EQ(all[static_cast<std::size_t>(row)].Name, r.Name);
        EXPECT_EQ(all[static_cast<std::size_t>(row)].Row, row);
        EXPECT_EQ(all[static_cast<std::size_t>(row)].Entry, r.Entry);
        EXPECT_EQ(all[static_cast<std::size_t>(row)].Digit.size(), 1u);
    }
    const std::vector<std::string> copies = {"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_b",
                                             "UpperCase_VAM_SSE2_7_c", "UpperCase_VAM_SSE2_7_d"};
    EXPECT_EQ(NamesOf(MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_VAM_SSE2_7_c"}})), copies);
    EXPECT_EQ(NamesOf(MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_VAM_SSE2_7"}})), copies);
    EXPECT_EQ(NamesOf(MembersOfSet(RankSet{RankSetKind::Names, 0, {"UpperCase_RUK_SSE_2_c", "UpperCase_RTL_IA32_1"}})),
              (std::vector<std::string>{"UpperCase_RUK_SSE_2_c", "UpperCase_RTL_IA32_1"}));
    EXPECT_THROW(MembersOfSet(RankSet{RankSetKind::Fastest, 3, {}}), Error);
    // The fastest N of an order, names not in the table passed over.
    EXPECT_EQ(NamesOf(FastestMembers(std::vector<std::string>{"UpperCase_VAM_SSE2_7_b", "Foreign", "UpperCase_RTL_IA32_1",
                                                              "UpperCase_VAM_SSE2_7_a"},
                                     2)),
              (std::vector<std::string>{"UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1"}));
    // fastest:N stays of the 121: an extra candidate in the order is passed over too.
    EXPECT_EQ(NamesOf(FastestMembers(std::vector<std::string>{"UpperCase_CW_AVX2_2_a", "UpperCase_VAM_SSE2_7_b",
                                                              "UpperCase_RTL_IA32_1"},
                                     2)),
              (std::vector<std::string>{"UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1"}));
    // fastest:N: the N fastest of each workload, their union in Bench 1's order, then Bench 2's.
    PerWorkload<std::vector<std::string>> each;
    each[Workload::Bench1] = {"UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1", "UpperCase_VAM_SSE2_7_a"};
    each[Workload::Bench2] = {"UpperCase_VAM_SSE2_7_a", "Foreign", "UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1"};
    const struct {
        int Count;
        std::vector<std::string> Names;
    } unions[] = {
        {1, {"UpperCase_VAM_SSE2_7_b", "UpperCase_VAM_SSE2_7_a"}},
        {2, {"UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1", "UpperCase_VAM_SSE2_7_a"}},
        {3, {"UpperCase_VAM_SSE2_7_b", "UpperCase_RTL_IA32_1", "UpperCase_VAM_SSE2_7_a"}},
    };
    for (const auto& u : unions) EXPECT_EQ(NamesOf(FastestMembers(each, u.Count)), u.Names) << u.Count;
    EXPECT_EQ(FastestSetSentence(20, 26, "UpperCase_3.6.5_Benchmark_x_20270104-120000.json"),
              "The 20 fastest of each workload, their union: 26 candidates, by "
              "UpperCase_3.6.5_Benchmark_x_20270104-120000.json.");
}

// A Rank of the given members from per-round times: Bench 1's times as given, Bench 2's twice
// as long; the baseline at 2 and 4 ns.
RankResult RankOf(const std::vector<RankMember>& members, const std::vector<std::vector<double>>& bench1) {
    std::vector<PerWorkload<std::vector<double>>> rounds(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
        rounds[m][Workload::Bench1] = bench1[m];
        for (double t : bench1[m]) rounds[m][Workload::Bench2].push_back(2 * t);
    }
    PerWorkload<std::vector<double>> baseline;
    baseline[Workload::Bench1] = std::vector<double>(bench1[0].size(), 2.0);
    baseline[Workload::Bench2] = std::vector<double>(bench1[0].size(), 4.0);
    RankFigureSettings settings;
    settings.Seed = 3;
    RankResult rank = RankRounds(members, rounds, baseline, settings);
    rank.ElapsedSeconds = 12.34;
    rank.End = RankEnd::Resolved;
    return rank;
}

// A benchmark file whose copy c is the faster of the two on Bench 2 only, and the faster by the
// sum of both: fastest:1 takes each workload's fastest.
TEST(RankReport, TheFastestOfAFileByEachWorkload) {
    TemporaryDirectory directory;
    RunResults run = ScriptedExport(1.0);
    run.Candidates[2] = ScriptedCandidate("UpperCase_VAM_SSE2_7_c", 72, "8", 14.3, 15.0, 0.002);
    const std::string path = directory.File("UpperCase_3.6.5_Benchmark_x_20270104-120000.json");
    WriteBenchmarkJson(path, run);
    const PerWorkload<std::vector<std::string>> names = FastestNamesOfFile(path);
    EXPECT_EQ(names[Workload::Bench1],
              (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c", "UpperCase"}));
    EXPECT_EQ(names[Workload::Bench2],
              (std::vector<std::string>{"UpperCase_VAM_SSE2_7_c", "UpperCase_VAM_SSE2_7_a", "UpperCase"}));
    EXPECT_EQ(NamesOf(FastestMembers(names, 1)),
              (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c"}));
}

TEST(RankReport, TheTableOfBothWorkloads) {
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Names, 0, {"UpperCase_RTL_IA32_1", "UpperCase_VAM_SSE2_7_a"}});
    // The reference takes 3 times as long every round.
    std::vector<std::vector<double>> times(2);
    for (int r = 0; r < 12; ++r) {
        times[1].push_back(10 + r % 3);
        times[0].push_back(3 * (10 + r % 3));
    }
    RankResult rank = RankOf(members, times);
    rank.Warnings = {"The scaling governor is \"powersave\"."};
    for (Workload w : AllWorkloads)
        EXPECT_EQ(FastestNamesOfRank(rank)[w], (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_RTL_IA32_1"}));
    // Twelve rounds of 10, 11 and 12 ns: median 11, interval 10 to 12; a constant ratio of 3
    // has no spread, so the run resolves any difference, and the ratio has no interval.
    EXPECT_EQ(RankTableText(rank, ','),
              "2 candidates, 12 rounds in 12,3 s, seed 3, ended with every pair resolved\n"
              "warning: The scaling governor is \"powersave\".\n"
              "\n"
              "Bench 1\n"
              "rank  candidate               ns/call     95 % interval    net ns   slower  group  against its group's fastest\n"
              "   1  UpperCase_VAM_SSE2_7_a   11,000   10,000 -  12,000    9,000    0,0 %      1\n"
              "   2  UpperCase_RTL_IA32_1     33,000   30,000 -  36,000   31,000  200,0 %      2  +200,0 %, apart\n"
              "baseline 2,000 ns/call; differences of 0,0 % or more are resolved\n"
              "\n"
              "Bench 2\n"
              "rank  candidate               ns/call     95 % interval    net ns   slower  group  against its group's fastest\n"
              "   1  UpperCase_VAM_SSE2_7_a   22,000   20,000 -  24,000   18,000    0,0 %      1\n"
              "   2  UpperCase_RTL_IA32_1     66,000   60,000 -  72,000   62,000  200,0 %      2  +200,0 %, apart\n"
              "baseline 4,000 ns/call; differences of 0,0 % or more are resolved\n"
              "\n"
              "A group is its fastest member and the members after it resolved neither from that fastest nor from "
              "each other; the last column is the 95 % interval of a member's time against its group's fastest (for a "
              "group's first member, against the fastest of the group before; \"apart\": resolved).\n");
}

TEST(RankReport, AlignmentMattersWhenACopyIsResolvedSlower) {
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_VAM_SSE2_7"}});
    // Copy b 4 % slower in every round, c and d as fast as a.
    std::vector<std::vector<double>> times(4);
    for (int r = 0; r < 20; ++r) {
        const double t = 10 + r % 4;
        times[0].push_back(t);
        times[1].push_back(t * 1.04);
        times[2].push_back(t);
        times[3].push_back(t);
    }
    EXPECT_EQ(AlignmentSentence(RankOf(members, times), RankSettings{}, '.'),
              "Code alignment matters for UpperCase_VAM_SSE2_7 here: copy b is 4.0 % slower than copy a "
              "(4.0\u20134.0 %) in Bench 1.");
}

// Copy b about 4 % slower, but its rounds not in step with a's: the median of the paired ratios
// and the ratio of the medians differ, and the sentence gives the table's figure.
TEST(RankReport, TheCopiesSentenceUsesTheTablesFigure) {
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_VAM_SSE2_7"}});
    std::vector<std::vector<double>> times(4);
    for (int r = 0; r < 40; ++r) {
        times[0].push_back(10 + 0.1 * (r % 4));
        times[1].push_back((10 + 0.13 * ((r + 1) % 4)) * 1.04);
        times[2].push_back(10 + 0.1 * ((r + 2) % 4));
        times[3].push_back(10 + 0.1 * ((r + 3) % 4));
    }
    const RankResult rank = RankOf(members, times);
    const double table = rank.Members[1].Workloads[Workload::Bench1].SlowerPercent;
    const double paired = ComparePair(times[1], times[0], {}, rank.Blocks).Ratio.Median;
    ASSERT_GT(std::fabs((paired - 1) * 100 - table), 0.1) << "the two figures must differ for this test";
    const std::string sentence = AlignmentSentence(rank, RankSettings{}, '.');
    EXPECT_NE(sentence.find("copy b is " + ChartNumber(table, 1, '.') + " % slower than copy "), std::string::npos)
        << sentence;
    EXPECT_NE(RankTableText(rank, '.').find(" " + ChartNumber(table, 1, '.') + " %"), std::string::npos);
}

// The baseline timed far slower than a member in a short run, or a member a little below the
// baseline throughout a long one: only the second's net stands below 0.
TEST(RankReport, ANetTimeIsBelowZeroOnlyWhereTheBlocksResolveIt) {
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Names, 0, {"UpperCase_RTL_IA32_1", "UpperCase_VAM_SSE2_7_a"}});
    const auto netsOf = [&](int rounds, double baseline, double first, double second) {
        std::vector<PerWorkload<std::vector<double>>> roundNs(2);
        PerWorkload<std::vector<double>> baselineNs;
        for (int r = 0; r < rounds; ++r) {
            const double jitter = 0.01 * (r % 5);
            for (Workload w : AllWorkloads) {
                roundNs[0][w].push_back(first + jitter);
                roundNs[1][w].push_back(second + jitter);
                baselineNs[w].push_back(baseline + 0.02 * (r % 3));
            }
        }
        const RankResult rank = RankRounds(members, roundNs, baselineNs, RankFigureSettings{});
        return std::pair{rank.Members[0].Workloads[Workload::Bench1].NetNs, rank.Members[1].Workloads[Workload::Bench1].NetNs};
    };
    const auto [shortFast, shortSlow] = netsOf(2, 38.5, 7.4, 50);
    EXPECT_EQ(shortFast, 0.0);
    EXPECT_NEAR(shortSlow, 11.495, 1e-9);
    const auto [below, above] = netsOf(32, 8.0, 7.0, 9.0);
    EXPECT_LT(below, -0.9);
    EXPECT_GT(above, 0.9);
}

TEST(RankReport, AlignmentDoesNotMatterWhenNoCopyIsResolved) {
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_VAM_SSE2_7_d"}});
    // Copy b half a percent either way in turn: no difference, bounded by 0.5 %.
    std::vector<std::vector<double>> times(4);
    for (int r = 0; r < 20; ++r) {
        times[0].push_back(10);
        times[1].push_back(r % 2 == 0 ? 10.05 : 9.95);
        times[2].push_back(10);
        times[3].push_back(10);
    }
    EXPECT_EQ(AlignmentSentence(RankOf(members, times), RankSettings{}, ','),
              "Code alignment does not matter for UpperCase_VAM_SSE2_7 here: the four copies do not differ "
              "by more than 0,5 %.");
    // Members of different algorithms have no such answer.
    const std::vector<RankMember> mixed = MembersOfSet(RankSet{RankSetKind::Names, 0, {"UpperCase_VAM_SSE2_7_a", "UpperCase_RUK_SSE_2_c"}});
    EXPECT_THROW(AlignmentSentence(RankOf(mixed, {times[0], times[1]}), RankSettings{}, '.'), Error);
}

// The four copies of an extra algorithm get the alignment sentence too.
TEST(RankReport, AlignmentSentenceOfAnExtraAlgorithm) {
    const VectorSupport both{true, true};
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::Copies, 0, {"UpperCase_CW_AVX2_1"}}, both);
    std::vector<std::vector<double>> times(4);
    for (int r = 0; r < 20; ++r) {
        const double t = 10 + r % 4;
        times[0].push_back(t);
        times[1].push_back(t);
        times[2].push_back(t * 1.04);
        times[3].push_back(t);
    }
    EXPECT_EQ(AlignmentSentence(RankOf(members, times), RankSettings{}, '.'),
              "Code alignment matters for UpperCase_CW_AVX2_1 here: copy c is 4.0 % slower than copy a "
              "(4.0\u20134.0 %) in Bench 1.");
}

}  // namespace
}  // namespace casewright::testing
