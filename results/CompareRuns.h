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
    // Benchmark files: beyond both err% (known for both), beyond the drift and the process
    // floor, and a U test p below SignificanceLevel. Rank files: an
    // adjusted p below SignificanceLevel and a change beyond the shift larger than either run's
    // resolution. The baseline's entries of Rank files are never significant: they belong to
    // the shift.
    bool Significant = false;
    // The 95 % intervals of both runs' times, where both files hold them (Rank and profile files).
    std::optional<TimeInterval> OldInterval;
    std::optional<TimeInterval> NewInterval;
};

inline constexpr double SignificanceLevel = 0.05;

// Where the shift taken out of a workload's members comes from.
enum class ShiftBasis {
    Unchanged,  // the median change of the members found unchanged (three members or more)
    Baseline,   // the baseline's change: fewer than three members cannot tell the machine apart
    None,       // fewer than three members and no baseline: nothing is taken out
};

// What moved the whole machine between two Rank runs, per workload. The shift taken out is
// found from the members that did not move: starting from each member's own change, the
// members whose change beyond it is not significant (the U test at 0.05 without correction, or
// within the runs' resolution) are gathered, the shift becomes their median change, and that
// is repeated until the set settles; the largest set wins, a tie going to the shift nearest the
// baseline's change (nearest no change without a baseline). So when up to half of the members
// moved, the others set the shift, where the median of all would lie between the two.
struct CommonShift {
    PerWorkload<std::optional<double>> Members;  // the median change of all members, stated
    PerWorkload<int> MemberCount;
    PerWorkload<std::optional<double>> Baseline;  // the baseline's change
    PerWorkload<std::optional<double>> TakenOut;  // the shift taken out; none with ShiftBasis::None
    PerWorkload<ShiftBasis> Basis{{ShiftBasis::None, ShiftBasis::None}};
    PerWorkload<int> UnchangedCount;  // members the shift came from (ShiftBasis::Unchanged)
};

// An entry of one file without a comparable partner: only in one file, or failed in one.
struct UnmatchedEntry {
    std::string Name;
    std::string Why;  // "only in the old file", "failed in the new file: <message>", ...
};

struct RunComparison {
    std::vector<ComparedEntry> Entries;  // ascending by change, the largest speed-up first
    std::vector<UnmatchedEntry> Unmatched;
    // Rank when both files are Rank files, Profile when both are profiles (entries then in the
    // files' order, each member's lengths together); else the files are compared as Benchmark
    // files.
    RunKind Kind = RunKind::Benchmark;
    bool MixedKinds = false;  // one Rank file and one Benchmark file, or one profile and one other
    CommonShift Shift;         // Rank
    double ResolutionFloorPercent = 0;  // Rank: the larger resolution of the two runs
    // Benchmark: the change below which Benchmark files cannot tell a candidate's change from
    // what differs between two processes, in % (CompareOptions::ProcessSpreadPercent).
    double ProcessFloorPercent = 0;
};

// What differs between two processes of Benchmark All for one candidate, in %: the change of
// a candidate's best ns per call from one process to another that 95 % of such pairs stay
// within. Measured on the build machine (AMD EPYC, load about 8, one pinned core; six fast
// candidates, both workloads, sixteen separate processes one after the other, each candidate
// timed through its own timing loop; bench/process-spread.sh): 95 % of the pairs of both
// workloads within 5.6 % and 8.0 % in two runs (Bench 1 3.6 and 6.2 %, Bench 2 7.2 and 11.3 %).
inline constexpr double BenchmarkProcessSpreadPercent = 8.0;

struct CompareOptions {
    double ProcessSpreadPercent = BenchmarkProcessSpreadPercent;
};

// Entries are matched by name; several entries of one name (a Bench Test, a Spread Test)
// count as one: the best of their best times, the err% of that best one, and all their
// repetition times.
// Entries are named "<candidate>/Bench1", "<candidate>/Bench2", "HarnessBaseline/Bench1", ...,
// and the other entries of a file by their own names.
// Benchmark files: a change is significant beyond both err%, beyond the larger drift of the two
// runs and beyond options.ProcessSpreadPercent, with the U test's p below SignificanceLevel.
RunComparison CompareRuns(const RunResults& older, const RunResults& newer, const CompareOptions& options = {});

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
