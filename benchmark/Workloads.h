// The two timed workloads: each converts its string set with SelectedFunction over and over,
// eight times; the fastest repetition in seconds times the workload's scale is its score.
#pragma once

#include <cstdint>
#include <vector>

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

// Elapsed counts of the last workload's repetitions; sized at start-up.
extern std::vector<std::int64_t> RunTimes;
// Copies of RunTimes taken when RunBenchmark1 and RunBenchmark2 return a score, so that both
// workloads' counts are still there after the next workload has overwritten RunTimes. Each is
// emptied when its workload starts, so after a failed workload it stays empty.
extern std::vector<std::int64_t> Bench1RunTimes;
extern std::vector<std::int64_t> Bench2RunTimes;
// Counter ticks per second, read at start-up; 0 until then.
extern std::int64_t CounterFrequency;

// The counter the workloads and the start-up read: the system counter unless a test put in
// another one (null puts the system counter back).
CounterSource& BenchmarkCounter();
void SetBenchmarkCounter(CounterSource* counter);

// Reads CounterFrequency from the benchmark counter; "QueryPerformanceFrequency failed" when the
// counter has no frequency.
void ReadCounterFrequency();
// Gives RunTimes its BenchRepeats entries.
void SizeRunTimes();
// Releases RunTimes and its two copies (shutdown).
void ReleaseRunTimes();

// The scores; errors: "QueryPerformanceCounter failed", "Tick counter wrapped around", and the
// candidate's own (processor faults included). The result variable is released on every exit.
int RunBenchmark1();
int RunBenchmark2();

// One workload over set[0..count), `passes` passes per repetition.
int RunWorkload(const CountedString* set, int count, int passes, double scale);

// best / frequency seconds times scale, rounded to the nearest integer with halves to even.
// Raises an Error when the score does not fit a 32-bit integer (no frequency, endless runs).
int ScoreFromTicks(std::int64_t best, std::int64_t frequency, double scale);
int RoundScore(long double product);

}  // namespace casewright
