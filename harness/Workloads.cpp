#include "harness/Workloads.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <utility>

#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "platform/FaultGuard.h"

// This file's code starts on a 4 KiB boundary, as the candidate modules' do: the timing loops
// lie at the same address modulo 4 KiB in every program that links them, and so does their
// call to each candidate.
asm(".pushsection .text\n.p2align 12\n.popsection");

namespace casewright {

std::vector<std::int64_t> RunTimes;
std::int64_t CounterFrequency = 0;

namespace {

CounterSource* benchmarkCounter = nullptr;

// What one repetition runs: every string of the set, in order, into the one result variable,
// `passes` times. Nothing else happens between the calls.
struct Repetition {
    UpperCaseFunction Candidate;
    const CountedString* Set;
    int Count;
    int Passes;
    CountedString* Result;
};

// Runs every pass of a repetition under the fault guard; it owns no objects, so a fault may
// leave it at any point. One instance per timing loop, each with a call instruction of its own;
// the empty statement naming the loop keeps the copies from being folded into one.
template <std::size_t Loop>
void RunPassesInLoop(void* context) {
    const Repetition& r = *static_cast<const Repetition*>(context);
    const UpperCaseFunction candidate = r.Candidate;
    const CountedString* const set = r.Set;
    const int count = r.Count;
    CountedString* const result = r.Result;
    for (int pass = r.Passes; pass > 0; --pass) {
        for (int i = 0; i < count; ++i) candidate(set[i], result);
    }
    asm volatile("" ::"i"(Loop));
}

using PassesRoutine = void (*)(void*);

template <std::size_t... Loops>
constexpr std::array<PassesRoutine, sizeof...(Loops)> LoopTable(std::index_sequence<Loops...>) {
    return {&RunPassesInLoop<Loops>...};
}

constexpr std::array<PassesRoutine, TimingLoopCount> TimingLoops =
    LoopTable(std::make_index_sequence<TimingLoopCount>());
// The loop every function in neither table shares (TimeStrings), apart from the table's.
constexpr PassesRoutine RunPasses = &RunPassesInLoop<TimingLoopCount>;

std::int64_t ReadTicks(CounterSource& counter) {
    try {
        return counter.Ticks();
    } catch (const std::exception&) {
        throw Error("QueryPerformanceCounter failed");
    }
}

}  // namespace

std::span<const CountedString> WorkloadStrings(Workload workload) {
    if (workload == Workload::Bench1) return {Bench1Strings.data(), Bench1StringCount};
    return {Bench2Strings.data(), static_cast<std::size_t>(Bench2ConvertedStrings)};
}

CounterSource& BenchmarkCounter() {
    return benchmarkCounter ? *benchmarkCounter : SystemCounter();
}

void SetBenchmarkCounter(CounterSource* counter) { benchmarkCounter = counter; }

std::int64_t KnownCounterFrequency() {
    if (CounterFrequency <= 0) throw Error("QueryPerformanceFrequency failed");
    return CounterFrequency;
}

void ReadCounterFrequency() {
    std::int64_t frequency = 0;
    if (!BenchmarkCounter().Frequency(frequency)) throw Error("QueryPerformanceFrequency failed");
    CounterFrequency = frequency;
}

void SizeRunTimes() { RunTimes.assign(BenchRepeats, 0); }

void ReleaseRunTimes() {
    RunTimes.clear();
    RunTimes.shrink_to_fit();
}

int RoundScore(long double product) {
    // Integers beyond this range cannot be a score; NaN fails the test too.
    if (!(product > -2147483648.5L && product < 2147483647.5L)) {
        throw Error("Benchmark score out of range");
    }
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyintl(product));
}

int ScoreFromTicks(std::int64_t best, std::int64_t frequency, double scale) {
    const double seconds = static_cast<double>(static_cast<long double>(best) /
                                               static_cast<long double>(frequency));
    return RoundScore(static_cast<long double>(seconds) * scale);
}

std::int64_t BestCount(std::span<const std::int64_t> counts) {
    if (counts.empty()) throw Error("No repetitions to take the best of");
    std::int64_t best = counts[0];
    for (std::int64_t count : counts.subspan(1)) {
        if (count < best) best = count;
    }
    return best;
}

std::optional<std::size_t> TimingLoopOf(UpperCaseFunction function) {
    if (!function) return std::nullopt;
    if (function == &HarnessBaseline) return BaselineTimingLoop;
    const auto& table = CandidateTable();
    for (std::size_t row = 0; row < table.size(); ++row)
        if (table[row].Entry == function) return row;
    const auto& extra = ExtraCandidateTable();
    for (std::size_t row = 0; row < extra.size(); ++row)
        if (extra[row].Row.Entry == function) return ExtraTimingLoop + row;
    return std::nullopt;
}

std::vector<std::int64_t> TimeWorkload(UpperCaseFunction candidate, Workload workload, int passes,
                                       int repetitions) {
    const std::optional<std::size_t> loop = TimingLoopOf(candidate);
    if (loop) return TimeStringsInLoop(*loop, candidate, WorkloadStrings(workload), passes, repetitions);
    return TimeStrings(candidate, WorkloadStrings(workload), passes, repetitions);
}

namespace {

std::vector<std::int64_t> TimeRepetitions(PassesRoutine routine, UpperCaseFunction candidate,
                                          std::span<const CountedString> set, int passes, int repetitions) {
    CounterSource& counter = BenchmarkCounter();
    std::vector<std::int64_t> counts;
    counts.reserve(static_cast<std::size_t>(repetitions > 0 ? repetitions : 0));
    StringVar result;
    Repetition repetition{candidate, set.data(), static_cast<int>(set.size()), passes, result.Address()};
    for (int k = 0; k < repetitions; ++k) {
        const std::int64_t start = ReadTicks(counter);
        GuardedCall(routine, &repetition);
        const std::int64_t end = ReadTicks(counter);
        // Subtract as unsigned so that no overflow is undefined; the sign is the wrap test.
        const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                                       static_cast<std::uint64_t>(start));
        if (elapsed < 0) throw Error("Tick counter wrapped around");
        counts.push_back(elapsed);
    }
    return counts;
}

}  // namespace

std::vector<std::int64_t> TimeStrings(UpperCaseFunction candidate, std::span<const CountedString> set,
                                      int passes, int repetitions) {
    return TimeRepetitions(RunPasses, candidate, set, passes, repetitions);
}

std::vector<std::int64_t> TimeStringsInLoop(std::size_t loop, UpperCaseFunction candidate,
                                            std::span<const CountedString> set, int passes,
                                            int repetitions) {
    return TimeRepetitions(TimingLoops[loop % TimingLoopCount], candidate, set, passes, repetitions);
}

WorkloadRun RunWorkload(UpperCaseFunction candidate, Workload workload) {
    // Without a frequency (start-up stopped at its query) there is no score to give.
    const std::int64_t frequency = KnownCounterFrequency();
    const WorkloadShape shape = ShapeOf(workload);
    WorkloadRun run;
    run.Counts = TimeWorkload(candidate, workload, shape.Passes, BenchRepeats);
    run.Score = ScoreFromTicks(BestCount(run.Counts), frequency, shape.Scale);
    return run;
}

WorkloadRun RunBenchmark1(UpperCaseFunction candidate) {
    WorkloadRun run = RunWorkload(candidate, Workload::Bench1);
    RunTimes = run.Counts;
    return run;
}

WorkloadRun RunBenchmark2(UpperCaseFunction candidate) {
    WorkloadRun run = RunWorkload(candidate, Workload::Bench2);
    RunTimes = run.Counts;
    return run;
}

}  // namespace casewright
