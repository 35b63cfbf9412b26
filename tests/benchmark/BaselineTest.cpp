// The harness baseline's figures through both workloads with a scripted counter, a cache's
// figures measured once, and the cache that measures again after an invalidation or a change of
// priority or affinity.
#include "benchmark/Baseline.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Affinity.h"
#include "platform/Error.h"
#include "support/ScriptedCounter.h"

namespace casewright::testing {
namespace {

class Baseline : public WorkloadFixture {
protected:
    BaselineCache session;  // a session's cache of MeasureBaselineFigures
};

TEST_F(Baseline, FiguresOfBothWorkloads) {
    counter.Step = 500'000;  // every repetition 0.5 s at 1 MHz

    const CandidateFigures figures = MeasureBaselineFigures();
    // Two workloads of eight repetitions, each read at its start and its end, make 32 readings.
    EXPECT_EQ(counter.Reads, 2 * 2 * 8);
    EXPECT_EQ(figures[Workload::Bench1].CallsPerRepetition, 13'500'075);
    EXPECT_EQ(figures[Workload::Bench2].CallsPerRepetition, 8'995'499);
    // 0.5 s over 13500075 and over 8995499 calls.
    EXPECT_NEAR(figures[Workload::Bench1].BestNs, 37.036831276863275, 1e-9);
    EXPECT_NEAR(figures[Workload::Bench2].BestNs, 55.583353408187804, 1e-9);
    EXPECT_EQ(figures[Workload::Bench1].RepetitionNs.size(), 8u);
    // With a constant step all eight repetitions take equally long, so there is no spread to
    // report.
    EXPECT_EQ(figures[Workload::Bench2].ErrPercent, 0);
}

TEST_F(Baseline, AFailingCounterOrNoFrequencyPassesTheError) {
    counter.FailReads = true;
    try {
        MeasureBaselineFigures();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "QueryPerformanceCounter failed");
    }
    EXPECT_THROW(session.Figures(), Error);
    // Readings work again from here, which leaves the zero frequency as the only cause of the next
    // error.
    counter.FailReads = false;
    CounterFrequency = 0;
    try {
        MeasureBaselineFigures();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "QueryPerformanceFrequency failed");
    }
}

TEST_F(Baseline, TheSessionsFiguresAreMeasuredOnceThenKept) {
    const CandidateFigures& first = session.Figures();
    EXPECT_EQ(counter.Reads, 2 * 2 * 8);
    const CandidateFigures& second = session.Figures();
    EXPECT_EQ(counter.Reads, 2 * 2 * 8) << "the second call is served from the cache";
    // Equal addresses show that the cache hands out a reference to its one stored object.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second[Workload::Bench1].CallsPerRepetition, 13'500'075);
}

// The cache with a measurement that only counts its calls and gives figures of its own.
class BaselineCaching : public ::testing::Test {
protected:
    // The count rises before the throw, so failed attempts are numbered too.
    const CandidateFigures& Get() {
        return cache.Figures([this] {
            ++measured;
            if (failing) throw Error("counter unavailable");
            CandidateFigures f;
            f[Workload::Bench1].BestNs = measured;
            return f;
        });
    }
    BaselineCache cache;
    int measured = 0;
    bool failing = false;
};

TEST_F(BaselineCaching, KeptUntilInvalidated) {
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 1);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 1);
    EXPECT_EQ(measured, 1);
    cache.Invalidate();
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
}

TEST_F(BaselineCaching, AFailedMeasurementIsNotKept) {
    failing = true;
    EXPECT_THROW(Get(), Error);
    EXPECT_THROW(Get(), Error);
    EXPECT_EQ(measured, 2);
    failing = false;
    // The two failed attempts were numbers 1 and 2, so the first success gives 3.
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 3);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 3);
}

TEST_F(BaselineCaching, MeasuredAgainWhenThePriorityChanges) {
    Get();
    // A lower priority (always permitted) is another measuring condition.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    ASSERT_EQ(errno, 0);
    // 19 is the highest nice value on Linux; one more would be clamped to it and change nothing.
    if (nice >= 19) GTEST_SKIP() << "the thread's priority is already the lowest";
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + 1), 0);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
}

TEST_F(BaselineCaching, MeasuredAgainWhenTheAffinityChanges) {
    const std::vector<int> cpus = AffinityCpus();
    // With a single CPU the narrowed mask below would equal the present one, and no change would
    // be seen.
    if (cpus.size() < 2) GTEST_SKIP() << "the process may run on one CPU only";
    Get();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus.front(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 2);
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int cpu : cpus) CPU_SET(cpu, &all);
    // Restoring the mask is itself a change: the cache measures a third time instead of going back
    // to its first figures.
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(Get()[Workload::Bench1].BestNs, 3);
}

}  // namespace
}  // namespace casewright::testing
