// The JSON file of a Rank, in Google Benchmark's schema like the benchmark JSON file, so that
// its compare.py and this program's reader take it: an entry per member and workload named as
// in the benchmark file ("UpperCase_VAM_SSE2_7_a/Bench1"), real_time the median time per call
// over the rounds, repetition_times_ns the per-round times in round order, and the counters
// ci_low_ns, ci_high_ns (the 95 % interval), net_ns and rank_group; the baseline's entries
// first. The context is the benchmark file's, with the seed, the rounds, resolution_pct (per
// workload, and the larger of the two), the blocks, how it ended (rank_end: resolved, budget,
// stopped) and the run-context warnings.
#pragma once

#include <string>

#include "results/BenchmarkJson.h"
#include "results/RankRun.h"

namespace casewright {

// How a Rank ended, as its file says and readers of the file (the store's import) tell its kinds
// apart: "resolved" (every neighbour pair resolved before the budget), "budget" (the budget used
// up; a round limit is a budget of rounds), "stopped" (by the user or a signal), or
// "worker_failed" (workers that failed until it could not go on).
const char* RankEndText(RankEnd end);

// A set's times over the rounds: the median over the blocks as the time per call, with its
// interval, the spread of the per-round times, and the ranking's calls of one sample.
WorkloadFigures RoundFigures(const WorkloadRanking& ranking, const std::vector<double>& roundNs,
                             const MedianInterval& time);

// A run of rounds (a Rank's or a profile's) as the start of its record: the context given, with
// the run's kind, warnings, seed, rounds, blocks, time, how it ended and its worker faults.
template <class RoundsOutcome>
RunResults RoundsRecordOf(RunKind kind, const RoundsOutcome& outcome, const ExportContext& context) {
    RunResults run;
    run.Context = context;
    ExportContext& c = run.Context;
    c.Kind = kind;
    c.Run.Warnings = outcome.Warnings;
    c.Seed = outcome.Seed;
    c.Rounds = outcome.Rounds;
    c.Blocks = static_cast<std::int64_t>(outcome.Blocks);
    c.RankSeconds = outcome.ElapsedSeconds;
    c.RankEnd = RankEndText(outcome.End);
    c.WorkerFaults = outcome.WorkerFaults;
    c.ResolutionPercent = 0;
    return run;
}

// The Rank as the record of its figures, the one its file is written from and read back as:
// the context given with the Rank's own (Kind Rank, seed, rounds, blocks, resolutions, passes,
// how it ended, its warnings and worker faults); per member and workload the median time per
// call over the blocks with its interval, the per-round times and their spread, the net time
// and the standing; the baseline's times alike; the members fastest first by Bench 1.
RunResults RankRecords(const RankResult& rank, const ExportContext& context);

std::string RankJsonText(const RankResult& rank, const ExportContext& context);
// Writes the text in place of the file; the Error names the file.
void WriteRankJson(const std::string& path, const RankResult& rank, const ExportContext& context);
// Writes RankJsonFileName(benchmarkFileName, local time now), or a later second's free name
// (WriteStampedFile), and returns its name.
std::string WriteRankJsonBeside(const std::string& benchmarkFileName, const RankResult& rank,
                                const ExportContext& context);

}  // namespace casewright
