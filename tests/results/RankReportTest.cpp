// What a Rank ranks and shows: the sets the command line names and their errors, the members
// of each, the order of the fastest, the table, and the alignment sentence of four copies.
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

std::string ErrorOf(const std::string& set) {
    try {
        ParseRankSet(set);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

std::vector<std::string> NamesOf(const std::vector<RankMember>& members) {
    std::vector<std::string> names;
    for (const RankMember& m : members) names.push_back(m.Name);
    return names;
}

TEST(RankReport, SetsTheCommandLineNames) {
    EXPECT_EQ(ParseRankSet("all").Kind, RankSetKind::All);
    const RankSet fastest = ParseRankSet("fastest:20");
    EXPECT_EQ(fastest.Kind, RankSetKind::Fastest);
    EXPECT_EQ(fastest.Count, 20);
    EXPECT_EQ(ParseRankSet("fastest:121").Count, 121);
    const RankSet copies = ParseRankSet("copies:UpperCase_VAM_SSE2_7_c");
    EXPECT_EQ(copies.Kind, RankSetKind::Copies);
    const RankSet names = ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RTL_IA32_1,UpperCase_RUK_SSE_2_c");
    EXPECT_EQ(names.Kind, RankSetKind::Names);
    EXPECT_EQ(names.Names, (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_RTL_IA32_1", "UpperCase_RUK_SSE_2_c"}));
    EXPECT_EQ(ParseRankSet("UpperCase_VAM_SSE2_7_a").Names.size(), 1u);
}

TEST(RankReport, BadSetsSayWhatIsWrong) {
    const struct {
        const char* set;
        const char* message;
    } cases[] = {
        {"", "--rank needs a set: all, extra, all+extra, fastest:N, copies:NAME or NAME,NAME,..."},
        {"fastest:0", "--rank fastest:0: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:122", "--rank fastest:122: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:", "--rank fastest:: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:-3", "--rank fastest:-3: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:2x", "--rank fastest:2x: N of fastest:N must be a whole number from 1 to 121"},
        {"copies:UpperCase_RTL_IA32_1", "--rank copies:UpperCase_RTL_IA32_1: \"UpperCase_RTL_IA32_1\" is no candidate with four copies (a name such as "
                             "UpperCase_VAM_SSE2_7_a or UpperCase_CW_AVX2_1)"},
        {"copies:", "--rank copies:: \"\" is no candidate with four copies (a name such as UpperCase_VAM_SSE2_7_a or "
                    "UpperCase_CW_AVX2_1)"},
        {"ALL", "--rank ALL: \"ALL\" is no candidate (the set is all, extra, all+extra, fastest:N, copies:NAME or NAME,NAME,...)"},
        {"UpperCase_RTL_IA32_1,,UpperCase_VAM_SSE2_7_a",
         "--rank UpperCase_RTL_IA32_1,,UpperCase_VAM_SSE2_7_a: \"\" is no candidate (the set is all, extra, all+extra, fastest:N, copies:NAME or "
         "NAME,NAME,...)"},
        {"UpperCase_RTL_IA32_1,UpperCase_RTL_IA32_1", "--rank UpperCase_RTL_IA32_1,UpperCase_RTL_IA32_1: \"UpperCase_RTL_IA32_1\" is named twice"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.set), c.message) << c.set;
}

// The extra candidates in a Rank's sets, on processors of scripted vector support: the sets
// take the extra candidates the processor runs, and one it does not run is refused with the
// reason the validation gives it.
TEST(RankReport, ExtraCandidatesInTheSetsWhereTheProcessorRunsThem) {
    const VectorSupport avx2{true, false};
    const VectorSupport both{true, true};
    const VectorSupport none{false, false};
    std::vector<std::string> avx2Extra, allExtra;
    for (const ExtraCandidateRow& row : ExtraCandidateTable()) {
        allExtra.push_back(row.Row.Name);
        if (row.Extra.Needs == VectorExtension::Avx2) avx2Extra.push_back(row.Row.Name);
    }
    std::vector<std::string> all121;
    for (const CandidateRow& row : CandidateTable()) all121.push_back(row.Name);
    const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string refusedBw =
        "\"UpperCase_CW_AVX512BW_1_a\" is not available on this processor (needs AVX-512F, AVX-512BW)";
    const struct {
        const char* Set;
        VectorSupport Support;
        std::vector<std::string> Members;  // empty: refused with Message
        std::string Message;
    } cases[] = {
        {"extra", avx2, avx2Extra, ""},
        {"extra", both, allExtra, ""},
        {"all+extra", avx2, plus(all121, avx2Extra), ""},
        {"UpperCase_CW_AVX2_1_a,UpperCase_VAM_SSE2_7_c", avx2, {"UpperCase_CW_AVX2_1_a", "UpperCase_VAM_SSE2_7_c"}, ""},
        {"copies:UpperCase_CW_AVX2_2_b", avx2,
         {"UpperCase_CW_AVX2_2_a", "UpperCase_CW_AVX2_2_b", "UpperCase_CW_AVX2_2_c", "UpperCase_CW_AVX2_2_d"}, ""},
        {"UpperCase_CW_AVX512BW_1_a,UpperCase_RTL_IA32_1", both, {"UpperCase_CW_AVX512BW_1_a", "UpperCase_RTL_IA32_1"}, ""},
        {"UpperCase_RTL_IA32_1,UpperCase_CW_AVX512BW_1_a", avx2, {},
         "--rank UpperCase_RTL_IA32_1,UpperCase_CW_AVX512BW_1_a: " + refusedBw},
        {"copies:UpperCase_CW_AVX512BW_1", avx2, {}, "--rank copies:UpperCase_CW_AVX512BW_1: " + refusedBw},
        {"UpperCase_CW_AVX2_1_a", none, {},
         "--rank UpperCase_CW_AVX2_1_a: \"UpperCase_CW_AVX2_1_a\" is not available on this processor (needs AVX2)"},
        {"extra", none, {}, "--rank extra: the extra candidates are not available on this processor (its vector extensions: none)"},
        {"all+extra", none, {}, "--rank all+extra: the extra candidates are not available on this processor (its vector extensions: none)"},
        {"UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a", avx2, {},
         "--rank UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a: \"UpperCase_CW_AVX2_1_a\" is named twice"},
        {"UpperCase_CW_AVX2_9_a", both, {},
         "--rank UpperCase_CW_AVX2_9_a: \"UpperCase_CW_AVX2_9_a\" is no candidate (the set is all, extra, all+extra, "
         "fastest:N, copies:NAME or NAME,NAME,...)"},
    };
    for (const auto& c : cases) {
        std::string message;
        std::vector<RankMember> members;
        try {
            members = MembersOfSet(ParseRankSet(c.Set, c.Support), c.Support);
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.Message) << c.Set;
        EXPECT_EQ(NamesOf(members), c.Members) << c.Set;
        for (const RankMember& m : members) {
            const int extra = ExtraRowOfName(m.Name);
            EXPECT_EQ(m.Extra, extra >= 0) << m.Name;
            const UpperCaseFunction entry =
                m.Extra ? ExtraCandidateTable()[static_cast<std::size_t>(extra)].Row.Entry
                        : CandidateTable()[static_cast<std::size_t>(m.Row)].Entry;
            EXPECT_EQ(m.Entry, entry) << m.Name;
            if (m.Extra) {
                EXPECT_EQ(m.Row, extra) << m.Name;
            }
        }
    }
    // Each member through a loop of its own: the 121 by row, the baseline after them, the extra
    // rows after the baseline.
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("all+extra", both), both);
    std::set<std::size_t> loops{RankBaselineLoop};
    for (std::size_t i = 0; i < members.size(); ++i) {
        loops.insert(RankTimingLoop(members[i], i));
        EXPECT_EQ(RankTimingLoop(members[i], i), TimingLoopOf(members[i].Entry)) << "not Benchmark All's loop: " << members[i].Name;
    }
    EXPECT_EQ(RankBaselineLoop, TimingLoopOf(&HarnessBaseline));
    EXPECT_EQ(loops.size(), members.size() + 1);
    EXPECT_LT(*loops.rbegin(), TimingLoopCount);
    EXPECT_EQ(RankTimingLoop(MemberOfRow(7), 0), 7u);
    EXPECT_EQ(RankTimingLoop(MemberOfExtraRow(0), 3), RankBaselineLoop + 1);
}

TEST(RankReport, MembersOfEachSet) {
    const std::vector<RankMember> all = MembersOfSet(ParseRankSet("all"));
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
    EXPECT_EQ(NamesOf(MembersOfSet(ParseRankSet("copies:UpperCase_VAM_SSE2_7_c"))), copies);
    EXPECT_EQ(NamesOf(MembersOfSet(ParseRankSet("copies:UpperCase_VAM_SSE2_7"))), copies);
    EXPECT_EQ(NamesOf(MembersOfSet(ParseRankSet("UpperCase_RUK_SSE_2_c,UpperCase_RTL_IA32_1"))),
              (std::vector<std::string>{"UpperCase_RUK_SSE_2_c", "UpperCase_RTL_IA32_1"}));
    EXPECT_THROW(MembersOfSet(ParseRankSet("fastest:3")), Error);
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
    RankRunSettings settings;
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
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("UpperCase_RTL_IA32_1,UpperCase_VAM_SSE2_7_a"));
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
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("copies:UpperCase_VAM_SSE2_7"));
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
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("copies:UpperCase_VAM_SSE2_7"));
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
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("UpperCase_RTL_IA32_1,UpperCase_VAM_SSE2_7_a"));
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
        const RankResult rank = RankRounds(members, roundNs, baselineNs, RankRunSettings{});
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
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("copies:UpperCase_VAM_SSE2_7_d"));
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
    const std::vector<RankMember> mixed = MembersOfSet(ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c"));
    EXPECT_THROW(AlignmentSentence(RankOf(mixed, {times[0], times[1]}), RankSettings{}, '.'), Error);
}

// The four copies of an extra algorithm get the alignment sentence too.
TEST(RankReport, AlignmentSentenceOfAnExtraAlgorithm) {
    const VectorSupport both{true, true};
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("copies:UpperCase_CW_AVX2_1", both), both);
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
