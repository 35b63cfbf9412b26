// The harness baseline: what the routine does to a result, that it is no candidate, its figures
// through both workloads with a scripted counter, the state it leaves as it found, the session's
// figures measured once, and the cache that measures again after an invalidation or a change of
// priority or affinity.
#include "benchmark/HarnessBaseline.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Affinity.h"
#include "platform/Error.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

// The source texts include the empty string, which must give a null result rather than an empty
// buffer, and one with an inner zero byte. That one is built with an explicit length of 3, since
// construction from the literal alone would stop at the zero and test only "x".
TEST(HarnessBaseline, SizesTheResultToTheSourceAndConvertsNothing) {
    const std::string texts[] = {"", "a", "aBc", std::string(100, 'z'), std::string("x\0y", 3)};
    for (const std::string& text : texts) {
        StringVar source(StringFromBytes(text.data(), static_cast<std::int32_t>(text.size())));
        // The former result is shared, so it must be left intact and released once.
        StringVar former(StringFromText("previous"));
        CountedString result = nullptr;
        // The raw variable becomes a second holder of the former text, so the count is 2. After
        // the call it must be 1: still 2 would mean the old value was never released.
        ShareString(&result, former.Get());
        ASSERT_EQ(ReadRefCount(former.Get()), 2);
        HarnessBaseline(source.Get(), &result);
        EXPECT_EQ(StringLength(result), static_cast<std::int32_t>(text.size())) << text;
        EXPECT_EQ(result == nullptr, text.empty()) << text;
        EXPECT_EQ(ReadRefCount(former.Get()), 1) << text;
        EXPECT_EQ(StringBytes(former.Get()), "previous");
        EXPECT_EQ(StringBytes(source.Get()), text);
        if (result) {
            // The terminator is checked even though no text bytes are written: the result for
            // "aBc" must have a zero at index 3.
            EXPECT_EQ(CharPointer(result)[text.size()], '\0');
        }
        // Unlike the StringVar objects, this raw variable releases nothing by itself, so each pass
        // has to release its result.
        ReleaseString(&result);
    }
}

TEST(HarnessBaseline, IsNoRowOfTheCandidateTable) {
    for (const CandidateRow& row : CandidateTable()) {
        // Both the address and the name are compared, so the baseline can't enter the table under
        // another name, nor a candidate take the baseline's name.
        EXPECT_NE(row.Entry, &HarnessBaseline) << row.Name;
        EXPECT_STRNE(row.Name, BaselineName);
    }
    EXPECT_EQ(CandidateTable().size(), 121u);
}

// The session's figures outlive a single test. They are dropped before each test so that it starts
// unmeasured, and again afterwards so that figures from the scripted counter don't reach later
// tests.
class Baseline : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        InvalidateBaselineFigures();
    }
    void TearDown() override {
        InvalidateBaselineFigures();
        WorkloadFixture::TearDown();
    }
};

TEST_F(Baseline, FiguresOfBothWorkloadsAndTheStateAsItWas) {
    // Every piece of state gets a recognisable value before measuring. Bench2RunTimes is left
    // empty on purpose, because an empty list must come back empty too.
    SelectedFunction = &DoNothingCandidate;
    RunTimes = {1, 2, 3, 4, 5, 6, 7, 8};
    Bench1RunTimes = {11, 12, 13, 14, 15, 16, 17, 18};
    Bench2RunTimes.clear();
    counter.Step = 500'000;  // every repetition 0.5 s at 1 MHz

    const CandidateFigures figures = MeasureBaselineFigures();
    // Two workloads with a start and an end reading per repetition: with eight repetitions, 2 * 2
    // * 8 = 32 readings.
    EXPECT_EQ(counter.Reads, 2 * 2 * BenchRepeats);
    EXPECT_EQ(figures.Bench1.CallsPerRepetition, Bench1CallsPerRepetition);
    EXPECT_EQ(figures.Bench2.CallsPerRepetition, Bench2CallsPerRepetition);
    // A step of 500,000 ticks at 1 MHz is 0.5 s, or 5e8 ns, shared among the calls of one
    // repetition. All repetitions are equal, which is also why the error below is 0.
    EXPECT_DOUBLE_EQ(figures.Bench1.BestNs, 5e8 / static_cast<double>(Bench1CallsPerRepetition));
    EXPECT_DOUBLE_EQ(figures.Bench2.BestNs, 5e8 / static_cast<double>(Bench2CallsPerRepetition));
    EXPECT_EQ(figures.Bench1.RepetitionNs.size(), 8u);
    EXPECT_EQ(figures.Bench2.ErrPercent, 0);

    EXPECT_EQ(SelectedFunction, &DoNothingCandidate);
    EXPECT_EQ(RunTimes, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Bench1RunTimes, (std::vector<std::int64_t>{11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_TRUE(Bench2RunTimes.empty());
}

TEST_F(Baseline, AFailingCounterPassesItsErrorAndLeavesTheStateAsItWas) {
    SelectedFunction = &DoNothingCandidate;
    RunTimes = {1, 2, 3, 4, 5, 6, 7, 8};
    counter.FailReads = true;
    try {
        MeasureBaselineFigures();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "QueryPerformanceCounter failed");
    }
    EXPECT_EQ(SelectedFunction, &DoNothingCandidate);
    EXPECT_EQ(RunTimes, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The cached way in must pass the error on as well, instead of returning figures that were
    // never completed.
    EXPECT_THROW(BaselineFigures(), Error);
}

TEST_F(Baseline, TheSessionsFiguresAreMeasuredOnceThenKept) {
    const CandidateFigures& first = BaselineFigures();
    EXPECT_EQ(counter.Reads, 2 * 2 * BenchRepeats);
    const CandidateFigures& second = BaselineFigures();
    EXPECT_EQ(counter.Reads, 2 * 2 * BenchRepeats) << "the second call is served from the cache";
    // Equal addresses show that the cache hands out its stored object, not a fresh copy.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.Bench1.CallsPerRepetition, Bench1CallsPerRepetition);
}

// The cache with a measurement that only counts its calls and gives figures of its own.
class BaselineCaching : public ::testing::Test {
protected:
    const CandidateFigures& Get() {
        return cache.Figures([this] {
            // Counted before the possible throw, so failed attempts count too. The count doubles
            // as BestNs, which lets a test see which measurement its figures came from.
            ++measured;
            if (failing) throw Error("counter unavailable");
            CandidateFigures f;
            f.Bench1.BestNs = measured;
            return f;
        });
    }
    BaselineCache cache;
    int measured = 0;
    bool failing = false;
};

TEST_F(BaselineCaching, KeptUntilInvalidated) {
    EXPECT_EQ(Get().Bench1.BestNs, 1);
    EXPECT_EQ(Get().Bench1.BestNs, 1);
    EXPECT_EQ(measured, 1);
    cache.Invalidate();
    EXPECT_EQ(Get().Bench1.BestNs, 2);
    EXPECT_EQ(Get().Bench1.BestNs, 2);
}

TEST_F(BaselineCaching, AFailedMeasurementIsNotKept) {
    failing = true;
    EXPECT_THROW(Get(), Error);
    EXPECT_THROW(Get(), Error);
    EXPECT_EQ(measured, 2);
    failing = false;
    // The two failures used up 1 and 2, so the first success gives 3, and the repeated call shows
    // that this one is kept.
    EXPECT_EQ(Get().Bench1.BestNs, 3);
    EXPECT_EQ(Get().Bench1.BestNs, 3);
}

TEST_F(BaselineCaching, MeasuredAgainWhenThePriorityChanges) {
    Get();
    // A lower priority (always permitted) is another measuring condition.
    errno = 0;
    // A return value of -1 is a valid nice value, so only errno, cleared beforehand, can tell it
    // from a failure.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    ASSERT_EQ(errno, 0);
    // 19 is the highest nice value, so adding 1 would change nothing and the cache would have no
    // reason to measure again.
    if (nice >= 19) GTEST_SKIP() << "the thread's priority is already the lowest";
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + 1), 0);
    EXPECT_EQ(Get().Bench1.BestNs, 2);
    EXPECT_EQ(Get().Bench1.BestNs, 2);
}

TEST_F(BaselineCaching, MeasuredAgainWhenTheAffinityChanges) {
    const std::vector<int> cpus = AffinityCpus();
    if (cpus.size() < 2) GTEST_SKIP() << "the process may run on one CPU only";
    Get();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus.front(), &one);
    // Process id 0 means the calling thread, the one that measures.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(Get().Bench1.BestNs, 2);
    EXPECT_EQ(Get().Bench1.BestNs, 2);
    // Going back to the full set is a further change, so the figures become 3 instead of returning
    // to 1. It also gives the thread its CPUs back for later tests.
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int cpu : cpus) CPU_SET(cpu, &all);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(Get().Bench1.BestNs, 3);
}

}  // namespace
}  // namespace casewright::testing
