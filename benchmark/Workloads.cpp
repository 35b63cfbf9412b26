#include "benchmark/Workloads.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "platform/FaultGuard.h"

namespace casewright {

std::vector<std::int64_t> RunTimes;
std::vector<std::int64_t> Bench1RunTimes;
std::vector<std::int64_t> Bench2RunTimes;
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

// Runs under the fault guard; it owns no objects, so a fault may leave it at any point.
void RunPasses(void* context) {
    const Repetition& r = *static_cast<const Repetition*>(context);
    const UpperCaseFunction candidate = r.Candidate;
    const CountedString* const set = r.Set;
    const int count = r.Count;
    CountedString* const result = r.Result;
    for (int pass = r.Passes; pass > 0; --pass) {
        for (int i = 0; i < count; ++i) candidate(set[i], result);
    }
}

std::int64_t ReadTicks(CounterSource& counter) {
    try {
        return counter.Ticks();
    } catch (const std::exception&) {
        throw Error("QueryPerformanceCounter failed");
    }
}

}  // namespace

CounterSource& BenchmarkCounter() {
    return benchmarkCounter ? *benchmarkCounter : SystemCounter();
}

void SetBenchmarkCounter(CounterSource* counter) { benchmarkCounter = counter; }

void ReadCounterFrequency() {
    std::int64_t frequency = 0;
    if (!BenchmarkCounter().Frequency(frequency)) throw Error("QueryPerformanceFrequency failed");
    CounterFrequency = frequency;
}

void SizeRunTimes() { RunTimes.assign(BenchRepeats, 0); }

void ReleaseRunTimes() {
    for (std::vector<std::int64_t>* times : {&RunTimes, &Bench1RunTimes, &Bench2RunTimes}) {
        times->clear();
        times->shrink_to_fit();
    }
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

int RunWorkload(const CountedString* set, int count, int passes, double scale) {
    // Without a frequency (start-up stopped at its query) there is no score to give.
    if (CounterFrequency <= 0 || RunTimes.size() != static_cast<std::size_t>(BenchRepeats)) {
        throw Error("QueryPerformanceFrequency failed");
    }
    CounterSource& counter = BenchmarkCounter();
    StringVar result;
    Repetition repetition{SelectedFunction, set, count, passes, result.Address()};
    for (int k = 0; k < BenchRepeats; ++k) {
        const std::int64_t start = ReadTicks(counter);
        GuardedCall(&RunPasses, &repetition);
        const std::int64_t end = ReadTicks(counter);
        // Subtract as unsigned so that no overflow is undefined; the sign is the wrap test.
        const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                                       static_cast<std::uint64_t>(start));
        if (elapsed < 0) throw Error("Tick counter wrapped around");
        RunTimes[static_cast<std::size_t>(k)] = elapsed;
    }
    std::int64_t best = RunTimes[0];
    for (int k = 1; k < BenchRepeats; ++k) {
        if (RunTimes[static_cast<std::size_t>(k)] < best) best = RunTimes[static_cast<std::size_t>(k)];
    }
    return ScoreFromTicks(best, CounterFrequency, scale);
}

int RunBenchmark1() {
    Bench1RunTimes.clear();
    const int score = RunWorkload(Bench1Strings.data(), Bench1StringCount, Bench1Passes, Bench1Scale);
    Bench1RunTimes = RunTimes;
    return score;
}

int RunBenchmark2() {
    Bench2RunTimes.clear();
    const int score =
        RunWorkload(Bench2Strings.data(), Bench2ConvertedStrings, Bench2Passes, Bench2Scale);
    Bench2RunTimes = RunTimes;
    return score;
}

}  // namespace casewright
