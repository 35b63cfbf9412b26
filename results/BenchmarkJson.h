// The machine-readable record of a benchmark run, in the JSON schema of Google Benchmark's
// --benchmark_out_format=json, so that its tools (compare.py) read it; and the reader of such
// files for the comparison of two runs and the charts.
#pragma once

#include <ctime>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/RunFigures.h"
#include "platform/RunContext.h"

namespace casewright {

// What the file's context object holds besides the run context.
struct ExportContext {
    std::string Date;  // the run's start, local time, ISO 8601 with the offset: "2026-12-23T15:53:19+01:00"
    std::string HostName;
    std::string Executable;
    int NumCpus = 0;
    double MhzPerCpu = 0;
    std::string LibraryBuildType;  // "release" or "debug"
    std::string CpuDescription;
    RunContext Run;
};

// An entry of a file that is no workload of a candidate or of the baseline (a file of another
// Google Benchmark program). Without figures it failed with ErrorMessage.
struct OtherEntry {
    std::string Name;
    std::optional<WorkloadFigures> Figures;
    std::string ErrorMessage;
};

// The results of one run: the session's records, or a file as read (whose context then holds
// what the file tells of the date, the executable and the warnings).
struct RunResults {
    std::string Source;  // the file read; "" for the session's records
    ExportContext Context;
    BaselineResults Baseline;
    std::vector<CandidateResult> Candidates;  // in the order benchmarked
    std::vector<OtherEntry> Others;
};

// The JSON text: a context object, and a benchmarks list with one entry per workload of the
// baseline and one per candidate and workload (failed ones with error_occurred and
// error_message).
std::string BenchmarkJsonText(const RunResults& run);
// Writes the text in place of the file, as result files are written; the Error names the file.
void WriteBenchmarkJson(const std::string& path, const RunResults& run);

// Writes the file beside the benchmark result file, named for the local time now, and returns
// its name. Errors as WriteBenchmarkJson.
std::string WriteBenchmarkJsonBeside(const std::string& benchmarkFileName, const RunResults& run);

// The JSON files of a benchmark result file "<stem>.txt" are "<stem>_<yyyymmdd-hhmmss>.json"
// beside it.
// The stem: the result file's name without ".txt".
std::string BenchmarkJsonStem(const std::string& benchmarkFileName);
// The file name for a local time.
std::string BenchmarkJsonFileName(const std::string& benchmarkFileName, const std::tm& local);
// Whether `fileName` (a name without directory) is one of those files.
bool IsBenchmarkJsonFileName(const std::string& fileName, const std::string& benchmarkFileName);

// The JSON files of a Rank are "UpperCase_<version>_Rank_<tag>_<yyyymmdd-hhmmss>.json": the
// benchmark result file's stem with "Benchmark" replaced by "Rank" (a stem without it gets
// "_Rank" appended), in the same directory.
std::string RankJsonFileName(const std::string& benchmarkFileName, const std::tm& local);
// Whether `fileName` (a name without directory) is one of those files.
bool IsRankJsonFileName(const std::string& fileName, const std::string& benchmarkFileName);

// The context object of a file as JSON text, for files of other kinds written with the same
// context (the Rank files).
std::string ContextJsonText(const ExportContext& context);

// "2026-12-23T15:53:19+01:00" for a local time and its offset from UTC in seconds.
std::string IsoDateTime(const std::tm& local, long utcOffsetSeconds);

// The context of this process for a run that started at `start`: the start as date, host
// name, the executable path given, processor count and measured clock, build type, with the
// run context. The processor description comes from the run's record when the file is written.
ExportContext CurrentExportContext(const std::string& executablePath, const RunContext& run,
                                   std::time_t start);

// Reads a file of this program or of Google Benchmark; times in nanoseconds whatever the file's
// time unit. Errors name the file and say what is wrong: it cannot be opened, it is no JSON,
// or it holds no benchmark results (an empty benchmarks list included).
RunResults ReadBenchmarkJson(const std::string& path);
// The same from text; `path` only names the file in errors.
RunResults ParseBenchmarkJson(const std::string& text, const std::string& path);

}  // namespace casewright
