// The timed workloads with a scripted counter: calls per repetition, best of eight, scores and
// their rounding, the counts each run returns, any number of passes and repetitions, the three
// failures, and the result variable released on every exit.
#include "harness/Workloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "harness/BenchmarkStrings.h"
#include "harness/HarnessBaseline.h"
#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "platform/FaultGuard.h"
#include "support/RecordingMemoryManager.h"
#include "support/ScriptedCounter.h"

namespace {

long long candidateCalls = 0;
std::vector<casewright::CountedString> firstSources;

// Counts its calls and notes the first sources; touches nothing.
extern "C" void CountingCandidate(casewright::CountedString source, casewright::CountedString*) {
    if (firstSources.size() < 80) firstSources.push_back(source);
    ++candidateCalls;
}

void* lastReturnAddress = nullptr;

// Counts its calls and notes where it returns to: the call instruction that called it.
extern "C" __attribute__((noinline)) void ReturnNotingCandidate(casewright::CountedString,
                                                                casewright::CountedString*) {
    lastReturnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    ++candidateCalls;
}

// Allocates a result once and keeps it, so the workload's release of it can be seen.
extern "C" void AllocatingCandidate(casewright::CountedString, casewright::CountedString* result) {
    if (*result == nullptr) SetStringLength(result, 4);
}

}  // namespace

namespace casewright::testing {
namespace {

class Workloads : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        candidateCalls = 0;
        firstSources.clear();
    }
};

TEST(WorkloadScores, RoundingHalvesToEven) {
    struct Case {
        long double product;
        int score;
    } cases[] = {{56.5L, 56}, {57.5L, 58}, {0.5L, 0}, {1.5L, 2}, {56.49L, 56}, {56.51L, 57}, {0.0L, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundScore(c.product), c.score) << static_cast<double>(c.product);
    EXPECT_EQ(ScoreFromTicks(500'000, 1'000'000, Bench1Scale), 56);
    EXPECT_EQ(ScoreFromTicks(500'000, 1'000'000, Bench2Scale), 77);
    EXPECT_EQ(ScoreFromTicks(1'000'000'000, 1'000'000'000, Bench1Scale), 113);
    // No frequency or an endless run cannot give a 32-bit score.
    EXPECT_THROW(ScoreFromTicks(1, 0, Bench1Scale), Error);
    EXPECT_THROW(ScoreFromTicks(INT64_MAX, 1, Bench1Scale), Error);
}

TEST_F(Workloads, HalfASecondAtFrequencyOneMillionScores56And77) {
    counter.Step = 500'000;
    const WorkloadRun first = RunBenchmark1(&CountingCandidate);
    EXPECT_EQ(first.Score, 56);
    EXPECT_EQ(first.Counts, std::vector<std::int64_t>(8, 500'000));
    EXPECT_EQ(RunTimes, first.Counts) << "the record of the last workload";
    EXPECT_EQ(candidateCalls, 8LL * 13'500'075);
    // Each pass starts with element 0, the empty string, and walks the set in order.
    ASSERT_EQ(firstSources.size(), 80u);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(firstSources[static_cast<std::size_t>(i)], Bench1Strings[static_cast<std::size_t>(i % 75)]) << i;

    candidateCalls = 0;
    firstSources.clear();
    EXPECT_EQ(RunBenchmark2(&CountingCandidate).Score, 77);
    EXPECT_EQ(candidateCalls, 8LL * 8'995'499);
    EXPECT_EQ(firstSources[0], Bench2Strings[0]);
    EXPECT_EQ(counter.Reads, 32);  // before and after every repetition, nothing in between
}

TEST_F(Workloads, BestOfEightKeepsTheSmallestCount) {
    // Start and end readings of eight repetitions: elapsed 900, 700, 800, 700, 650, 990, 651, 700.
    const std::int64_t elapsed[] = {900, 700, 800, 700, 650, 990, 651, 700};
    std::vector<std::int64_t> script;
    std::int64_t now = 1'000;
    for (std::int64_t e : elapsed) {
        script.push_back(now);
        script.push_back(now + e);
        now += e + 17;
    }
    counter.SetScript(script);
    counter.FrequencyValue = 1'000;
    CounterFrequency = 1'000;
    const WorkloadRun run = RunBenchmark1(&CountingCandidate);
    EXPECT_EQ(run.Score, 73);  // 0.65 s x 113 = 73.45
    EXPECT_EQ(run.Counts, (std::vector<std::int64_t>{900, 700, 800, 700, 650, 990, 651, 700}));
    EXPECT_EQ(BestCount(run.Counts), 650);
}

TEST_F(Workloads, EqualCountsGiveThatCount) {
    counter.Step = 250'000;  // every elapsed count is 250000: 0.25 s
    const WorkloadRun run = RunBenchmark2(&CountingCandidate);
    EXPECT_EQ(run.Score, 38);  // 0.25 s x 154 = 38.5, the half to even
    EXPECT_EQ(run.Counts, std::vector<std::int64_t>(8, 250'000));
}

TEST(WorkloadCounts, BestIsTheFirstSmallest) {
    const std::vector<std::int64_t> counts{5, 3, 4, 3, 9};
    EXPECT_EQ(BestCount(counts), 3);
    EXPECT_EQ(BestCount(std::vector<std::int64_t>{-1, 2}), -1);
    EXPECT_THROW(BestCount(std::vector<std::int64_t>{}), Error);
}

// Any number of passes and repetitions of either workload, as a later measurement asks for.
TEST_F(Workloads, TimesTheGivenPassesAndRepetitionsOfEitherWorkload) {
    struct Case {
        Workload workload;
        int passes, repetitions;
        long long calls;
        std::size_t firstStrings;  // the strings a pass converts
    } cases[] = {
        {Workload::Bench1, 3, 2, 3LL * 75 * 2, 75},
        {Workload::Bench2, 2, 5, 2LL * 1499 * 5, 1499},
        {Workload::Bench1, 0, 4, 0, 75},
        {Workload::Bench2, 1, 0, 0, 1499},
    };
    for (const Case& c : cases) {
        candidateCalls = 0;
        counter.Reads = 0;
        counter.Step = 1'000;
        const std::vector<std::int64_t> counts =
            TimeWorkload(&CountingCandidate, c.workload, c.passes, c.repetitions);
        EXPECT_EQ(counts, std::vector<std::int64_t>(static_cast<std::size_t>(c.repetitions), 1'000))
            << c.passes << "x" << c.repetitions;
        EXPECT_EQ(candidateCalls, c.calls) << c.passes << "x" << c.repetitions;
        EXPECT_EQ(counter.Reads, 2 * c.repetitions);
        EXPECT_EQ(WorkloadStrings(c.workload).size(), c.firstStrings);
    }
    EXPECT_EQ(WorkloadStrings(Workload::Bench2).data(), Bench2Strings.data());
    EXPECT_EQ(RunTimes, std::vector<std::int64_t>(8, 0)) << "only the benchmark's workloads record";
}

// Every timing loop runs the given passes and repetitions over the given strings, each from a
// call instruction of its own, and the loop number wraps around at TimingLoopCount.
TEST_F(Workloads, EveryTimingLoopTimesTheStringsFromACallOfItsOwn) {
    const std::span<const CountedString> strings = WorkloadStrings(Workload::Bench1);
    std::vector<void*> callers;
    for (std::size_t loop = 0; loop < TimingLoopCount; ++loop) {
        candidateCalls = 0;
        counter.Reads = 0;
        counter.Step = 10;
        EXPECT_EQ(TimeStringsInLoop(loop, &ReturnNotingCandidate, strings, 2, 3),
                  std::vector<std::int64_t>(3, 10)) << loop;
        EXPECT_EQ(candidateCalls, 2LL * 3 * Bench1StringCount) << loop;
        EXPECT_EQ(counter.Reads, 6) << loop;
        callers.push_back(lastReturnAddress);
    }
    std::vector<void*> distinct = callers;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "two loops share a call";
    TimeStrings(&ReturnNotingCandidate, strings, 1, 1);
    EXPECT_EQ(std::find(callers.begin(), callers.end(), lastReturnAddress), callers.end())
        << "a loop shares TimeStrings' call";
    TimeStringsInLoop(TimingLoopCount + 5, &ReturnNotingCandidate, strings, 1, 1);
    EXPECT_EQ(lastReturnAddress, callers[5]);
}

// Each candidate of either table and the baseline has a timing loop of its own, picked by its
// row, so that Benchmark All and the Rank time a candidate through the same call; any other
// function has none, and TimeWorkload times it through TimeStrings' call.
TEST_F(Workloads, EachCandidateAndTheBaselineHaveALoopOfTheirOwn) {
    struct Case {
        const char* what;
        UpperCaseFunction function;
        std::optional<std::size_t> loop;
    };
    std::vector<Case> cases;
    for (std::size_t row = 0; row < CandidateTable().size(); ++row)
        cases.push_back({CandidateTable()[row].Name, CandidateTable()[row].Entry, row});
    for (std::size_t row = 0; row < ExtraCandidateTable().size(); ++row)
        cases.push_back({ExtraCandidateTable()[row].Row.Name, ExtraCandidateTable()[row].Row.Entry,
                         CandidateCount + 1 + row});
    cases.push_back({"the baseline", &HarnessBaseline, std::size_t{CandidateCount}});
    cases.push_back({"a function of neither table", &ReturnNotingCandidate, std::nullopt});
    cases.push_back({"no function", nullptr, std::nullopt});
    std::vector<std::size_t> loops;
    for (const Case& c : cases) {
        EXPECT_EQ(TimingLoopOf(c.function), c.loop) << c.what;
        if (c.loop) {
            EXPECT_LT(*c.loop, TimingLoopCount) << c.what;
            loops.push_back(*c.loop);
        }
    }
    EXPECT_EQ(loops.size(), std::size_t{CandidateCount + ExtraCandidateCount + 1});
    std::sort(loops.begin(), loops.end());
    EXPECT_EQ(std::unique(loops.begin(), loops.end()), loops.end()) << "two candidates share a loop";

    const std::span<const CountedString> strings = WorkloadStrings(Workload::Bench1);
    TimeStrings(&ReturnNotingCandidate, strings, 1, 1);
    void* const shared = lastReturnAddress;
    TimeStringsInLoop(0, &ReturnNotingCandidate, strings, 1, 1);
    ASSERT_NE(lastReturnAddress, shared);
    TimeWorkload(&ReturnNotingCandidate, Workload::Bench1, 1, 1);
    EXPECT_EQ(lastReturnAddress, shared) << "a function without a loop goes through TimeStrings' call";
}

// Failures stop the workload with their message, and the result variable is released: every
// block the candidate allocated has been freed.
struct FailureCase {
    const char* what;
    const char* message;  // empty: a processor fault of the candidate
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }
};

class WorkloadFailures : public Workloads, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WorkloadFailures, StopWithTheMessageAndReleaseTheResult) {
    const FailureCase& c = GetParam();
    UpperCaseFunction candidate = &AllocatingCandidate;
    const std::string what = c.what;
    if (what == "backwards") {
        // The third repetition ends before it starts; the others are valid.
        std::vector<std::int64_t> script;
        for (int k = 0; k < 8; ++k) {
            script.push_back(1000 * k);
            script.push_back(k == 2 ? 1000 * k - 1 : 1000 * k + 10);
        }
        counter.SetScript(script);
    } else if (what == "counter") {
        counter.FailReads = true;
    } else if (what == "fault") {
        candidate = nullptr;  // a jump to address 0: an access violation
    }
    RecordingMemoryManager memory;
    try {
        RunBenchmark1(candidate);
        ADD_FAILURE() << what << ": no error";
    } catch (const ProcessorFault& e) {
        EXPECT_STREQ(c.message, "") << what << ": " << e.what();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.message) << what;
    }
    int live = 0;
    for (const MemoryCall& call : memory.Calls()) {
        if (call.Kind == MemoryCall::Allocate) ++live;
        if (call.Kind == MemoryCall::Free) --live;
    }
    EXPECT_EQ(live, 0) << what << ": the result variable was not released";
    if (what != "fault") {
        EXPECT_EQ(memory.Calls().size(), what == "backwards" ? 2u : 0u) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(All, WorkloadFailures,
                         ::testing::Values(FailureCase{"backwards", "Tick counter wrapped around"},
                                           FailureCase{"counter", "QueryPerformanceCounter failed"},
                                           FailureCase{"fault", ""}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Workloads, NoFrequencyGivesNoScore) {
    CounterFrequency = 0;
    try {
        RunBenchmark1(&CountingCandidate);
        ADD_FAILURE() << "scored without a frequency";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "QueryPerformanceFrequency failed");
    }
    EXPECT_EQ(candidateCalls, 0);
}

TEST_F(Workloads, TheReferenceRunsBothWorkloadsWhateverIsSelected) {
    counter.Step = 500'000;
    SelectedFunction = &CountingCandidate;
    EXPECT_EQ(RunBenchmark1(&UpperCase).Score, 56);
    EXPECT_EQ(RunBenchmark2(&UpperCase).Score, 77);
    EXPECT_EQ(candidateCalls, 0) << "the harness ran the selected candidate, not the one given";
    SelectedFunction = &UpperCase;
}

}  // namespace
}  // namespace casewright::testing
