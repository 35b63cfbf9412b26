// The benchmark commands through the recording toolkit: result and failure lines, the sort
// passing over lines that are no results, Benchmark All with every candidate failing, the sequences,
// priority and progress.
#include "benchmark/BenchmarkRuns.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>
#include <unistd.h>

#include "benchmark/ResultAnalysis.h"
#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "form/ReportLog.h"
#include "results/BenchmarkJson.h"
#include "sysinfo/VelotrixCPUID.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

using BenchmarkRuns = FormFixture;

TEST_F(BenchmarkRuns, BenchmarkAddsTheResultLineAndShowsTheTotal) {
    // Only the function pointer changes, not the form's selection, so the line keeps the selected
    // candidate's name while its alignment digit follows the address of the function that really
    // runs.
    SelectedFunction = &DoNothingCandidate;
    const std::string digit = AlignmentDigit(&DoNothingCandidate);
    form->BenchmarkButton.Click();
    // Frequency 1 000 000 and 500 000 ticks per repetition: 56 and 77.
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t" + digit + "\t56\t77\t133"});
    // The total is the sum of both scores, 56 + 77.
    EXPECT_EQ(form->RuntimeEdit.Text(), "133");
    EXPECT_EQ(form->BenchmarkButton.Caption(), "Benchmark");
    EXPECT_EQ(toolkit.Repaints(), 1);  // once, before the workloads
}

TEST_F(BenchmarkRuns, ASingleBenchmarkShowsItsCaptionAndCandidateBeforeTheWorkloadsStart) {
    // An earlier run leaves its progress behind.
    counter.FailReads = true;
    // The failing counter makes this run short; what matters is that it leaves a finished "Spread
    // Test" progress, which the single benchmark must replace before its first repaint.
    form->SpreadTestButton.Click();
    // Without this the benchmark would fail too, and its caption would stay at "Running".
    counter.FailReads = false;
    SelectedFunction = &DoNothingCandidate;
    // What the window would show at one repaint, together with how far the timing had got by then.
    struct Seen {
        std::string caption;
        RunProgress progress;
        int counterReads;
    };
    std::vector<Seen> seen;
    // The counter's readings add up over all runs, so those of the earlier Spread Test are
    // subtracted.
    const int readsBefore = counter.Reads;
    toolkit.OnRepaint = [&] {
        seen.push_back({form->BenchmarkButton.Caption(), form->Progress(), counter.Reads - readsBefore});
    };
    form->BenchmarkButton.Click();
    // The first repaint (the analysis may repaint later, at a new largest spread).
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].caption, "Running");
    EXPECT_EQ(seen[0].progress, (RunProgress{"Benchmark", 0, 1, "UpperCase_RTL_IA32_1", false}));
    EXPECT_EQ(seen[0].counterReads, 0);  // painted before the first timing starts
    EXPECT_EQ(form->BenchmarkButton.Caption(), "Benchmark");
    EXPECT_EQ(toolkit.ProgressReports().back(), (RunProgress{"Benchmark", 1, 1, "", true}));
}

// Lines that are no benchmark result stay where they are; the candidate gets its one result
// line and no failure line.
TEST_F(BenchmarkRuns, OtherLinesInTheReportGiveNoFailureLine) {
    SelectedFunction = &DoNothingCandidate;
    const std::string digit = AlignmentDigit(&DoNothingCandidate);
    const std::string result = "UpperCase_RTL_IA32_1\t" + digit + "\t56\t77\t133";
    const struct {
        const char* Name;
        std::vector<std::string> Before;
    } cases[] = {
        {"a validation line", {"UpperCase_RTL_IA32_1\t8\tFailed"}},
        {"listing lines", {"UpperCase_RTL_IA32_1\t8", "UpperCase_RUK_SSE2_4_d\tC"}},
        {"typed text", {"a note", "", "x\ty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        form->ReportRichEdit.SetLines(c.Before);
        form->BenchmarkButton.Click();
        std::vector<std::string> expected = c.Before;
        expected.push_back(result);
        EXPECT_EQ(Report(), expected);
        EXPECT_EQ(form->RuntimeEdit.Text(), "133");
        EXPECT_EQ(form->BenchmarkButton.Caption(), "Benchmark");
        EXPECT_EQ(form->Figures.Status(), "");
    }
    // An earlier, slower result moves behind the new one, past the lines that keep their places.
    form->ReportRichEdit.SetLines({"UpperCase_RTL_GEN_a\t4\t100\t100\t200", "a note"});
    form->BenchmarkButton.Click();
    EXPECT_EQ(Report(), (std::vector<std::string>{result, "a note", "UpperCase_RTL_GEN_a\t4\t100\t100\t200"}));
}

// An error of the analysis itself is shown in the status line; the candidate keeps its result.
TEST_F(BenchmarkRuns, AnAnalysisErrorGoesToTheStatusLineNotToTheCandidate) {
    SelectedFunction = &DoNothingCandidate;
    const std::string digit = AlignmentDigit(&DoNothingCandidate);
    // A result of the same name with the value 0 gives a spread of 0 and a value of 133: no
    // error; two results 0 and 0 before it stop the spread walk.
    form->ReportRichEdit.SetLines({"UpperCase_RTL_GEN_a\t4\t0\t0\t0", "UpperCase_RTL_GEN_a\t4\t0\t0\t0"});
    form->BenchmarkButton.Click();
    EXPECT_EQ(Report(), (std::vector<std::string>{"UpperCase_RTL_GEN_a\t4\t0\t0\t0", "UpperCase_RTL_GEN_a\t4\t0\t0\t0",
                                                  "UpperCase_RTL_IA32_1\t" + digit + "\t56\t77\t133"}));
    EXPECT_EQ(form->BenchmarkButton.Caption(), "Benchmark");
    EXPECT_EQ(form->Figures.Status(),
              "The sort and the spreads stopped after UpperCase_RTL_IA32_1: Invalid floating point operation");
}

TEST_F(BenchmarkRuns, AFailingWorkloadAddsOnlyTheFailureLineAndKeepsTheTotal) {
    // A value no run here produces, so that an untouched total can be told from a rewritten one.
    form->RuntimeEdit.SetText("140");
    counter.FailReads = true;
    form->BenchmarkButton.Click();
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t8\tFailed\t9999\t9999"});
    EXPECT_EQ(form->RuntimeEdit.Text(), "140");
    // A single benchmark that fails leaves its caption as it is, unlike the commands that make
    // many benchmarks, which carry on after failures and restore theirs.
    EXPECT_EQ(form->BenchmarkButton.Caption(), "Running");
}

TEST_F(BenchmarkRuns, AFaultingCandidateAddsItsFailureLine) {
    // The fault has to reach the command as an error; otherwise it would end the whole test
    // process. The null address also gives the alignment digit 0.
    SelectedFunction = nullptr;  // a jump to address 0
    form->BenchmarkButton.Click();
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t0\tFailed\t9999\t9999"});
}

TEST_F(BenchmarkRuns, BenchmarkAllWithEveryCandidateFailingStillAppendsABlock) {
    counter.FailReads = true;
    std::vector<std::string> captions;
    toolkit.OnRepaint = [&] { captions.push_back(form->BenchmarkAllButton.Caption()); };
    // Read before the click, because the changed priority outlasts the run.
    const int niceBefore = CurrentNice();

    form->BenchmarkAllButton.Click();

    ASSERT_EQ(form->ReportRichEdit.Count(), CandidateCount);
    for (int i = 0; i < CandidateCount; ++i) {
        // Each line's digit must come from the row's own entry address, which shows that the
        // command selected every candidate in turn and kept the table's order.
        const CandidateRow& row = CandidateTable()[i];
        EXPECT_EQ(form->ReportRichEdit.Line(i),
                  BenchmarkFailureLine(row.Name, AlignmentDigit(row.Entry)));
    }
    // The command does not go back to the earlier selection: the radio group and the function
    // pointer both stay on the last candidate and must agree.
    EXPECT_EQ(form->FunctionSelectionRadioGroup.ItemIndex(), CandidateCount - 1);
    EXPECT_EQ(SelectedFunction, CandidateTable()[CandidateCount - 1].Entry);
    EXPECT_EQ(form->BenchmarkAllButton.Caption(), "Benchmark All");
    ASSERT_EQ(captions.size(), 1u + CandidateCount);  // the start, then after every candidate
    EXPECT_EQ(captions.front(), "Running");

    const std::vector<std::string> file = ReadResultFile(form->BenchmarkFileName);
    // A block is two heading lines, the report's lines and one closing line.
    ASSERT_EQ(file.size(), 2u + CandidateCount + 1u);
    EXPECT_NE(file[0].find("] Running \"casewright\" benchmark version "), std::string::npos);
    EXPECT_NE(file[1].find(" / "), std::string::npos) << file[1];
    EXPECT_EQ(std::vector<std::string>(file.begin() + 2, file.end() - 1), Report());

    // Above normal where the system allows raising the priority.
    const int niceAfter = CurrentNice();
    // The nice value drops by 5 but not below -20, so 0 becomes -5 and -18 becomes -20. A refused
    // change leaves it as it was and does not stop the run.
    EXPECT_TRUE(niceAfter == std::max(niceBefore - 5, -20) || niceAfter == niceBefore)
        << niceBefore << " -> " << niceAfter;
    if (::geteuid() == 0) {
        EXPECT_EQ(niceAfter, std::max(niceBefore - 5, -20));
    }

    const auto& progress = toolkit.ProgressReports();
    // front and back are undefined on an empty list, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (RunProgress{"Benchmark All", 0, CandidateCount, "", false}));
    EXPECT_EQ(progress.back(), (RunProgress{"Benchmark All", CandidateCount, CandidateCount, "", true}));
}

// With a benchmark JSON file beside the result file, Benchmark All weighs each candidate by its
// workload time there (one it lacks by their mean) for the time left.
TEST_F(BenchmarkRuns, BenchmarkAllEstimatesItsTimeLeftByTheNewestJsonFilesTimes) {
    using namespace std::chrono_literals;
    RunResults earlier;
    const auto candidate = [](const char* name, double seconds) {
        CandidateResult c;
        c.Name = name;
        for (Workload w : AllWorkloads) {
            WorkloadResult r;
            r.Score = 1;
            r.Figures.CallsPerRepetition = 1'000'000'000;
            r.Figures.RepetitionNs = {seconds / 2};
            r.Figures.BestNs = r.Figures.MedianNs = seconds / 2;
            c.Workloads[w] = r;
        }
        return c;
    };
    earlier.Candidates = {candidate("UpperCase_RTL_IA32_1", 1), candidate("UpperCase_RTL_GEN_a", 3)};
    WriteBenchmarkJsonBeside(form->BenchmarkFileName, earlier);
    counter.FailReads = true;
    int leftAfterFirst = -2;
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (!p.Running.empty()) toolkit.AdvanceClock(2s);
        if (p.Done == 1 && p.Running.empty()) leftAfterFirst = p.SecondsLeft;
    };
    form->BenchmarkAllButton.Click();
    // 2 s for a weight of 1 s: the rest, 3 s and 119 times their mean of 2 s, takes 482 s.
    EXPECT_EQ(leftAfterFirst, 2 * (3 + 2 * (CandidateCount - 2)));
}

// A failure does not end the sequence: each of the twenty runs adds its own line, and the caption
// is restored at the end.
TEST_F(BenchmarkRuns, SpreadTestOnAFailingCandidateAddsTwentyFailureLines) {
    counter.FailReads = true;
    form->SpreadTestButton.Click();
    EXPECT_EQ(Report(), std::vector<std::string>(20, "UpperCase_RTL_IA32_1\t8\tFailed\t9999\t9999"));
    EXPECT_EQ(form->SpreadTestButton.Caption(), "Spread Test");
    EXPECT_EQ(toolkit.Repaints(), 20);
    EXPECT_EQ(toolkit.ProgressReports().back(), (RunProgress{"Spread Test", 20, 20, "", true}));
}

TEST_F(BenchmarkRuns, BenchTest1RunsBenchmarkAllThreeTimesWithGrowingBlocks) {
    counter.FailReads = true;
    form->BenchTest1Button.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), 3 * CandidateCount);
    // The report is not cleared between the three runs, so each block repeats the earlier lines.
    // With 121 candidates that makes 9 framing lines and 6 * 121 report lines, 735 in all.
    EXPECT_EQ(form->BenchTest1Button.Caption(), "Bench Test 1");
    // Three blocks holding one, two and three times the table's rows as report lines.
    EXPECT_EQ(ReadResultFile(form->BenchmarkFileName).size(),
              3u * 3u + (1u + 2u + 3u) * CandidateCount);
    // One progress count over the whole sequence.
    const auto& progress = toolkit.ProgressReports();
    // The total is known from the start and covers all three runs, 363 benchmarks, so the count
    // does not begin again with each run.
    EXPECT_EQ(progress.front(), (RunProgress{"Bench Test 1", 0, 3 * CandidateCount, "", false}));
    EXPECT_EQ(progress.back(),
              (RunProgress{"Bench Test 1", 3 * CandidateCount, 3 * CandidateCount, "", true}));
}

TEST_F(BenchmarkRuns, BenchTest2BenchmarksItems1To3BeforeEachBenchmarkAll) {
    counter.FailReads = true;
    form->BenchTest2Button.Click();
    const int perRun = 1 + CandidateCount;
    ASSERT_EQ(form->ReportRichEdit.Count(), 3 * perRun);
    for (int i = 1; i <= 3; ++i) {
        // Items count from 0, so item 1 is the table's second row.
        EXPECT_EQ(LineName(form->ReportRichEdit.Line((i - 1) * perRun)), CandidateTable()[i].Name);
    }
    // One name is spelled out, so that a shifted table does not pass by agreeing with itself.
    EXPECT_EQ(LineName(form->ReportRichEdit.Line(0)), "UpperCase_RTL_GEN_a");
    EXPECT_EQ(form->BenchTest2Button.Caption(), "Bench Test 2");
    EXPECT_EQ(toolkit.ProgressReports().back().Done, 3 * perRun);
}

TEST_F(BenchmarkRuns, APriorityOrFileErrorEndsTheSequenceWithRunning) {
    counter.FailReads = true;
    // The directory goes during the first run, after the run has checked that it can write
    // there.
    const std::filesystem::path store = directory.Path() / "store";
    std::filesystem::create_directory(store);
    form->BenchmarkFileName = (store / "benchmark.txt").string();
    // Removing the directory after the first candidate makes the write at the end of the run fail,
    // when all of its report lines are already there.
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (p.Done == 1) std::filesystem::remove_all(store);
    };
    EXPECT_THROW(form->BenchTest1Button.Click(), Error);
    // Exactly one run's lines: the error leaves the click handler, and the second and third runs
    // never start.
    EXPECT_EQ(form->ReportRichEdit.Count(), CandidateCount);  // the first run's lines stay
    EXPECT_EQ(form->BenchTest1Button.Caption(), "Running");
    // Progress is still reported as finished when an error ends the sequence, so a display that
    // follows it does not wait for more.
    EXPECT_TRUE(toolkit.ProgressReports().back().Finished);
}

// The time-left sample: per pass of each workload, scaled to the workload's own passes and
// repetitions.
TEST(SampledWeights, AWorkloadTimeFromTheFastestCountsPerPass) {
    const struct {
        std::array<std::int64_t, WorkloadCount> fastest;
        double ticks;
    } cases[] = {
        {{100, 5}, 8.0 * (180001 + 6001)},
        {{200, 0}, 8.0 * 2 * 180001},
        {{0, 15}, 8.0 * 3 * 6001},
        {{0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SampledWorkloadTicks(c.fastest), c.ticks) << c.fastest[0] << ", " << c.fastest[1];
}

// Through a scripted counter: each entry's fastest of three repetitions per workload, a null
// entry the mean of the sampled ones, and the sample's own reads only.
TEST_F(BenchmarkRuns, TheSampleWeighsEachEntryByItsFastestRepetitions) {
    // Per entry: Bench 1's three repetitions, then Bench 2's, two readings each.
    counter.SetScript({0, 300, 300, 500, 500, 900, 900, 950, 950, 990, 990, 1050,     // 200 and 40
                       0, 100, 100, 200, 200, 300, 300, 400, 400, 500, 500, 600});  // 100 and 100
    const int readsBefore = counter.Reads;
    const UpperCaseFunction entries[] = {&DoNothingCandidate, nullptr, &DoNothingCandidate};
    const std::vector<double> weights = SampledWeights(entries);
    const double first = SampledWorkloadTicks({200, 40});
    const double last = SampledWorkloadTicks({100, 100});
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_DOUBLE_EQ(weights[0], first);
    EXPECT_DOUBLE_EQ(weights[1], (first + last) / 2);
    EXPECT_DOUBLE_EQ(weights[2], last);
    EXPECT_EQ(counter.Reads - readsBefore, 2 * 2 * 2 * SampleRepetitions);
    // Nothing sampled, or every sample failed: no weights, so the run estimates by its pace.
    const UpperCaseFunction none[] = {nullptr};
    EXPECT_TRUE(SampledWeights(none).empty());
    counter.FailReads = true;
    EXPECT_TRUE(SampledWeights(entries).empty());
}

// A Benchmark All without an earlier JSON file takes the sample before its start: the first
// candidate's sample is half as long as every other's, so its time (3 s, by the scripted
// clock) says that the rest takes twice as long each; by the pace alone it would be 3 s each.
TEST_F(BenchmarkRuns, ABenchmarkAllWithoutAnEarlierFileWeighsItsTimeLeftByTheSample) {
    using namespace std::chrono_literals;
    // The sample runs the table's own candidates: their modules started as the program does.
    InitializeVelotrixCPUID();
    InitializeUpperCaseRTLUnit();
    InitializeUpperCaseVAMUnit();
    InitializeUpperCaseRUKUnit();
    form->FunctionSelectionRadioGroup.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    std::vector<std::int64_t> script;
    std::int64_t now = 0;
    for (int i = 0; i < CandidateCount; ++i) {
        for (const std::int64_t elapsed : {100, 100, 100, 5, 5, 5}) {  // Bench 1, then Bench 2
            script.push_back(now);
            now += elapsed * (i == 0 ? 1 : 2);
            script.push_back(now);
        }
    }
    counter.SetScript(script);
    std::map<int, int> left;  // seconds left once that many are done
    int readsAtFirstStart = -1;
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (!p.Running.empty()) {
            if (readsAtFirstStart < 0) readsAtFirstStart = counter.Reads;
            // The candidates fail at once; each takes 3 s.
            counter.FailReads = true;
            toolkit.AdvanceClock(3s);
        } else if (!p.Finished) {
            left[p.Done] = p.SecondsLeft;
        }
    };
    form->BenchmarkAllButton.Click();
    // The sample came first (all of the script), then the run's own start.
    ASSERT_GT(readsAtFirstStart, static_cast<int>(script.size()));
    EXPECT_EQ(left[1], 3 * 2 * (CandidateCount - 1));
    EXPECT_EQ(left[2], static_cast<int>(std::ceil(6.0 * 2 * (CandidateCount - 2) / 3)));
    EXPECT_EQ(left[60], static_cast<int>(std::ceil(180.0 * 2 * (CandidateCount - 60) / 119)));
}

}  // namespace
}  // namespace casewright::testing
