// Per-call figures from the workloads' own repetitions: the calls per repetition the loops really
// make, best, median and err% of the eight, the record of a benchmark from what its workloads
// returned, the net time, and the line the window and batch mode show.
#include "results/RunFigures.h"

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "support/ScriptedCounter.h"

namespace {

long long calls = 0;

extern "C" void CallCounter(casewright::CountedString, casewright::CountedString*) { ++calls; }

}  // namespace

namespace casewright::testing {
namespace {

TEST(RunFigures, BestMedianAndErrOfTheRepetitions) {
    struct Case {
        std::vector<std::int64_t> counts;
        std::int64_t frequency;
        std::int64_t calls;
        std::vector<double> ns;  // per call of each repetition
        double best, median, err;
    } cases[] = {
        // Eight equal repetitions: no spread.
        {{100, 100, 100, 100, 100, 100, 100, 100}, 1'000'000'000, 1,
         {100, 100, 100, 100, 100, 100, 100, 100}, 100, 100, 0},
        // Sorted 9 10 10 10 11 12 13 14: median 10.5; deviations .5 .5 .5 .5 1.5 1.5 2.5 3.5,
        // their median 1.0, so err = 9.5238... %.
        {{10, 12, 11, 13, 9, 10, 14, 10}, 1'000'000'000, 1, {10, 12, 11, 13, 9, 10, 14, 10}, 9, 10.5,
         9.523809523809524},
        // Ticks of a microsecond counter spread over the 13500075 calls of a repetition:
        // 0.5 s / 13500075 = 37.0368... ns.
        {{500'000, 500'000, 600'000, 500'000, 500'000, 500'000, 500'000, 700'000}, 1'000'000,
         Bench1CallsPerRepetition,
         {37.036831276863275, 37.036831276863275, 44.44419753223593, 37.036831276863275,
          37.036831276863275, 37.036831276863275, 37.036831276863275, 51.85156378760859},
         37.036831276863275, 37.036831276863275, 0},
        // One odd repetition does not move the median much.
        {{200, 200, 202, 198, 200, 1000, 200, 200}, 1'000'000'000, 2,
         {100, 100, 101, 99, 100, 500, 100, 100}, 99, 100, 0},
    };
    for (const Case& c : cases) {
        const WorkloadFigures f = FiguresFromCounts(c.counts, c.frequency, c.calls);
        EXPECT_EQ(f.CallsPerRepetition, c.calls);
        ASSERT_EQ(f.RepetitionNs.size(), c.ns.size());
        for (std::size_t k = 0; k < c.ns.size(); ++k) {
            EXPECT_NEAR(f.RepetitionNs[k], c.ns[k], 1e-9 * c.ns[k]) << c.counts[0] << " repetition " << k;
        }
        EXPECT_NEAR(f.BestNs, c.best, 1e-9 * c.best) << c.counts[0];
        EXPECT_NEAR(f.MedianNs, c.median, 1e-9 * c.median) << c.counts[0];
        EXPECT_NEAR(f.ErrPercent, c.err, 1e-12) << c.counts[0];
        EXPECT_TRUE(f.SpreadKnown);
    }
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
    EXPECT_TRUE(atFive.Unstable());
}

TEST(RunFigures, NoCountsNoFrequencyOrNoCallsAreErrors) {
    const std::vector<std::int64_t> none;
    const std::vector<std::int64_t> one{1};
    EXPECT_THROW(FiguresFromCounts(none, 1'000'000, 1), Error);
    EXPECT_THROW(FiguresFromCounts(one, 0, 1), Error);
    EXPECT_THROW(FiguresFromCounts(one, 1'000'000, 0), Error);
}

class Figures : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        calls = 0;
    }
};

TEST_F(Figures, CallsPerRepetitionAreTheCallsTheLoopsMake) {
    RunBenchmark1(&CallCounter);
    EXPECT_EQ(calls, 8 * 13'500'075LL);
    calls = 0;
    RunBenchmark2(&CallCounter);
    EXPECT_EQ(calls, 8 * 8'995'499LL);
    EXPECT_EQ(ShapeOf(Workload::Bench1).CallsPerRepetition, 13'500'075);
    EXPECT_EQ(ShapeOf(Workload::Bench2).CallsPerRepetition, 8'995'499);
}

// The record of one benchmark from what its workloads returned, at a 1 MHz counter.
TEST(RunFigures, ResultOfABenchmarkFromItsWorkloadsRuns) {
    PerWorkload<std::optional<WorkloadRun>> runs;
    runs[Workload::Bench1] = WorkloadRun{79, {800, 700, 900, 700, 750, 800, 720, 710}};
    runs[Workload::Bench2] = WorkloadRun{45, {300, 310, 320, 330, 290, 300, 305, 315}};
    const CandidateResult both = ResultOfBenchmark("UpperCase_X_a", "4", 7, runs, 1'000'000);
    EXPECT_EQ(both.Name, "UpperCase_X_a");
    EXPECT_EQ(both.Digit, "4");
    EXPECT_EQ(both.Row, 7);
    ASSERT_TRUE(both.Complete());
    const WorkloadResult& bench1 = *both.Workloads[Workload::Bench1];
    const WorkloadResult& bench2 = *both.Workloads[Workload::Bench2];
    EXPECT_EQ(bench1.Score, 79);
    EXPECT_EQ(bench2.Score, 45);
    EXPECT_EQ(bench1.Figures.CallsPerRepetition, 13'500'075);
    EXPECT_EQ(bench2.Figures.CallsPerRepetition, 8'995'499);
    // 700 us over 13500075 calls; 290 us and the median 307.5 us over 8995499 calls.
    EXPECT_NEAR(bench1.Figures.BestNs, 0.051851563787608586, 1e-15);
    EXPECT_NEAR(bench2.Figures.BestNs, 0.03223834497674893, 1e-15);
    EXPECT_NEAR(bench2.Figures.MedianNs, 0.0341837623460355, 1e-15);
    EXPECT_FALSE(both.Failed[Workload::Bench1]);
    EXPECT_FALSE(both.Failed[Workload::Bench2]);

    // The second workload failed: the first keeps its figures, the second fails with the error.
    runs[Workload::Bench2].reset();
    const CandidateResult half = ResultOfBenchmark("UpperCase_X_a", "4", 7, runs, 1'000'000,
                                                   "Tick counter wrapped around");
    EXPECT_FALSE(half.Complete());
    EXPECT_TRUE(half.Workloads[Workload::Bench1]);
    EXPECT_FALSE(half.Workloads[Workload::Bench2]);
    EXPECT_FALSE(half.Failed[Workload::Bench1]);
    EXPECT_TRUE(half.Failed[Workload::Bench2]);
    EXPECT_EQ(half.ErrorMessage, "Tick counter wrapped around");

    // Without a frequency no workload has figures.
    runs[Workload::Bench2] = WorkloadRun{45, {300}};
    const CandidateResult none = ResultOfBenchmark("UpperCase_X_a", "4", 7, runs, 0, "no frequency");
    EXPECT_TRUE(none.Failed[Workload::Bench1]);
    EXPECT_TRUE(none.Failed[Workload::Bench2]);
    EXPECT_FALSE(none.Workloads[Workload::Bench1]);
}

TEST(RunFigures, NetTimeIsTheBestLessTheBaselinesBest) {
    WorkloadFigures own;
    own.BestNs = 14.12;
    WorkloadFigures base;
    base.BestNs = 12.5;
    EXPECT_NEAR(*NetNs(own, base), 1.62, 1e-12);
    base.BestNs = 15.0;
    EXPECT_NEAR(*NetNs(own, base), -0.88, 1e-12) << "faster than the baseline: negative";
    EXPECT_FALSE(NetNs(own, std::nullopt));
}

TEST(RunFigures, LineWithTheGivenSeparatorNetTimesAndUnstableMarks) {
    CandidateFigures candidate;
    candidate[Workload::Bench1] =
        FiguresFromCounts(std::vector<std::int64_t>{1412, 1420, 1416, 1412}, 1'000'000'000, 100);
    candidate[Workload::Bench2] =
        FiguresFromCounts(std::vector<std::int64_t>{1610, 2000, 1700, 1900}, 1'000'000'000, 100);
    BaselineResults baseline;
    baseline[Workload::Bench1] = FiguresFromCounts(std::vector<std::int64_t>{1250}, 1'000'000'000, 100);
    baseline[Workload::Bench2] = FiguresFromCounts(std::vector<std::int64_t>{1251}, 1'000'000'000, 100);
    EXPECT_EQ(FiguresLine("UpperCase_X_a", candidate, baseline, ','),
              "UpperCase_X_a  Bench 1: 14,12 ns/call, median 14,14, err 0,1 %, net 1,62 ns"
              "  Bench 2: 16,10 ns/call, median 18,00, err 8,1 %, net 3,59 ns (unstable)");
    EXPECT_EQ(FiguresLine("UpperCase_X_a", candidate, BaselineResults{}, '.'),
              "UpperCase_X_a  Bench 1: 14.12 ns/call, median 14.14, err 0.1 %"
              "  Bench 2: 16.10 ns/call, median 18.00, err 8.1 % (unstable)");
    // A baseline of one workload only: the other's net part is left out.
    baseline[Workload::Bench2].reset();
    EXPECT_EQ(FiguresLine("UpperCase_X_a", candidate, baseline, '.'),
              "UpperCase_X_a  Bench 1: 14.12 ns/call, median 14.14, err 0.1 %, net 1.62 ns"
              "  Bench 2: 16.10 ns/call, median 18.00, err 8.1 % (unstable)");
}

}  // namespace
}  // namespace casewright::testing
