// The machine-readable record of a benchmark run, in the JSON schema of Google Benchmark's
// --benchmark_out_format=json, so that its tools (compare.py) read it; and the reader of such
// files for the comparison of two runs.
#pragma once

#include <ctime>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/HarnessBaseline.h"
#include "benchmark/RunFigures.h"
#include "form/ResultWriter.h"
#include "platform/RunContext.h"

namespace casewright {

struct WorkloadResult {
    int Score = 0;
    WorkloadFigures Figures;
};

// One benchmarked candidate. A workload without a result failed with ErrorMessage.
struct CandidateRecord {
    std::string Name;
    std::string Digit;  // the alignment digit, "0" to "F"
    int Row = 0;        // the candidate's row in the table
    std::optional<WorkloadResult> Bench1;
    std::optional<WorkloadResult> Bench2;
    std::string ErrorMessage;
};

// What the file's context object holds besides the run context.
// The record of the benchmark that just ran, from the workloads' kept counts: a workload whose
// score is given and whose counts are kept gets its figures; the others fail with `error`.
CandidateRecord RecordOfLastBenchmark(const std::string& name, const std::string& digit, int row,
                                      std::optional<int> bench1, std::optional<int> bench2,
                                      const std::string& error = {});

struct ExportContext {
    std::string Date;  // local time, ISO 8601 with the offset: "2026-12-23T15:53:19+01:00"
    std::string HostName;
    std::string Executable;
    int NumCpus = 0;
    double MhzPerCpu = 0;
    std::string LibraryBuildType;  // "release" or "debug"
    std::string CpuDescription;
    RunContext Run;
};

struct BenchmarkExport {
    ExportContext Context;
    std::optional<CandidateFigures> Baseline;
    std::vector<CandidateRecord> Candidates;
};

// The JSON text: a context object, and a benchmarks list with one entry per candidate and
// workload (failed ones with error_occurred and error_message) and one per workload of the
// baseline.
std::string BenchmarkJsonText(const BenchmarkExport& run);
// Writes the text in place of the file, as result files are written; the Error names the file.
void WriteBenchmarkJson(const std::string& path, const BenchmarkExport& run);

// Writes the file beside the benchmark result file, named for the local time now, and returns
// its name. Errors as WriteBenchmarkJson.
std::string WriteBenchmarkJsonBeside(const std::string& benchmarkFileName, const BenchmarkExport& run);

// The JSON file as one of the run's outputs: written beside the benchmark result file, named for
// the local time of writing, with the processor and program version of the record's environment,
// the same record the result file's block is written from.
class BenchmarkJsonWriter : public ResultWriter {
public:
    BenchmarkJsonWriter(std::string benchmarkFileName, BenchmarkExport run);
    void Write(const ResultRecord& record) override;
    // The file written last; empty before.
    const std::string& Path() const { return path_; }

private:
    std::string benchmarkFileName_;
    BenchmarkExport run_;
    std::string path_;
};

// "UpperCase_3.6.5_Benchmark_<tag>_<yyyymmdd-hhmmss>.json" beside the benchmark result file
// "UpperCase_3.6.5_Benchmark_<tag>.txt", for the given local time.
std::string BenchmarkJsonFileName(const std::string& benchmarkFileName, const std::tm& local);

// "2026-12-23T15:53:19+01:00" for a local time and its offset from UTC in seconds.
std::string IsoDateTime(const std::tm& local, long utcOffsetSeconds);

// The context of this process now: date, host name, the executable path given, processor
// count and measured clock, build type, with the run context. The processor description comes
// from the run's record when BenchmarkJsonWriter writes the file.
ExportContext CurrentExportContext(const std::string& executablePath, const RunContext& run);

// One entry as read back; times in nanoseconds whatever the file's time unit.
struct JsonEntry {
    std::string Name;  // "UpperCase_VAM_SSE2_7_a/Bench1"
    bool Failed = false;
    std::string ErrorMessage;
    std::int64_t Iterations = 0;
    double BestNs = 0;  // real_time
    std::optional<double> MedianNs;
    std::optional<double> ErrPercent;
    std::optional<double> NetNs;
    std::optional<double> Score;
    std::vector<double> RepetitionNs;
    bool Baseline = false;
};

struct BenchmarkJsonFile {
    std::string Path;
    std::string Date;
    std::string Executable;
    std::vector<std::string> Warnings;
    std::vector<JsonEntry> Entries;
};

// Reads a file of this program or of Google Benchmark. Errors name the file and say what is
// wrong: it cannot be opened, it is no JSON, or it holds no benchmark results.
BenchmarkJsonFile ReadBenchmarkJson(const std::string& path);
// The same from text; `path` only names the file in errors.
BenchmarkJsonFile ParseBenchmarkJson(const std::string& text, const std::string& path);

}  // namespace casewright
