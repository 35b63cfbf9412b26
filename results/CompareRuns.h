// The comparison of two benchmark JSON files: per candidate and workload the time per call of
// both runs, the relative change, sorted by change, and whether it is significant by the rules of
// the files' kind. Benchmark files (repetitions back to back): beyond both runs' err% and beyond
// the larger drift of the two runs, with a Mann-Whitney U test over the repetitions beside it.
// Rank files (interleaved rounds): the common shift of the machine is taken out first, and each
// member's change beyond it is tested over the rounds.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"

namespace casewright {

struct ComparedEntry {
    std::string Name;
    double OldBestNs = 0;
    double NewBestNs = 0;
    double Change = 0;  // (new - old) / old; negative is faster
    std::optional<double> OldErrPercent;
    std::optional<double> NewErrPercent;
    bool BeyondErr = false;  // |change| above both err% (known for both)
    std::optional<double> PValue;  // when both entries carry their repetition times
    // Benchmark files: the larger of the two runs' drift for the entry's workload, in %.
    std::optional<double> DriftPercent;
    // Rank files: the change relative to the common shift of its workload, and the p value of
    // its test after Holm's correction over the members (PValue holds the uncorrected one).
    std::optional<double> ChangeBeyondShift;
    std::optional<double> AdjustedPValue;
    // Benchmark files: beyond both err% (known for both) and beyond the drift. Rank files: an
    // adjusted p below SignificanceLevel and a change beyond the shift larger than either run's
    // resolution. The baseline's entries of Rank files are never significant: they belong to
    // the shift.
    bool Significant = false;
};

inline constexpr double SignificanceLevel = 0.05;

// What moved the whole machine between two Rank runs, per workload: the median over the
// members of their change (new / old - 1 of their per-round medians), and the baseline's.
struct CommonShift {
    PerWorkload<std::optional<double>> Members;
    PerWorkload<int> MemberCount;
    PerWorkload<std::optional<double>> Baseline;
};

// An entry of one file without a comparable partner: only in one file, or failed in one.
struct UnmatchedEntry {
    std::string Name;
    std::string Why;  // "only in the old file", "failed in the new file: <message>", ...
};

struct RunComparison {
    std::vector<ComparedEntry> Entries;  // ascending by change, the largest speed-up first
    std::vector<UnmatchedEntry> Unmatched;
    // Rank when both files are Rank files; else the files are compared as Benchmark files.
    RunKind Kind = RunKind::Benchmark;
    bool MixedKinds = false;  // one Rank file and one Benchmark file
    CommonShift Shift;         // Rank
    double ResolutionFloorPercent = 0;  // Rank: the larger resolution of the two runs
};

// Entries are matched by name; several entries of one name (a Bench Test, a Spread Test)
// count as one: the best of their best times, the err% of that best one, and all their
// repetition times.
// Entries are named "<candidate>/Bench1", "<candidate>/Bench2", "HarnessBaseline/Bench1", ...,
// and the other entries of a file by their own names.
RunComparison CompareRuns(const RunResults& older, const RunResults& newer);

// Two-sided p value of the Mann-Whitney U test of the two samples: exact (the distribution of
// the rank sum over all splits of the pooled values, ties given their mean rank) up to 60
// values in all, else the normal approximation with tie and continuity correction. 1 when
// either sample is empty.
double MannWhitneyPValue(std::span<const double> a, std::span<const double> b);


// casewright --compare OLD NEW: the table on `out`, exit code 0; a file that cannot be read or
// holds no benchmark results (an empty benchmarks list included): its message on `err`, exit
// code 2.
int RunCompare(const std::string& oldPath, const std::string& newPath, std::ostream& out,
               std::ostream& err);

}  // namespace casewright
