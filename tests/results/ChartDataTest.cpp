// The chart window's data without a toolkit: the Candidates view's order and net times, the
// Alignment view's differences against the noise, the Compare view from two real files, the
// tab-separated text, and the errors for files that hold no candidates' results.
#include "results/ChartData.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "candidates/CandidateTable.h"
#include "tests/results/ChartFixture.h"
#include "support/TemporaryFiles.h"

namespace casewright::testing {
namespace {

// Flattens a view to its names in row order, so one vector comparison checks both which candidates
// are present and how they are sorted. Failed candidates are kept apart from Rows and never show
// up here.
std::vector<std::string> NamesOf(const CandidatesView& view) {
    std::vector<std::string> names;
    for (const CandidateBar& b : view.Rows) names.push_back(b.Name);
    return names;
}

// The name alone decides the family: neither a trailing copy letter nor a number is required, as
// plain "UpperCase" still counts as Reference. RTL splits in two, since the IA32 name is the
// reference while the GEN name shares a family with TEP.
TEST(ChartData, FamilyFromTheName) {
    const struct {
        const char* Name;
        CandidateFamily Family;
    } cases[] = {
        {"UpperCase_RTL_IA32_1", CandidateFamily::Reference},
        {"UpperCase", CandidateFamily::Reference},
        {"UpperCase_RTL_GEN_c", CandidateFamily::RtlTep},
        {"UpperCase_TEP_Gen_3_d", CandidateFamily::RtlTep},
        {"UpperCase_VAM_MMX_54_a", CandidateFamily::Vam},
        {"UpperCase_RUK_SSE2_2_b", CandidateFamily::Ruk},
        {"BM_memcpy/64", CandidateFamily::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(FamilyOfName(c.Name), c.Family) << c.Name;
    // Every row of the table has a family of its own kind.
    for (const CandidateRow& row : CandidateTable()) {
        // Ties the name rules to the candidate table: a new row whose name matches none of the
        // known patterns falls to Other and fails here, with its name in the message.
        EXPECT_NE(FamilyOfName(row.Name), CandidateFamily::Other) << row.Name;
    }
}

// The three expected orders differ on purpose, so a view that sorts by the wrong time cannot pass.
// VAM_SSE2_7_a wins Bench 1 with 14.1 ns against more than 14.241 for RUK_SSE2_1_a, but on Bench 2
// it takes 16.1 against 15.0. The sum puts RUK first, below 29.8 against 30.2.
TEST(ChartData, CandidatesFastestFirstByNetTimeOfTheChosenWorkload) {
    const ChartRun run = ChartRunOf(ChartRunFixture());
    const struct {
        ChartWorkload Workload;
        std::vector<std::string> Order;
    } cases[] = {
        {ChartWorkload::Both,
         {"UpperCase_RUK_SSE2_1_a", "UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c",
          "UpperCase_VAM_SSE2_7_d", "UpperCase_VAM_SSE2_7_b", "UpperCase_TEP_Gen_1_b",
          "UpperCase_RTL_GEN_a", "UpperCase_RTL_IA32_1"}},
        {ChartWorkload::Bench1,
         {"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c", "UpperCase_RUK_SSE2_1_a",
          "UpperCase_VAM_SSE2_7_b", "UpperCase_VAM_SSE2_7_d", "UpperCase_TEP_Gen_1_b",
          "UpperCase_RTL_GEN_a", "UpperCase_RTL_IA32_1"}},
        {ChartWorkload::Bench2,
         {"UpperCase_RUK_SSE2_1_a", "UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_d",
          "UpperCase_VAM_SSE2_7_c", "UpperCase_VAM_SSE2_7_b", "UpperCase_TEP_Gen_1_b",
          "UpperCase_RTL_GEN_a", "UpperCase_RTL_IA32_1"}},
    };
    for (const auto& c : cases) {
        const CandidatesView view = BuildCandidatesView(run, c.Workload);
        EXPECT_EQ(NamesOf(view), c.Order) << static_cast<int>(c.Workload);
        // The failed candidate is listed for every choice of workload, outside the ranked rows.
        // The assertion on the size has to come before the indexing, because an empty vector must
        // not be read at 0.
        ASSERT_EQ(view.Failed.size(), 1u);
        EXPECT_EQ(view.Failed[0].Name, FailedName);
        EXPECT_EQ(view.Failed[0].Message, FailedMessage);
    }
    const CandidatesView view = BuildCandidatesView(run, ChartWorkload::Both);
    // Both baselines are optional values, so their presence is asserted before the next line
    // dereferences one.
    ASSERT_TRUE(view.BaselineBench1Ns && view.BaselineBench2Ns);
    EXPECT_NEAR(*view.BaselineBench1Ns, ChartBaselineNs, 1e-6);
    // The slowest row comes last, and with best times of 40 and 60 ns that is the reference on
    // either workload and in the sum.
    const CandidateBar& reference = view.Rows.back();
    EXPECT_EQ(reference.Family, CandidateFamily::Reference);
    EXPECT_EQ(reference.Digit, "8");
    // Net time is the best time less the harness baseline: with a baseline of 12.5 ns, 40.0 gives
    // 27.5 here and 60.0 gives 47.5 on Bench 2.
    EXPECT_NEAR(reference.NetBench1Ns, 40.0 - ChartBaselineNs, 1e-6);
    EXPECT_NEAR(reference.NetBench2Ns, 60.0 - ChartBaselineNs, 1e-6);
    EXPECT_NEAR(reference.Bench1.MedianNs, 40.0 * 1.002, 1e-6);
    // The err% is the distance from best to median as a share of the median, not of the best. A
    // median of 1.002 times the best gives 0.002 / 1.002, about 0.1996 %, where dividing by the
    // best would give 0.2; the tolerance of 0.001 still rejects a result based on a clearly
    // different spread.
    EXPECT_NEAR(reference.Bench1.ErrPercent, 100 * 0.002 / 1.002, 1e-3);
}

// RowsFastestFirst sorts again for one chart, whatever order the view came in. The cases therefore
// build the view by a workload other than the chart's, so rows passed through unsorted would fail.
TEST(ChartData, EachWorkloadsChartRowsFastestFirstByThatWorkloadsNetTime) {
    const ChartRun run = ChartRunOf(ChartRunFixture());
    const std::vector<std::string> bench1 = {
        "UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c", "UpperCase_RUK_SSE2_1_a", "UpperCase_VAM_SSE2_7_b",
        "UpperCase_VAM_SSE2_7_d", "UpperCase_TEP_Gen_1_b",  "UpperCase_RTL_GEN_a",    "UpperCase_RTL_IA32_1"};
    const std::vector<std::string> bench2 = {
        "UpperCase_RUK_SSE2_1_a", "UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_d", "UpperCase_VAM_SSE2_7_c",
        "UpperCase_VAM_SSE2_7_b", "UpperCase_TEP_Gen_1_b",  "UpperCase_RTL_GEN_a",    "UpperCase_RTL_IA32_1"};
    // Whatever the view's own order (the sum of both, or one workload), each chart has its own.
    const struct {
        ChartWorkload View;
        ChartWorkload Chart;
        // Refers to the vectors above instead of copying them, so bench1 and bench2 have to be
        // declared before the cases and outlive them.
        const std::vector<std::string>& Order;
        // Net time expected in the first row: 14.1 - 12.5 = 1.6 ns on Bench 1 and 15.0 - 12.5 =
        // 2.5 ns on Bench 2.
        double FirstNet;
    } cases[] = {
        {ChartWorkload::Both, ChartWorkload::Bench1, bench1, 14.1 - ChartBaselineNs},
        {ChartWorkload::Both, ChartWorkload::Bench2, bench2, 15.0 - ChartBaselineNs},
        {ChartWorkload::Bench2, ChartWorkload::Bench1, bench1, 14.1 - ChartBaselineNs},
        {ChartWorkload::Bench1, ChartWorkload::Bench2, bench2, 15.0 - ChartBaselineNs},
    };
    for (const auto& c : cases) {
        // Packs both enumerators into one number for the failure message, the view in the tens and
        // the chart in the units, as long as their values stay below ten.
        SCOPED_TRACE(static_cast<int>(c.View) * 10 + static_cast<int>(c.Chart));
        // A fresh view that carries only the sorted rows, so NamesOf can be used on them.
        CandidatesView view;
        view.Rows = RowsFastestFirst(BuildCandidatesView(run, c.View), c.Chart);
        EXPECT_EQ(NamesOf(view), c.Order);
        EXPECT_NEAR(BarNetNs(view.Rows.front(), c.Chart), c.FirstNet, 1e-6);
        // BarFigures yields the measured figures with the baseline still in them, so adding the
        // baseline to the net time has to lead back to the best time.
        EXPECT_NEAR(BarFigures(view.Rows.front(), c.Chart).BestNs, c.FirstNet + ChartBaselineNs, 1e-6);
    }
    // Both is a valid order for the view but not for a chart, which needs a single time for each
    // row; the request ends in an error instead of falling back to one workload.
    EXPECT_EQ(ErrorOf([&] { RowsFastestFirst(BuildCandidatesView(run, ChartWorkload::Both), ChartWorkload::Both); }),
              "A chart of the Candidates view shows one workload.");
}

// A run without a baseline still gives a usable view: nothing is subtracted, so net and best are
// both 14.1 ns, and the absent baseline is reported as no value instead of zero.
TEST(ChartData, WithoutABaselineTheNetTimeIsTheBestTime) {
    RunResults fixture = ChartRunFixture();
    fixture.Baseline = {};
    const CandidatesView view = BuildCandidatesView(ChartRunOf(fixture), ChartWorkload::Bench1);
    EXPECT_FALSE(view.BaselineBench1Ns);
    EXPECT_NEAR(view.Rows.front().NetBench1Ns, 14.1, 1e-6);
}

// Repeated records of one name merge into one candidate, and each workload picks its best set on
// its own. Bench 1 keeps 25.0 because 26.0 is slower, while Bench 2 moves to the new 19.0.
TEST(ChartData, ACandidateRecordedSeveralTimesKeepsItsBestRepetitionSet) {
    RunResults fixture = ChartRunFixture();
    // A Spread Test records the same candidate again: slower once, faster once on Bench 2 only.
    fixture.Candidates.push_back(ScriptedCandidate("UpperCase_TEP_Gen_1_b", 110, "4", 26.0, 19.0, 0.01));
    // A failed repeat carries zeros for its times. Were they taken as figures, 0 ns would beat
    // every real time, so the failure must not take part in the choice.
    fixture.Candidates.push_back(ScriptedCandidate("UpperCase_TEP_Gen_1_b", 110, "4", 0, 0, 0, "Access violation"));
    const ChartRun run = ChartRunOf(fixture);
    // Eight candidates with figures and one failed: the two extra records add no entry of their
    // own.
    ASSERT_EQ(run.Candidates.size(), 9u);
    const CandidateResult& tep = run.Candidates[7];
    // Position 7 depends on the order in the fixture, so the name is asserted before the figures
    // are read.
    ASSERT_EQ(tep.Name, "UpperCase_TEP_Gen_1_b");
    // Completeness is asserted first because the checks below dereference the results of both
    // workloads.
    ASSERT_TRUE(tep.Complete());
    EXPECT_EQ(tep.ErrorMessage, "") << "a later failure does not hide the figures";
    EXPECT_NEAR(tep.Workloads[Workload::Bench1]->Figures.BestNs, 25.0, 1e-6);
    EXPECT_NEAR(tep.Workloads[Workload::Bench2]->Figures.BestNs, 19.0, 1e-6);
    // The median comes from the same set as the chosen best: 19.0 * 1.01 = 19.19. Mixing the best
    // of one set with the median of another would make the err% meaningless.
    EXPECT_NEAR(tep.Workloads[Workload::Bench2]->Figures.MedianNs, 19.19, 1e-6);
}

// Groups the copies a to d of each algorithm in one row and measures each against the fastest copy
// of the same row. A difference counts only when it exceeds the measuring noise.
TEST(ChartData, AlignmentDifferencesFromTheBestCopyAgainstTheNoise) {
    const ChartRun run = ChartRunOf(ChartRunFixture());
    const AlignmentView view = BuildAlignmentView(run, ChartWorkload::Bench1);
    // Table order: RTL_GEN, VAM_SSE2_7, VAM_SSE3_5 (failed copy only), RUK_SSE2_1, TEP_Gen_1; no
    // reference.
    std::vector<std::string> algorithms;
    for (const AlgorithmRow& r : view.Rows) algorithms.push_back(r.Algorithm);
    EXPECT_EQ(algorithms, (std::vector<std::string>{"UpperCase_RTL_GEN", "UpperCase_VAM_SSE2_7",
                                                    "UpperCase_VAM_SSE3_5", "UpperCase_RUK_SSE2_1",
                                                    "UpperCase_TEP_Gen_1"}));
    const AlgorithmRow& vam = view.Rows[1];
    EXPECT_EQ(vam.BestCopy, "a");
    // Expected values for copies a to d of VAM_SSE2_7 in turn. The best copy has difference 0; b
    // is 4.96 % slower, c 1.0 % and d 10 %. With a largest err% of about 1.96 in the row, c stays
    // within the noise and b and d lie beyond it.
    const struct {
        double Difference;
        bool Beyond;
        const char* Digit;
    } expected[] = {{0, false, "4"}, {100 * (14.8 - 14.1) / 14.1, true, "8"},
                    {100 * (14.241 - 14.1) / 14.1, false, "C"}, {100 * (15.51 - 14.1) / 14.1, true, "0"}};
    for (int k = 0; k < 4; ++k) {
        // A copy without figures has no meaningful difference, so the test stops here before it
        // compares one.
        ASSERT_TRUE(vam.Copies[k].Figures) << k;
        EXPECT_NEAR(vam.Copies[k].DifferencePercent, expected[k].Difference, 1e-4) << k;
        EXPECT_EQ(vam.Copies[k].BeyondErr, expected[k].Beyond) << k;
        EXPECT_EQ(vam.Copies[k].Digit, expected[k].Digit) << k;
    }
    // The row keeps the largest err% among its copies: a median of 1.02 times the best gives 0.02
    // / 1.02, about 1.96 %.
    EXPECT_NEAR(vam.LargestErrPercent, 100 * 0.02 / 1.02, 1e-3);
    // An algorithm of which only a failed copy ran has no figures and no best copy.
    EXPECT_EQ(view.Rows[2].BestCopy, "");
    // Index 3 is copy d, the one that failed. The algorithm keeps its row all the same, so the
    // failure remains visible in the view.
    EXPECT_FALSE(view.Rows[2].Copies[3].Figures);

    const AlignmentView bench2 = BuildAlignmentView(run, ChartWorkload::Bench2);
    EXPECT_EQ(bench2.Rows[1].BestCopy, "a");
    // On Bench 2 copies a and d are equally fast, so d's difference is 0 and the tie for best copy
    // goes to a, the earlier one.
    EXPECT_NEAR(bench2.Rows[1].Copies[3].DifferencePercent, 0, 1e-9);
    EXPECT_EQ(ErrorOf([&] { BuildAlignmentView(run, ChartWorkload::Both); }),
              "The Alignment view shows one workload at a time.");
}

// Writing a run to JSON and reading it back must lose nothing the views show. Comparing the
// finished texts covers order, names, failures and figures at once, to the decimals that are
// printed.
TEST(ChartData, AJsonFileGivesTheSameViewsAsTheSessionsRecords) {
    TemporaryDirectory directory;
    const std::string path = directory.File("run.json");
    WriteBenchmarkJson(path, ChartRunFixture());
    const ChartRun fromFile = ReadChartRun(path);
    const ChartRun fromSession = ChartRunOf(ChartRunFixture());
    // The run remembers the path it was read from exactly as it was passed in.
    EXPECT_EQ(fromFile.Source, path);
    EXPECT_EQ(CandidatesViewText(BuildCandidatesView(fromFile, ChartWorkload::Both), '.'),
              CandidatesViewText(BuildCandidatesView(fromSession, ChartWorkload::Both), '.'));
    EXPECT_EQ(AlignmentViewText(BuildAlignmentView(fromFile, ChartWorkload::Bench2), '.'),
              AlignmentViewText(BuildAlignmentView(fromSession, ChartWorkload::Bench2), '.'));
}

// Entries are matched by name, with the workload as a suffix, so each candidate appears once for
// each workload. In the changed fixture just two entries move beyond the noise, one faster and one
// slower, and they land at opposite ends of the list.
TEST(ChartData, CompareViewOfTwoFilesFlagsChangesBeyondBothRunsErr) {
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ChartRunFixture());
    WriteBenchmarkJson(newer, ChangedChartRunFixture());

    const CompareView both = ReadCompareView(older, newer, ChartWorkload::Both);
    EXPECT_EQ(both.OldSource, older);
    // Eight candidates with figures times two workloads. The failed candidate has nothing to
    // compare and goes to Unmatched, once for each workload.
    ASSERT_EQ(both.Rows.size(), 16u);
    EXPECT_EQ(both.Rows.front().Name, "UpperCase_VAM_SSE2_7_a/Bench1");
    // Change is a fraction and not a percentage, negative when the newer run is faster: -0.1 means
    // 10 % less time.
    EXPECT_NEAR(both.Rows.front().Change, -0.1, 1e-6);
    EXPECT_TRUE(both.Rows.front().BeyondErr);
    EXPECT_EQ(both.Rows.back().Name, "UpperCase_RTL_IA32_1/Bench2");
    EXPECT_NEAR(both.Rows.back().Change, 0.05, 1e-6);
    EXPECT_TRUE(both.Rows.back().BeyondErr);
    int beyond = 0;
    for (std::size_t i = 0; i < both.Rows.size(); ++i) {
        // The first row has no predecessor; from the second on, changes may only rise or stay
        // equal, which puts the greatest gain first and the greatest loss last.
        if (i > 0) {
            EXPECT_LE(both.Rows[i - 1].Change, both.Rows[i].Change);
        }
        if (both.Rows[i].BeyondErr) ++beyond;
        if (both.Rows[i].Name == "UpperCase_RUK_SSE2_1_a/Bench1") {
            // A shift of 0.1 % is still reported as a change, but it is within the err% of the
            // runs and is not flagged.
            EXPECT_NEAR(both.Rows[i].Change, 0.001, 1e-6);
            EXPECT_FALSE(both.Rows[i].BeyondErr);
        }
    }
    EXPECT_EQ(beyond, 2);
    ASSERT_EQ(both.Unmatched.size(), 2u);
    EXPECT_EQ(both.Unmatched[0].Name, std::string(FailedName) + "/Bench1");

    const CompareView bench2 = ReadCompareView(older, newer, ChartWorkload::Bench2);
    ASSERT_EQ(bench2.Rows.size(), 8u);
    // Choosing one workload filters the entries as well as halving their number: none of the other
    // workload may slip in, and the failed candidate is unmatched only once.
    for (const ComparedEntry& e : bench2.Rows) EXPECT_TRUE(e.Name.ends_with("/Bench2")) << e.Name;
    EXPECT_EQ(bench2.Unmatched.size(), 1u);
}

// Each file fails at a later stage than the one before: opening, reading, parsing as JSON, finding
// the "benchmarks" list, and finding entries of candidates. Each stage has a message of its own
// that quotes the path.
TEST(ChartData, FilesWithoutCandidatesResultsGiveAClearMessage) {
    TemporaryDirectory directory;
    const std::string missing = directory.File("none.json");
    const std::string notJson = directory.File("notes.json");
    const std::string foreign = directory.File("foreign.json");
    const std::string otherBenchmarks = directory.File("other.json");
    const std::string good = directory.File("good.json");
    WriteBytes(notJson, "UpperCase_RTL_IA32_1\t8\t27\t41\t68\r\n");
    WriteBytes(foreign, "{\"name\": \"a settings file\", \"size\": 3}");
    WriteBytes(otherBenchmarks,
               "{\"benchmarks\": [{\"name\": \"BM_memcpy/64\", \"real_time\": 3.5, \"time_unit\": \"ns\"}]}");
    WriteBenchmarkJson(good, ChartRunFixture());

    EXPECT_EQ(ErrorOf([&] { ReadChartRun(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // A directory can be opened but not read, hence "Cannot read" here against "Cannot open"
    // above. The ends of both messages are the system's own error texts.
    EXPECT_EQ(ErrorOf([&] { ReadChartRun(directory.Path().string()); }),
              "Cannot read file \"" + directory.Path().string() + "\". Is a directory");
    // Just the start is compared, because what follows the colon describes the parse error in
    // detail.
    EXPECT_TRUE(ErrorOf([&] { ReadChartRun(notJson); })
                    .starts_with("File \"" + notJson + "\" is not a JSON file: "));
    EXPECT_EQ(ErrorOf([&] { ReadChartRun(foreign); }),
              "File \"" + foreign + "\" holds no benchmark results: it has no \"benchmarks\" list.");
    EXPECT_EQ(ErrorOf([&] { ReadChartRun(otherBenchmarks); }),
              "File \"" + otherBenchmarks +
                  "\" holds no results of UpperCase candidates: no entry is named "
                  "\"<candidate>/Bench1\" or \"<candidate>/Bench2\".");
    EXPECT_EQ(ErrorOf([&] { ReadCompareView(good, foreign, ChartWorkload::Both); }),
              "File \"" + foreign + "\" holds no benchmark results: it has no \"benchmarks\" list.");
    // The comparison does not insist on candidates' names as ReadChartRun does. A file of other
    // benchmarks is accepted and fails only because it shares no entry with the first file, so the
    // message names both.
    EXPECT_EQ(ErrorOf([&] { ReadCompareView(good, otherBenchmarks, ChartWorkload::Both); }),
              "Files \"" + good + "\" and \"" + otherBenchmarks +
                  "\" have no benchmark result in common to compare.");
}

// Checks whole lines, since the text is meant to be split at tabs: an empty field still needs its
// tab or later values slide into the wrong column.
TEST(ChartData, TabSeparatedTextWithTheDecimalSeparator) {
    const ChartRun run = ChartRunOf(ChartRunFixture());
    const std::string text = CandidatesViewText(BuildCandidatesView(run, ChartWorkload::Bench1), ',');
    const auto firstBreak = text.find('\n');
    EXPECT_EQ(text.substr(0, firstBreak),
              "Rank by Bench 1 net ns\tCandidate\tFamily\tDigit\tBench 1 net ns\tBench 1 best ns\tBench 1 median ns\t"
              "Bench 1 err%\tBench 2 net ns\tBench 2 best ns\tBench 2 median ns\tBench 2 err%");
    const auto secondBreak = text.find('\n', firstBreak + 1);
    EXPECT_EQ(text.substr(firstBreak + 1, secondBreak - firstBreak - 1),
              "1\tUpperCase_VAM_SSE2_7_a\tVAM\t4\t1,600\t14,100\t14,128\t0,20\t3,600\t16,100\t16,132\t0,20");
    // The baseline has only best times, so its digit, net, median and err% fields stay empty while
    // the tabs keep both 12,500 values under their headings.
    EXPECT_NE(text.find("\tHarnessBaseline\tBaseline\t\t\t12,500\t\t\t\t12,500\t\t\n"), std::string::npos) << text;
    // Failed candidates close the text, with the word Failed in the place of a rank and the
    // message where the figures would begin.
    EXPECT_TRUE(text.ends_with(std::string("Failed\t") + FailedName + "\tVAM\t\t" + FailedMessage + "\n"));

    const std::string alignment = AlignmentViewText(BuildAlignmentView(run, ChartWorkload::Bench1), ',');
    // Copy d on Bench 1: best 15.51, median 15.51 * 1.002 = 15.541, and 10 % slower than copy a,
    // which is beyond the noise and so ends in "yes".
    EXPECT_NE(alignment.find("UpperCase_VAM_SSE2_7\td\t0\t15,510\t15,541\t0,20\t10,00\tyes\n"),
              std::string::npos) << alignment;
    // Four empty fields stand for best, median, err% and difference; the last column says why they
    // are empty.
    EXPECT_NE(alignment.find("UpperCase_VAM_SSE3_5\td\t0\t\t\t\t\tno figures\n"), std::string::npos);

    // The rank's column names what it ranks by.
    for (const auto& [workload, header] : {std::pair{ChartWorkload::Both, "Rank by Bench 1 + Bench 2 net ns\t"},
                                           std::pair{ChartWorkload::Bench2, "Rank by Bench 2 net ns\t"}}) {
        EXPECT_TRUE(CandidatesViewText(BuildCandidatesView(run, workload), '.').starts_with(header)) << header;
    }

    // A value that rounds to zero loses its minus sign, so no "-0,000" appears.
    EXPECT_EQ(ChartNumber(-0.0004, 3, ','), "0,000");
    // -1.25 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, giving -1.2 and not -1.3.
    EXPECT_EQ(ChartNumber(-1.25, 1, '.'), "-1.2");
    // With no decimals there is no separator either, and thousands are not grouped.
    EXPECT_EQ(ChartNumber(1234567.5, 0, ','), "1234568");
}

// A file belongs to the result when its name is the result's name without ".txt", then an
// underscore, a date and time stamp and ".json". The other names each break one part of that:
// another tag, no stamp, or no JSON extension.
TEST(ChartData, LatestTwoJsonFilesOfTheMachinesTag) {
    TemporaryDirectory directory;
    const std::string result = "UpperCase_3.6.5_Benchmark_SSE2_Test.txt";
    for (const char* name : {"UpperCase_3.6.5_Benchmark_SSE2_Test_20261223-101500.json",
                             "UpperCase_3.6.5_Benchmark_SSE2_Test_20261222-235959.json",
                             "UpperCase_3.6.5_Benchmark_SSE2_Test_20261224-000001.json",
                             "UpperCase_3.6.5_Benchmark_Other_20261231-000000.json",
                             "UpperCase_3.6.5_Benchmark_SSE2_Test_notes.json",
                             "UpperCase_3.6.5_Benchmark_SSE2_Test.txt"}) {
        WriteBytes(directory.File(name), "{}");
    }
    // Of the three matching files the oldest is dropped and the remaining two come older first,
    // the order in which ReadCompareView takes its files.
    EXPECT_EQ(LatestJsonFiles(directory.Path().string(), result),
              (std::vector<std::string>{directory.File("UpperCase_3.6.5_Benchmark_SSE2_Test_20261223-101500.json"),
                                        directory.File("UpperCase_3.6.5_Benchmark_SSE2_Test_20261224-000001.json")}));
    TemporaryDirectory empty;
    // A directory with no match gives an empty list and not an error.
    EXPECT_TRUE(LatestJsonFiles(empty.Path().string(), result).empty());
}

// A picture has limited room, so PictureCompareRowsOf selects rows and counts what it leaves out.
// Size of change means its absolute value, so gains and losses compete on equal terms.
TEST(ChartData, APictureOfAComparisonKeepsTheChangedEntriesAndTheLargestChangesFirst) {
    // Entries by their change in % and whether it is beyond both runs' err%.
    const auto viewOf = [](std::vector<std::pair<double, bool>> changes) {
        CompareView view;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            ComparedEntry e;
            e.Name = std::to_string(i);
            // The index becomes part of the name, E0, E1 and so on, so the expected lists can
            // refer to entries by their place in the input.
            e.Name.insert(e.Name.begin(), 'E');
            e.Change = changes[i].first / 100;
            e.BeyondErr = changes[i].second;
            view.Rows.push_back(e);
        }
        return view;
    };
    const auto namesOf = [](const PictureComparison& p) {
        std::vector<std::string> names;
        for (const ComparedEntry& e : p.Shown.Rows) names.push_back(e.Name);
        return names;
    };
    // Few entries: all of them, changed ones first, each part largest change first.
    const PictureComparison small = PictureCompareRowsOf(viewOf({{-0.1, false}, {5, true}, {-0.4, false}, {-9, true}}));
    // The changed entries lead with -9 before 5, then the unchanged follow with -0.4 before -0.1.
    // The flag outranks the size, and the sign plays no part.
    EXPECT_EQ(namesOf(small), (std::vector<std::string>{"E3", "E1", "E2", "E0"}));
    EXPECT_EQ(small.LeftOut, 0u);
    // 242 entries, ten changed: those ten and the thirty largest of the others.
    std::vector<std::pair<double, bool>> many;
    // Every 25th entry is changed, from -20 % at 0 to -29 % at 225, as i / 25 divides whole
    // numbers. The others grow with i up to 0.241 % at 241, so the largest of both kinds lie late
    // in the input and an unsorted selection would miss them.
    for (int i = 0; i < 242; ++i) many.emplace_back(i % 25 == 0 ? -20 - i / 25 : 0.001 * i, i % 25 == 0);
    const PictureComparison large = PictureCompareRowsOf(viewOf(many));
    ASSERT_EQ(large.Shown.Rows.size(), PictureCompareRows);
    EXPECT_EQ(large.LeftOut, 242u - PictureCompareRows);
    EXPECT_EQ(large.LeftOutChanged, 0u);
    EXPECT_EQ(large.Shown.Rows.front().Name, "E225");  // -29 %
    EXPECT_TRUE(large.Shown.Rows[9].BeyondErr);
    // Rows 0 to 9 are the ten changed entries, so the boundary between the two parts lies exactly
    // here.
    EXPECT_FALSE(large.Shown.Rows[10].BeyondErr);
    EXPECT_EQ(large.Shown.Rows[10].Name, "E241");  // the largest of the others
    // More changed entries than a picture keeps: the largest of them, the rest counted.
    const PictureComparison changed = PictureCompareRowsOf(viewOf(std::vector<std::pair<double, bool>>(130, {3, true})));
    EXPECT_EQ(changed.Shown.Rows.size(), PictureChangedRows);
    // Of 130 changed entries 100 are kept, more than the 40 rows of the mixed case: the usual
    // limit does not cut off changed entries. Nothing unchanged is present, so both counts of
    // omitted rows agree.
    EXPECT_EQ(changed.LeftOutChanged, 30u);
    EXPECT_EQ(changed.LeftOut, 30u);
}

// Kind and date come from the file name where it follows the pattern of the result files,
// otherwise from the contents and the time of the last change. The stamped files hold only "{}",
// so their kinds cannot come from the contents.
TEST(ChartData, TheResultFilesOfADirectoryWithTheirKindAndDateNewestFirst) {
    TemporaryDirectory directory;
    WriteBytes(directory.File("UpperCase_3.6.5_Benchmark_SSE2_Test_20261223-101500.json"), "{}");
    WriteBytes(directory.File("UpperCase_3.6.5_Rank_SSE2_Test_20261224-080000.json"), "{}");
    // Other names by their contents; no stamp: the file's last change.
    WriteBytes(directory.File("mine.json"), "{\"benchmarks\": [{\"name\": \"a\", \"rank_group\": 1}]}");
    WriteBytes(directory.File("theirs.json"), "{\"benchmarks\": []}");
    WriteBytes(directory.File("settings.json"), "{\"colour\": \"blue\"}");
    WriteBytes(directory.File("notes.txt"), "not listed");
    const std::vector<RunFileEntry> files = RunFilesIn(directory.Path().string());
    ASSERT_EQ(files.size(), 5u);
    std::map<std::string, std::string> kinds;
    // Kinds are looked up by name because the three files without a stamp are written almost at
    // the same moment and their order among themselves is not fixed.
    for (const RunFileEntry& f : files) kinds[f.Name] = f.Kind;
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"UpperCase_3.6.5_Benchmark_SSE2_Test_20261223-101500.json", "Benchmark"},
                                                         {"UpperCase_3.6.5_Rank_SSE2_Test_20261224-080000.json", "Rank"},
                                                         {"mine.json", "Rank"},
                                                         {"theirs.json", "Benchmark"},
                                                         {"settings.json", "JSON"}}));
    // The files written now first, then the stamped ones, newest first.
    EXPECT_EQ(files[3].Name, "UpperCase_3.6.5_Rank_SSE2_Test_20261224-080000.json");
    // The stamp in the name is spelled out in the same form as a file time, so both kinds of date
    // can be sorted together.
    EXPECT_EQ(files[3].Date, "2026-12-24 08:00:00");
    EXPECT_EQ(files[4].Date, "2026-12-23 10:15:00");
    EXPECT_EQ(files[0].Date.size(), 19u);
    // Comparing the dates as text also orders them by time, since all fields have a fixed width of
    // digits and run from year to second.
    EXPECT_GT(files[0].Date, "2026-12-24 08:00:00");
}

}  // namespace
}  // namespace casewright::testing
