// The comparison of two benchmark files: the Mann-Whitney U test against known p values and a
// brute-force count, matching and grouping of entries, the order by change, and the command's
// output and exit codes on real files.
#include "results/CompareRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "tests/results/ScriptedExport.h"
#include "support/TemporaryFiles.h"

namespace casewright::testing {
namespace {

// The two-sided p value by trying every split of the pooled values into groups of a's and b's
// sizes, with mean ranks for ties: the definition of the exact test.
double BruteForcePValue(const std::vector<double>& a, const std::vector<double>& b) {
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
        ranks[i] = below + (equal + 1) / 2;
    }
    const double expected = static_cast<double>(a.size()) * static_cast<double>(total + 1) / 2;
    const double observed = std::accumulate(ranks.begin(), ranks.begin() + static_cast<long>(a.size()), 0.0);
    std::vector<bool> chosen(total, false);
    std::fill(chosen.begin(), chosen.begin() + static_cast<long>(a.size()), true);
    double extreme = 0, all = 0;
    do {
        double sum = 0;
        for (std::size_t i = 0; i < total; ++i) sum += chosen[i] ? ranks[i] : 0;
        all += 1;
        if (std::fabs(sum - expected) >= std::fabs(observed - expected) - 1e-9) extreme += 1;
    } while (std::prev_permutation(chosen.begin(), chosen.end()));
    return extreme / all;
}

std::vector<double> Range(int first, int count, int step = 1) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(first + i * step);
    return values;
}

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
        EXPECT_NEAR(MannWhitneyPValue(c.b, c.a), c.p, 1e-12) << "two-sided";
    }
}

TEST(MannWhitney, ExactPValuesWithTiesAsCountedOverEverySplit) {
    const std::vector<std::vector<double>> samples[] = {
        {{1, 1, 2, 2, 3, 5}, {2, 3, 3, 4, 5, 5}},
        {{14.1, 14.1, 14.2, 14.1, 14.3, 14.1, 14.2, 14.1}, {14.0, 14.1, 14.0, 14.0, 14.1, 14.0, 13.9, 14.0}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}},
        {{1, 2, 2, 2, 2}, {2, 2, 3}},
    };
    for (const auto& s : samples) {
        EXPECT_NEAR(MannWhitneyPValue(s[0], s[1]), BruteForcePValue(s[0], s[1]), 1e-12) << s[0][0];
    }
    EXPECT_DOUBLE_EQ(MannWhitneyPValue(samples[2][0], samples[2][1]), 1.0);
    const std::vector<double> none;
    EXPECT_EQ(MannWhitneyPValue(none, Range(1, 8)), 1.0);
}

TEST(MannWhitney, NormalApproximationBeyondSixtyValues) {
    // scipy.stats.mannwhitneyu(method="asymptotic"), continuity and tie correction included.
    EXPECT_NEAR(MannWhitneyPValue(Range(0, 40), Range(20, 40)), 7.95695256282532e-09, 1e-15);
    std::vector<double> a, b;
    for (int i = 0; i < 40; ++i) {
        a.push_back(i / 2);
        b.push_back((i + 10) / 2);
    }
    EXPECT_NEAR(MannWhitneyPValue(a, b), 0.0007620504042063007, 1e-12);
}

RunResults Parsed(const RunResults& run) {
    return ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
}

TEST(CompareRuns, ChangesSortedWithErrAndUTest) {
    const RunComparison comparison = CompareRuns(Parsed(ScriptedExport(1.0)), Parsed(ScriptedExport(0.9)));
    ASSERT_EQ(comparison.Entries.size(), 8u);
    EXPECT_TRUE(std::is_sorted(comparison.Entries.begin(), comparison.Entries.end(),
                               [](const ComparedEntry& x, const ComparedEntry& y) { return x.Change < y.Change; }));
    std::vector<std::string> faster;
    for (std::size_t i = 0; i < 3; ++i) faster.push_back(comparison.Entries[i].Name);
    std::sort(faster.begin(), faster.end());
    EXPECT_EQ(faster, (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a/Bench1", "UpperCase_VAM_SSE2_7_a/Bench2",
                                                "UpperCase_VAM_SSE2_7_c/Bench2"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const ComparedEntry& e = comparison.Entries[i];
        EXPECT_NEAR(e.Change, -0.1, 1e-6) << e.Name;
        EXPECT_NEAR(e.NewBestNs / e.OldBestNs, 0.9, 1e-6);
        EXPECT_TRUE(e.BeyondErr) << e.Name;
        ASSERT_TRUE(e.PValue);
        EXPECT_NEAR(*e.PValue, 2.0 / 12870, 1e-12) << "every new repetition is faster";
    }
    for (std::size_t i = 3; i < 8; ++i) {
        const ComparedEntry& e = comparison.Entries[i];
        EXPECT_EQ(e.Change, 0) << e.Name;
        EXPECT_FALSE(e.BeyondErr) << e.Name;
        EXPECT_EQ(e.PValue, 1.0);
    }
    EXPECT_EQ(comparison.Entries[3].Name, "HarnessBaseline/Bench1") << "equal changes keep the file's order";
    ASSERT_EQ(comparison.Unmatched.size(), 2u);
    EXPECT_EQ(comparison.Unmatched[0].Name, "UpperCase_RUK_SSE3_1_a/Bench1");
    EXPECT_EQ(comparison.Unmatched[0].Why,
              "failed in the old file: Illegal instruction at address 00007F0000001234; failed in the new "
              "file: Illegal instruction at address 00007F0000001234");
}

TEST(CompareRuns, ChangeWithinTheErrIsNotBeyondIt) {
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    older.Candidates.resize(2);
    newer.Candidates.resize(2);
    // Spread 2 % of each repetition: err% around 2, a change of 1 % stays within it.
    older.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.0, 16.0, 0.02);
    newer.Candidates[1] = ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.14, 16.0 * 1.03, 0.02);
    const RunComparison comparison = CompareRuns(Parsed(older), Parsed(newer));
    const auto find = [&](const std::string& name) {
        return *std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                             [&](const ComparedEntry& e) { return e.Name == name; });
    };
    const ComparedEntry within = find("UpperCase_VAM_SSE2_7_a/Bench1");
    ASSERT_TRUE(within.OldErrPercent && within.NewErrPercent);
    EXPECT_GT(*within.OldErrPercent, 1.0);
    EXPECT_NEAR(within.Change, 0.01, 1e-6);
    EXPECT_FALSE(within.BeyondErr);
    const ComparedEntry beyond = find("UpperCase_VAM_SSE2_7_a/Bench2");
    EXPECT_LT(*beyond.NewErrPercent, 3.0);
    EXPECT_TRUE(beyond.BeyondErr);
    EXPECT_EQ(comparison.Entries.back().Name, "UpperCase_VAM_SSE2_7_a/Bench2");
}

TEST(CompareRuns, RepeatedEntriesCountAsOneAndUnpairedOnesAreListed) {
    RunResults older = ScriptedExport(1.0);
    RunResults newer = ScriptedExport(1.0);
    // The old run benchmarked the SSE2 candidate twice, the second time faster.
    older.Candidates.push_back(ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 13.0, 15.0, 0.002));
    newer.Candidates.erase(newer.Candidates.begin());  // the reference only in the old run
    newer.Candidates.push_back(ScriptedCandidate("UpperCase_TEP_Gen_1_b", 9, "4", 30, 30, 0.002));
    const RunComparison comparison = CompareRuns(Parsed(older), Parsed(newer));
    const auto entry = std::find_if(comparison.Entries.begin(), comparison.Entries.end(),
                                    [](const ComparedEntry& e) { return e.Name == "UpperCase_VAM_SSE2_7_a/Bench1"; });
    ASSERT_NE(entry, comparison.Entries.end());
    EXPECT_NEAR(entry->OldBestNs, 13.0, 1e-6) << "the best of the repeated entries";
    EXPECT_NEAR(entry->NewBestNs, 14.1, 1e-6);
    ASSERT_TRUE(entry->PValue);
    // Sixteen old repetitions (eight near 14.1, eight near 13) against eight new near 14.1.
    const RunResults oldFile = Parsed(older);
    std::vector<double> pooled;
    for (const CandidateResult& c : oldFile.Candidates) {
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
    for (const UnmatchedEntry& u : comparison.Unmatched) unmatched.push_back(u.Name + ": " + u.Why);
    EXPECT_NE(std::find(unmatched.begin(), unmatched.end(), "UpperCase/Bench1: only in the old file"), unmatched.end());
    EXPECT_NE(std::find(unmatched.begin(), unmatched.end(), "UpperCase_TEP_Gen_1_b/Bench2: only in the new file"),
              unmatched.end());
}

class CompareCommand : public ::testing::Test {
protected:
    int Run(const std::string& oldPath, const std::string& newPath) {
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
    WriteBenchmarkJson(newer, ScriptedExport(0.9));
    ASSERT_EQ(Run(older, newer), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 18u) << out.str();
    EXPECT_EQ(lines[0], "Old: " + older + " (2026-12-23T15:53:19+01:00)");
    EXPECT_EQ(lines[1], "New: " + newer + " (2026-12-23T15:53:19+01:00)");
    EXPECT_EQ(lines[2].rfind("Old run warning: The frequency governor of CPU 2 is \"powersave\"", 0), 0u);
    EXPECT_EQ(lines[6].rfind("Benchmark ", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find("Old ns/call"), std::string::npos);
    EXPECT_NE(lines[6].find("U-test p"), std::string::npos);
    // The three changes of -10 % come first, in any order.
    const auto row = std::find_if(lines.begin() + 7, lines.begin() + 10, [](const std::string& l) {
        return l.rfind("UpperCase_VAM_SSE2_7_a/Bench1 ", 0) == 0;
    });
    ASSERT_NE(row, lines.begin() + 10) << out.str();
    for (const char* part : {"14.100", "12.690", "-10.0 %", "yes", "0.0002"}) {
        EXPECT_NE(row->find(part), std::string::npos) << part << " in " << *row;
    }
    EXPECT_NE(lines[10].find("+0.0 %"), std::string::npos) << lines[10];
    EXPECT_NE(lines[10].find("no"), std::string::npos) << lines[10];
    EXPECT_EQ(lines[15], "Not compared:");
    EXPECT_EQ(lines[16].rfind("  UpperCase_RUK_SSE3_1_a/Bench1: failed in the old file: Illegal", 0), 0u);
}

TEST_F(CompareCommand, GoogleBenchmarkFilesWithoutSpreadOrRepetitions) {
    const std::string gb = directory.File("gb.json");
    WriteBytes(gb, R"({"benchmarks": [{"name": "BM_x", "real_time": 2.0, "cpu_time": 2.0, "time_unit": "us"}]})");
    const std::string gb2 = directory.File("gb2.json");
    WriteBytes(gb2, R"({"benchmarks": [{"name": "BM_x", "real_time": 1500, "cpu_time": 1500, "time_unit": "ns"}]})");
    ASSERT_EQ(Run(gb, gb2), 0) << err.str();
    const std::string table = out.str();
    const auto row = table.find("BM_x");
    ASSERT_NE(row, std::string::npos) << table;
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
        EXPECT_EQ(out.str(), "") << c.message;
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
    }
}

}  // namespace
}  // namespace casewright::testing
