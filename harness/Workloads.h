// The two timed workloads: each converts its string set with a candidate over and over, eight
// times; the fastest repetition in seconds times the workload's scale is its score.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/UpperCaseFunction.h"
#include "harness/BenchmarkStrings.h"
#include "platform/Counter.h"
#include "strings/CountedString.h"

namespace casewright {

inline constexpr int BenchLoops = 6000;
inline constexpr int Bench1SubLoops = 30;
inline constexpr int Bench2SubLoops = 1;
inline constexpr double Bench1Scale = 113.0;
inline constexpr double Bench2Scale = 154.0;
inline constexpr int BenchRepeats = 8;
inline constexpr int Bench1Passes = BenchLoops * Bench1SubLoops + 1;  // 180001
inline constexpr int Bench2Passes = BenchLoops * Bench2SubLoops + 1;  // 6001
inline constexpr int Bench2ConvertedStrings = 1499;  // element 1499 is never converted

// Candidate calls in one repetition: passes times the strings each pass converts.
inline constexpr std::int64_t Bench1CallsPerRepetition =
    std::int64_t{Bench1Passes} * Bench1StringCount;  // 13500075
inline constexpr std::int64_t Bench2CallsPerRepetition =
    std::int64_t{Bench2Passes} * Bench2ConvertedStrings;  // 8995499

enum class Workload { Bench1, Bench2 };
inline constexpr std::size_t WorkloadCount = 2;
inline constexpr std::array<Workload, WorkloadCount> AllWorkloads{Workload::Bench1, Workload::Bench2};

constexpr std::size_t WorkloadIndex(Workload workload) { return static_cast<std::size_t>(workload); }

// What tells the workloads apart.
struct WorkloadShape {
    const char* Name;  // "Bench1", "Bench2": the suffix of its entries in the JSON files
    const char* Caption;  // "Bench 1", "Bench 2": as the window and the texts name it
    int Passes;        // passes per repetition
    int StringCount;   // strings each pass converts
    double Scale;      // seconds to score
    std::int64_t CallsPerRepetition;
};

constexpr WorkloadShape ShapeOf(Workload workload) {
    return workload == Workload::Bench1
               ? WorkloadShape{"Bench1", "Bench 1", Bench1Passes, Bench1StringCount, Bench1Scale,
                               Bench1CallsPerRepetition}
               : WorkloadShape{"Bench2", "Bench 2", Bench2Passes, Bench2ConvertedStrings,
                               Bench2Scale, Bench2CallsPerRepetition};
}

// The strings a pass of the workload converts, in order.
std::span<const CountedString> WorkloadStrings(Workload workload);

// A timed run's outcome: its score and the elapsed count of every repetition, in run order.
struct WorkloadRun {
    int Score = 0;
    std::vector<std::int64_t> Counts;
};

// Elapsed counts of the last RunBenchmark1 or RunBenchmark2; sized at start-up. The program
// takes the counts from the run's result; this keeps the system's record of the last workload.
extern std::vector<std::int64_t> RunTimes;
// Counter ticks per second, read at start-up; 0 until then. Whatever turns counts into time
// takes it through KnownCounterFrequency.
extern std::int64_t CounterFrequency;
// CounterFrequency; "QueryPerformanceFrequency failed" while it is unknown (start-up stopped at
// its query, or a test took it away).
std::int64_t KnownCounterFrequency();

// The counter the workloads and the start-up read: the system counter unless a test put in
// another one (null puts the system counter back).
CounterSource& BenchmarkCounter();
void SetBenchmarkCounter(CounterSource* counter);

// Reads CounterFrequency from the benchmark counter; "QueryPerformanceFrequency failed" when the
// counter has no frequency.
void ReadCounterFrequency();
// Gives RunTimes its BenchRepeats entries.
void SizeRunTimes();
// Releases RunTimes (shutdown).
void ReleaseRunTimes();

// Times `repetitions` repetitions of `passes` passes of the workload's strings with the
// candidate, through the benchmark counter, and returns each repetition's elapsed count. A
// candidate of either table and the baseline are timed through their own loop (TimingLoopOf),
// any other function through TimeStrings' loop.
// Errors: "QueryPerformanceCounter failed", "Tick counter wrapped around", and the candidate's
// own (processor faults included). The result variable is released on every exit.
std::vector<std::int64_t> TimeWorkload(UpperCaseFunction candidate, Workload workload, int passes,
                                       int repetitions);
// The same over any strings in place of the workload's own set, through the one loop every
// function shares: each pass converts every string of `strings` in order.
std::vector<std::int64_t> TimeStrings(UpperCaseFunction candidate, std::span<const CountedString> strings,
                                      int passes, int repetitions);

// Timing loops, each with a call of the candidate of its own. A processor predicts an indirect
// call by the targets that call has reached, and a function timed through a loop that has called
// other functions before runs at a speed that depends on them, settled per process (several
// per cent, either way). A function timed always through the same loop of its own runs as the
// first function a process times runs through TimeStrings (docs/DESIGN.md). Benchmark All and
// the Rank time each candidate through the loop of its row, so the two measure in one regime.
inline constexpr std::size_t TimingLoopCount = 256;
// Loops 0 .. 120: the candidate table's rows; the baseline's after them; then the extra
// candidates' rows; the loops after those are for functions of neither table.
inline constexpr std::size_t BaselineTimingLoop = CandidateCount;
inline constexpr std::size_t ExtraTimingLoop = BaselineTimingLoop + 1;
inline constexpr std::size_t FirstSpareTimingLoop = ExtraTimingLoop + ExtraCandidateCount;
static_assert(FirstSpareTimingLoop < TimingLoopCount, "a timing loop for every candidate and the baseline");
// The loop of a candidate of either table or of the baseline; none for any other function.
std::optional<std::size_t> TimingLoopOf(UpperCaseFunction function);
// TimeStrings through loop `loop` (taken modulo TimingLoopCount).
std::vector<std::int64_t> TimeStringsInLoop(std::size_t loop, UpperCaseFunction candidate,
                                            std::span<const CountedString> strings, int passes,
                                            int repetitions);

// The workload at its own pass count, BenchRepeats times, scored at CounterFrequency
// ("QueryPerformanceFrequency failed" without one, before any call). Errors as TimeWorkload.
WorkloadRun RunWorkload(UpperCaseFunction candidate, Workload workload);

// The two workloads of a benchmark; each also leaves its counts in RunTimes.
WorkloadRun RunBenchmark1(UpperCaseFunction candidate);
WorkloadRun RunBenchmark2(UpperCaseFunction candidate);

// The smallest count; on equal counts the earlier one. Raises Error for no counts.
std::int64_t BestCount(std::span<const std::int64_t> counts);

// best / frequency seconds times scale, rounded to the nearest integer with halves to even.
// Raises an Error when the score does not fit a 32-bit integer (no frequency, endless runs).
int ScoreFromTicks(std::int64_t best, std::int64_t frequency, double scale);
int RoundScore(long double product);

}  // namespace casewright
