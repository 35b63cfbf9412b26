// Per-call figures from the workloads' own repetitions: the calls per repetition the loops really
// make, best, median and err% of the eight, the counts kept for both workloads, and the line
// the window and batch mode show.
#include "benchmark/RunFigures.h"

#include <gtest/gtest.h>

#include "candidates/Selection.h"
#include "platform/Error.h"
#include "tests/form/FormFixture.h"

namespace {

// The workloads call a plain function pointer that carries no object, so the count has to live in
// a global.
long long calls = 0;

// It has the signature of a candidate and leaves the result variable alone, so a workload can run
// it as the selected function while it only counts.
extern "C" void CallCounter(casewright::CountedString, casewright::CountedString*) { ++calls; }

}  // namespace

namespace casewright::testing {
namespace {

// Each count becomes nanoseconds per call as count * 1e9 / frequency / calls. In the last case 198
// ticks at 1 GHz over 2 calls give the best of 99 ns, while the odd 1000 becomes 500 ns and moves
// neither the median of 100 nor the error of 0.
TEST(RunFigures, BestMedianAndErrOfTheRepetitions) {
    struct Case {
        std::vector<std::int64_t> counts;
        std::int64_t frequency;
        std::int64_t calls;
        double best, median, err;
    } cases[] = {
        // Eight equal repetitions: no spread.
        {{100, 100, 100, 100, 100, 100, 100, 100}, 1'000'000'000, 1, 100, 100, 0},
        // Sorted 9 10 10 10 11 12 13 14: median 10.5; deviations .5 .5 .5 .5 1.5 1.5 2.5 3.5,
        // their median 1.0, so err = 100 / 10.5 %.
        {{10, 12, 11, 13, 9, 10, 14, 10}, 1'000'000'000, 1, 9, 10.5, 100.0 / 10.5},
        // Ticks of a microsecond counter spread over the calls of a repetition.
        {{500'000, 500'000, 600'000, 500'000, 500'000, 500'000, 500'000, 700'000}, 1'000'000,
         Bench1CallsPerRepetition, 5e8 / 13'500'075.0, 5e8 / 13'500'075.0, 0},
        // One odd repetition does not move the median much.
        {{200, 200, 202, 198, 200, 1000, 200, 200}, 1'000'000'000, 2, 99, 100, 0},
    };
    for (const Case& c : cases) {
        const WorkloadFigures f = FiguresFromCounts(c.counts, c.frequency, c.calls);
        EXPECT_EQ(f.CallsPerRepetition, c.calls);
        // The loop below indexes by the counts, so a differing size has to end the test here.
        ASSERT_EQ(f.RepetitionNs.size(), c.counts.size());
        for (std::size_t k = 0; k < c.counts.size(); ++k) {
            // RepetitionNs must keep the order in which the repetitions ran, so any sorting for
            // the median has to work on a copy.
            EXPECT_DOUBLE_EQ(f.RepetitionNs[k],
                             static_cast<double>(c.counts[k]) * 1e9 / static_cast<double>(c.frequency) /
                                 static_cast<double>(c.calls))
                << k;
        }
        EXPECT_DOUBLE_EQ(f.BestNs, c.best) << c.counts[0];
        EXPECT_DOUBLE_EQ(f.MedianNs, c.median) << c.counts[0];
        EXPECT_NEAR(f.ErrPercent, c.err, 1e-12) << c.counts[0];
    }
    // Case 1 has an error of about 9.5 %, above the limit. Case 3 contains an outlier five times
    // the median but an error of 0, so it counts as stable.
    EXPECT_TRUE(FiguresFromCounts(cases[1].counts, cases[1].frequency, 1).Unstable());
    EXPECT_FALSE(FiguresFromCounts(cases[3].counts, cases[3].frequency, 2).Unstable());
}

TEST(RunFigures, UnstableFromFivePercentOn) {
    // Median 100, deviations 0 0 0 0 5 5 5 5: median deviation 2.5, so 2.5 %; then
    // deviations 0 0 5 5 5 5 10 10: 5 % exactly.
    EXPECT_FALSE(FiguresFromCounts(std::vector<std::int64_t>{95, 100, 100, 100, 100, 105, 95, 105},
                                   1'000'000'000, 1).Unstable());
    const WorkloadFigures atFive =
        FiguresFromCounts(std::vector<std::int64_t>{90, 95, 95, 100, 100, 105, 105, 110},
                          1'000'000'000, 1);
    EXPECT_DOUBLE_EQ(atFive.ErrPercent, 5.0);
    // The limit itself already counts as unstable, so the comparison has to include 5 %.
    EXPECT_TRUE(atFive.Unstable());
}

TEST(RunFigures, NoCountsNoFrequencyOrNoCallsAreErrors) {
    const std::vector<std::int64_t> none;
    // One valid count, so that the last two calls can fail only because of the zero frequency or
    // the zero calls, both of which are divisors.
    const std::vector<std::int64_t> one{1};
    EXPECT_THROW(FiguresFromCounts(none, 1'000'000, 1), Error);
    EXPECT_THROW(FiguresFromCounts(one, 0, 1), Error);
    EXPECT_THROW(FiguresFromCounts(one, 1'000'000, 0), Error);
}

class Figures : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        // The counter is global and would otherwise carry over the calls of an earlier test.
        calls = 0;
    }
    // Start and end readings whose differences are `elapsed`.
    static std::vector<std::int64_t> Readings(const std::vector<std::int64_t>& elapsed) {
        // Elapsed times of 800 and 700 give the readings 1000, 1800, 1807, 2507. The 7 ticks
        // between repetitions belong to neither, so a workload that measured from the previous end
        // would show wrong counts.
        std::vector<std::int64_t> script;
        std::int64_t now = 1000;
        for (std::int64_t e : elapsed) {
            script.push_back(now);
            script.push_back(now + e);
            now += e + 7;
        }
        return script;
    }
};

TEST_F(Figures, CallsPerRepetitionAreTheCallsTheLoopsMake) {
    SelectedFunction = &CallCounter;
    RunBenchmark1();
    // This ties the constant used as divisor to the real loops: if a loop changes without it,
    // every figure per call is wrong. For the first workload, 8 repetitions of 13,500,075 calls
    // make 108,000,600.
    EXPECT_EQ(calls, BenchRepeats * Bench1CallsPerRepetition);
    calls = 0;
    RunBenchmark2();
    EXPECT_EQ(calls, BenchRepeats * Bench2CallsPerRepetition);
}

TEST_F(Figures, BothWorkloadsCountsAreKeptAfterRunTimesMovesOn) {
    SelectedFunction = &DoNothingCandidate;
    const std::vector<std::int64_t> first{800, 700, 900, 700, 750, 800, 720, 710};
    const std::vector<std::int64_t> second{300, 310, 320, 330, 290, 300, 305, 315};
    std::vector<std::int64_t> script = Readings(first);
    const std::vector<std::int64_t> more = Readings(second);
    // The second part starts at 1000 again, below the last reading of the first. That does no
    // harm, as only the start and end of the same repetition are subtracted.
    script.insert(script.end(), more.begin(), more.end());
    counter.SetScript(script);
    counter.FrequencyValue = 1'000'000;
    // The changed frequency has to be read in before the figures are calculated. At 1 MHz a tick
    // is 1000 ns, so the 700 ticks of the best repetition count as 700e3 ns below.
    ReadCounterFrequency();

    EXPECT_FALSE(LastBenchmarkFigures());
    RunBenchmark1();
    EXPECT_FALSE(LastBenchmarkFigures()) << "only one workload has run";
    RunBenchmark2();
    // RunTimes holds only the latest workload, so the first one's counts survive only in their own
    // list.
    EXPECT_EQ(RunTimes, second);
    EXPECT_EQ(Bench1RunTimes, first);
    EXPECT_EQ(Bench2RunTimes, second);
    const std::optional<CandidateFigures> figures = LastBenchmarkFigures();
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->Bench1.CallsPerRepetition, Bench1CallsPerRepetition);
    EXPECT_EQ(figures->Bench2.CallsPerRepetition, Bench2CallsPerRepetition);
    EXPECT_DOUBLE_EQ(figures->Bench1.BestNs, 700e3 / static_cast<double>(Bench1CallsPerRepetition));
    EXPECT_DOUBLE_EQ(figures->Bench2.BestNs, 290e3 / static_cast<double>(Bench2CallsPerRepetition));
    // Sorted, the counts are 290 300 300 305 310 315 320 330, and the median is the mean of the
    // middle two, 307.5.
    EXPECT_DOUBLE_EQ(figures->Bench2.MedianNs, 307.5e3 / static_cast<double>(Bench2CallsPerRepetition));
}

TEST_F(Figures, AFailedWorkloadLeavesNoFigures) {
    SelectedFunction = &DoNothingCandidate;
    RunBenchmark1();
    RunBenchmark2();
    // Complete figures must exist first, otherwise their absence after the failure would prove
    // nothing.
    ASSERT_TRUE(LastBenchmarkFigures());
    // The next benchmark's second workload sees the counter run backwards.
    std::vector<std::int64_t> script = Readings(std::vector<std::int64_t>(8, 100));
    script.push_back(5000);
    script.push_back(4000);
    counter.SetScript(script);
    RunBenchmark1();
    EXPECT_THROW(RunBenchmark2(), Error);
    EXPECT_EQ(Bench1RunTimes, std::vector<std::int64_t>(8, 100));
    // The failed workload's list is emptied instead of keeping the earlier counts, which would
    // otherwise be paired with the new ones of the first workload.
    EXPECT_TRUE(Bench2RunTimes.empty());
    EXPECT_FALSE(LastBenchmarkFigures());
    ReleaseRunTimes();
    EXPECT_TRUE(Bench1RunTimes.empty());
}

TEST(RunFigures, LineWithTheGivenSeparatorNetTimesAndUnstableMarks) {
    CandidateFigures candidate;
    candidate.Bench1 = FiguresFromCounts(std::vector<std::int64_t>{1412, 1420, 1416, 1412}, 1'000'000'000, 100);
    // Best 16.10 and median 18.00. The deviations 1.0 1.0 1.9 2.0 have the median 1.45, which is
    // 8.1 % of 18.00, so only this workload gets the unstable mark.
    candidate.Bench2 = FiguresFromCounts(std::vector<std::int64_t>{1610, 2000, 1700, 1900}, 1'000'000'000, 100);
    CandidateFigures baseline;
    baseline.Bench1 = FiguresFromCounts(std::vector<std::int64_t>{1250}, 1'000'000'000, 100);
    baseline.Bench2 = FiguresFromCounts(std::vector<std::int64_t>{1251}, 1'000'000'000, 100);
    const NetTimes net = NetTimesOf(candidate, baseline);
    // Net time is best minus best: 14.12 - 12.50 = 1.62 here and 16.10 - 12.51 = 3.59 for the
    // second workload.
    EXPECT_NEAR(net.Bench1Ns, 1.62, 1e-12);
    EXPECT_NEAR(net.Bench2Ns, 3.59, 1e-12);
    EXPECT_EQ(FiguresLine("UpperCase_X_a", candidate, baseline, ','),
              "UpperCase_X_a  Bench 1: 14,12 ns/call, median 14,14, err 0,1 %, net 1,62 ns"
              "  Bench 2: 16,10 ns/call, median 18,00, err 8,1 %, net 3,59 ns (unstable)");
    // Without a baseline the net part is left out of both workloads, while the unstable mark
    // stays.
    EXPECT_EQ(FiguresLine("UpperCase_X_a", candidate, std::nullopt, '.'),
              "UpperCase_X_a  Bench 1: 14.12 ns/call, median 14.14, err 0.1 %"
              "  Bench 2: 16.10 ns/call, median 18.00, err 8.1 % (unstable)");
}

}  // namespace
}  // namespace casewright::testing
