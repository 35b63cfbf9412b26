// What the chart window draws, without a toolkit: the figures of one run (from the session's
// records or from a benchmark JSON file) arranged as the Candidates view (net time per call,
// fastest first), the Alignment view (each algorithm's four copies against its best copy) and
// the Compare view (relative change between two files), each also as tab-separated text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"
#include "results/CompareRuns.h"

namespace casewright {

enum class CandidateFamily { RtlTep, Vam, Ruk, Reference, Other };

// "RTL/TEP", "VAM", "RUK", "Reference", "Other".
const char* FamilyName(CandidateFamily family);
// From the name: the reference's table name (or plain "UpperCase") is the reference, else the
// family tag after "UpperCase_".
CandidateFamily FamilyOfName(const std::string& name);

enum class ChartWorkload { Both, Bench1, Bench2 };

// The figures of one run as the charts draw them: one candidate per name in the order first
// seen, each workload with the best of its repetition sets (a Bench Test, a Spread Test
// records a candidate several times), and the baseline's figures when the run measured them.
// A candidate without figures of both workloads keeps why in its ErrorMessage.
using ChartRun = RunResults;

// The run of the charts from the results of a run (the session's records or a file as read).
ChartRun ChartRunOf(const RunResults& run);
// Reads the file and builds the run; errors as ReadBenchmarkJson, and an Error naming the file
// when it holds no entry named "<candidate>/Bench1" or "/Bench2".
ChartRun ReadChartRun(const std::string& path);

// ---- Candidates view ----

// A row of the view: the candidate, its record's figures of each workload and the view's net
// time of each.
struct CandidateBar {
    std::string Name;
    CandidateFamily Family = CandidateFamily::Other;
    std::string Digit;
    WorkloadFigures Bench1;
    WorkloadFigures Bench2;
    double NetBench1Ns = 0;  // best less the baseline (the best itself without a baseline)
    double NetBench2Ns = 0;
};

struct FailedCandidate {
    std::string Name;
    std::string Message;
};

struct CandidatesView {
    ChartWorkload Workload = ChartWorkload::Both;
    // Fastest first by the net time of the chosen workload; with both, by the sum of the two
    // (the rank of the tab-separated text; each workload's chart has its own order).
    std::vector<CandidateBar> Rows;
    std::vector<FailedCandidate> Failed;
    std::optional<double> BaselineBench1Ns;
    std::optional<double> BaselineBench2Ns;
};

CandidatesView BuildCandidatesView(const ChartRun& run, ChartWorkload workload);

// The rows of one workload's chart, fastest first by that workload's net time (ties in the
// view's order). `workload` is Bench1 or Bench2; Both raises Error.
std::vector<CandidateBar> RowsFastestFirst(const CandidatesView& view, ChartWorkload workload);
// A bar's figures and net time of one workload (Bench1 or Bench2).
const WorkloadFigures& BarFigures(const CandidateBar& bar, ChartWorkload workload);
double BarNetNs(const CandidateBar& bar, ChartWorkload workload);

// ---- Alignment view ----

struct CopyFigures {
    std::string Copy;  // "a" .. "d"
    std::string Digit;
    std::optional<WorkloadFigures> Figures;  // the record's; none when the copy failed or is missing
    double DifferencePercent = 0;  // from the algorithm's best copy, in % of that copy's time
    bool BeyondErr = false;        // the difference exceeds this copy's and the best copy's err%
};

struct AlgorithmRow {
    std::string Algorithm;  // the name without its copy suffix: "UpperCase_VAM_SSE2_7"
    CopyFigures Copies[4];
    std::string BestCopy;       // "a" .. "d", "" when no copy has figures
    double LargestErrPercent = 0;  // the largest err% of its copies: the noise to beat
};

struct AlignmentView {
    ChartWorkload Workload = ChartWorkload::Bench1;  // Bench1 or Bench2
    std::vector<AlgorithmRow> Rows;  // in table order
};

// Candidates without a copy suffix (the reference) are left out. `workload` is Bench1 or
// Bench2; Both raises Error.
AlignmentView BuildAlignmentView(const ChartRun& run, ChartWorkload workload);

// ---- Compare view ----

struct CompareView {
    std::string OldSource;
    std::string NewSource;
    ChartWorkload Workload = ChartWorkload::Both;
    std::vector<ComparedEntry> Rows;  // ascending by change: the largest speed-up first
    std::vector<UnmatchedEntry> Unmatched;
};

// Entries of the chosen workload(s) from the comparison of the two files, the baseline left
// out. Raises Error naming both files when they have no candidate's entry in common.
CompareView BuildCompareView(const RunResults& older, const RunResults& newer,
                             ChartWorkload workload);
// The entries a picture of the comparison shows, so that it stays a height that reads: every
// entry changed beyond both runs' err% (up to PictureChangedRows), then the largest of the
// others, PictureCompareRows in all at least; each part largest change first.
inline constexpr std::size_t PictureCompareRows = 40;
inline constexpr std::size_t PictureChangedRows = 100;
struct PictureComparison {
    CompareView Shown;           // the view with those rows, largest change first
    std::size_t LeftOut = 0;     // entries not shown
    std::size_t LeftOutChanged = 0;  // of them changed beyond the err%
};
PictureComparison PictureCompareRowsOf(const CompareView& view);

// Reads both files and compares them; errors as ReadBenchmarkJson and BuildCompareView.
CompareView ReadCompareView(const std::string& oldPath, const std::string& newPath,
                            ChartWorkload workload);

// The two newest files "<stem>_<yyyymmdd-hhmmss>.json" in `directory` for the benchmark
// result file name "<stem>.txt", older first; fewer when there are fewer.
std::vector<std::string> LatestJsonFiles(const std::string& directory,
                                         const std::string& benchmarkFileName);

// The JSON files in `directory` a run can be opened from, newest first: the whole name, the
// kind ("Rank" for a Rank's file, "Benchmark" for a benchmark's, "JSON" for another) by the name
// the program gives them or else by the file's first bytes, and the date "yyyy-mm-dd hh:mm:ss"
// of the stamp in the name, else of the file's last change.
struct RunFileEntry {
    std::string Name;
    std::string Kind;
    std::string Date;
};
std::vector<RunFileEntry> RunFilesIn(const std::string& directory);

// ---- Tab-separated text: a header line, then one line per row, numbers with the separator ----
// The header names the order of the rows where it is not the table's: the Candidates view's
// first column "Rank by Bench 1 + Bench 2 net ns" (or one workload's), the Compare view's
// "Benchmark (by change %, the largest speed-up first)".

std::string CandidatesViewText(const CandidatesView& view, char decimalSeparator);
std::string AlignmentViewText(const AlignmentView& view, char decimalSeparator);
std::string CompareViewText(const CompareView& view, char decimalSeparator);

// A number in fixed notation with `decimals` places and the given separator.
std::string ChartNumber(double value, int decimals, char decimalSeparator);

}  // namespace casewright
