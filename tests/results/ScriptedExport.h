// A benchmark run made of scripted figures, for the tests of the JSON file and the comparison.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"
#include "results/RunWarnings.h"

namespace casewright::testing {

// Eight repetitions around `ns` per call (spread by `spread` of it), `calls` calls each.
inline WorkloadFigures ScriptedFigures(double ns, double spread, std::int64_t calls) {
    std::vector<std::int64_t> counts;
    // Sorted, these give 1, 1, 1+s/2, 1+s, 1+s, 1+2s, 1+3s, 1+4s for a spread s. The best is
    // therefore `ns` itself, the median `ns * (1+s)`, and the median deviation s, so err% is about
    // 100 * s: a spread of 0.002 gives roughly 0.2 %.
    const double factors[] = {1.0, 1.0 + spread, 1.0 + 2 * spread, 1.0 + spread / 2,
                              1.0 + 3 * spread, 1.0, 1.0 + spread, 1.0 + 4 * spread};
    for (double f : factors) {
        // Counts are whole ticks, so the total is rounded and not the time per call: 12.5 ns over
        // 13500075 calls is 168750937.5, stored as 168750938.
        counts.push_back(std::llround(ns * f * static_cast<double>(calls)));
    }
    // At 1 GHz a tick is one nanosecond, so dividing by `calls` gives `ns` back. `calls` must not
    // be 0, or FiguresFromCounts throws.
    return FiguresFromCounts(counts, 1'000'000'000, calls);
}

inline WorkloadResult ScriptedResult(int score, double ns, double spread, std::int64_t calls) {
    return {score, ScriptedFigures(ns, spread, calls)};
}

// A candidate record with both workloads, or with both failed when `error` is given.
inline CandidateResult ScriptedCandidate(const std::string& name, int row, const std::string& digit,
                                         double ns1, double ns2, double spread,
                                         const std::string& error = {}) {
    CandidateResult record;
    record.Name = name;
    record.Row = row;
    record.Digit = digit;
    // An empty `error` means success, so a failure can only be scripted with a message. With a
    // message the times and the spread are ignored, and both workloads stay without a result.
    if (error.empty()) {
        // The cast cuts the score down to a whole number: 14.1 ns gives 21.15, so 21.
        record.Workloads[Workload::Bench1] =
            ScriptedResult(static_cast<int>(ns1 * 1.5), ns1, spread, Bench1CallsPerRepetition);
        record.Workloads[Workload::Bench2] =
            ScriptedResult(static_cast<int>(ns2 * 1.4), ns2, spread, Bench2CallsPerRepetition);
    } else {
        record.Failed[Workload::Bench1] = true;
        record.Failed[Workload::Bench2] = true;
        record.ErrorMessage = error;
    }
    return record;
}

// A run of the reference, two fast candidates and a failed one, plus the baseline;
// `factor` scales the fast candidates' times.
inline RunResults ScriptedExport(double factor) {
    RunResults run;
    // `c`, and `r` further down, are references into `run`, so what is set through them is in the
    // returned record.
    ExportContext& c = run.Context;
    c.Date = "2026-12-23T15:53:19+01:00";
    c.HostName = "testhost";
    c.Executable = "/opt/casewright/casewright";
    c.NumCpus = 8;
    c.MhzPerCpu = 2400.4;
    c.LibraryBuildType = "release";
    c.CpuDescription = "GenuineIntel Test CPU 2400 MHz";
    RunContext& r = c.Run;
    r.LogicalCpus = 8;
    r.Affinity = {2, 3};
    r.Nice = -5;
    r.ClockSource = "CLOCK_MONOTONIC (tsc)";
    r.ClockFrequency = 1'000'000'000;
    r.Cpu = 2;
    r.Governor = "powersave";
    r.Boost = true;
    r.LoadAtStart = LoadAverage{1.5, 0.75, 0.25};
    r.LoadAtEnd = LoadAverage{0.5, 0.5, 0.5};
    r.Caches = {{"Data", 1, 32768, 2}, {"Unified", 3, 8388608, 8}};
    r.ProgramVersion = "3.6.5.129";
    // Computed from the context, so it has to come after the fields above; a value changed later
    // would not be reflected in the warnings.
    r.Warnings = RunContextWarnings(r);
    run.Baseline[Workload::Bench1] = ScriptedFigures(12.5, 0.001, Bench1CallsPerRepetition);
    run.Baseline[Workload::Bench2] = ScriptedFigures(12.5, 0.001, Bench2CallsPerRepetition);
    // The reference ignores `factor`, so it stays equal between two exports made with different
    // factors.
    run.Candidates.push_back(ScriptedCandidate("UpperCase", 0, "0", 40.0, 60.0, 0.002));
    run.Candidates.push_back(
        ScriptedCandidate("UpperCase_VAM_SSE2_7_a", 70, "0", 14.1 * factor, 16.1 * factor, 0.002));
    // Only the Bench2 time follows `factor` here. With 1.1 it goes from 16.4 to 18.04 while Bench1
    // stays at 14.3, so one record holds both a changed and an unchanged workload.
    run.Candidates.push_back(
        ScriptedCandidate("UpperCase_VAM_SSE2_7_c", 72, "8", 14.3, 16.4 * factor, 0.002));
    run.Candidates.push_back(ScriptedCandidate("UpperCase_RUK_SSE3_1_a", 110, "0", 0, 0, 0,
                                               "Illegal instruction at address 00007F0000001234"));
    return run;
}

// Figures of five rounds around `ns`, as a profile states them: the median over blocks with
// its interval.
inline WorkloadFigures ScriptedRoundFigures(double ns, std::int64_t calls) {
    WorkloadFigures figures;
    figures.CallsPerRepetition = calls;
    figures.RepetitionNs = {ns, ns * 1.01, ns * 0.995, ns * 1.3, ns * 1.002};
    // The rounds sorted are 0.995, 1, 1.002, 1.01 and 1.3 times `ns`, so 1.002 is their median.
    // Best repeats it instead of taking the lowest round, and the outlier of 1.3 moves neither.
    figures.BestNs = ns * 1.002;
    figures.MedianNs = ns * 1.002;
    figures.ErrPercent = 0.7071;
    figures.Interval = TimeInterval{ns * 0.99, ns * 1.0125};
    return figures;
}

inline WorkloadResult ScriptedLengthResult(double ns, std::int64_t calls, std::size_t place, std::size_t group, double slower) {
    WorkloadResult result;
    result.Figures = ScriptedRoundFigures(ns, calls);
    // The net time takes off a fixed 1.25 ns: 2.5 gives 1.25.
    result.NetNs = ns - 1.25;
    result.Standing = RankStanding{place, group, slower};
    return result;
}

// Two members at the lengths 0, 16 and 4096, the second failed at 4096, and the baseline.
inline RunResults ScriptedProfile(double factor) {
    // Taken over for its context only; baseline and candidates are emptied because a profile keeps
    // its figures by length in `run.Profile`.
    RunResults run = ScriptedExport(1.0);
    run.Baseline = {};
    run.Candidates.clear();
    ExportContext& c = run.Context;
    c.Kind = RunKind::Profile;
    c.MemoryManager = "mimalloc";
    c.Seed = 77;
    c.Rounds = 5;
    c.Blocks = 5;
    c.RankSeconds = 2.25;
    c.RankEnd = "stopped";
    c.WorkerFaults = {"worker 2 killed by signal 9 (Killed) after round 3"};
    c.ResolutionPercent = 1.5;
    LengthProfile& p = run.Profile;
    const int lengths[] = {0, 16, 4096};
    // The index drives the figures: baselines around 1.25, 1.75 and 2.25 ns, resolutions of 0.5, 1
    // and 1.5 %, and 1000, 700 and 400 passes, the same numbers the members below use as calls.
    for (std::size_t i = 0; i < 3; ++i) {
        ProfileLength& length = p.Lengths.emplace_back();
        length.Length = lengths[i];
        length.Baseline = ScriptedRoundFigures(1.25 + 0.5 * static_cast<double>(i), 1000);
        length.ResolutionPercent = 0.5 * static_cast<double>(i + 1);
        length.Passes = 1000 - 300 * static_cast<std::int64_t>(i);
    }
    ProfileMember fast{"UpperCase_CW_AVX2_1_a", "0", 121 + 0, {}, {}};
    // Entries follow the order of `p.Lengths`. The standings are written out for a factor of 1 and
    // are not worked out again for another: at length 16 the other member's 6.75 ns against 3.125
    // ns is the 116 % slower given there.
    fast.ByLength = {ScriptedLengthResult(2.5 * factor, 1000, 2, 1, 4.0), ScriptedLengthResult(3.125 * factor, 700, 1, 1, 0),
                     ScriptedLengthResult(96.5 * factor, 400, 1, 1, 0)};
    ProfileMember slow{"UpperCase_RUK_SSE2_2_c", "8", 95, {}, "Access violation at address 0000000000001000"};
    // The empty last entry stands for the failed length; it keeps the list as long as `p.Lengths`.
    slow.ByLength = {ScriptedLengthResult(2.4, 1000, 1, 1, 0), ScriptedLengthResult(6.75, 700, 2, 2, 116.0), std::nullopt};
    p.Members = {fast, slow};
    return run;
}

}  // namespace casewright::testing
