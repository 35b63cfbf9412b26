// The machine-readable record of a benchmark run or a Rank, in the JSON schema of Google
// Benchmark's --benchmark_out_format=json, so that its tools (compare.py) read it; and the reader
// of such files, which gives back the records a file was written from, for the comparison of two
// runs and the charts.
#pragma once

#include <ctime>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/RunContext.h"
#include "results/LengthProfile.h"
#include "results/RunFigures.h"

namespace casewright {

// What kind of command wrote a file: a Benchmark command, whose repetitions of a candidate run
// back to back, a Rank, whose rounds sample every member in the same moments, or a length
// profile, the Rank's rounds over strings of one length at a time. A file that does not say is
// a Benchmark file.
enum class RunKind { Benchmark, Rank, Profile };

// What the file's context object holds besides the run context.
struct ExportContext {
    std::string Date;  // the run's start, local time, ISO 8601 with the offset: "2026-12-23T15:53:19+01:00"
    std::string HostName;
    std::string Executable;
    int NumCpus = 0;
    double MhzPerCpu = 0;
    std::string LibraryBuildType;  // "release" or "debug"
    std::string CpuDescription;
    // The string memory manager the run allocated with: "default", "glibc" or "mimalloc".
    std::string MemoryManager = "default";
    RunContext Run;
    RunKind Kind = RunKind::Benchmark;
    // A Benchmark run's baseline best ns per call of each measurement, in run order; the file
    // gives the drift computed from them (results/RunDrift.h).
    PerWorkload<std::vector<double>> DriftBaselineNs;
    PerWorkload<std::optional<double>> DriftPercent;  // as read from a file
    // A Rank's (or a profile's) rounds and the smallest relative difference it resolved, when a
    // file tells.
    std::optional<std::int64_t> Rounds;
    std::optional<std::int64_t> Blocks;  // of a Rank: the blocks of rounds its pairs were compared over
    std::optional<double> ResolutionPercent;  // the larger of the two workloads'
    // The rest of a Rank's record: each workload's resolution and passes of one sample, the
    // seed, its length in seconds, how it ended ("resolved", "budget", "stopped",
    // "worker_failed"; "" when a file does not tell) and what went wrong with its workers.
    PerWorkload<std::optional<double>> WorkloadResolutionPercent;
    PerWorkload<std::optional<std::int64_t>> Passes;
    std::optional<std::uint64_t> Seed;
    std::optional<double> RankSeconds;
    std::string RankEnd;
    std::vector<std::string> WorkerFaults;
};

// An entry of a file that is no workload of a candidate or of the baseline (a file of another
// Google Benchmark program). Without figures it failed with ErrorMessage.
struct OtherEntry {
    std::string Name;
    std::optional<WorkloadFigures> Figures;
    std::string ErrorMessage;
};

// What the reader found of a file as it stands, for those that keep it so (the results store):
// the context object without its warnings as JSON text (keys in sorted order; none when the file
// has no context object), whether that context has a "warnings" key, and the entries counted.
struct FileOutline {
    std::optional<std::string> ContextJson;
    bool ListsWarnings = false;
    std::size_t Entries = 0;
};

// The results of one run: the session's records, or a file as read (whose context then holds
// what the file tells of the date, the executable and the warnings).
struct RunResults {
    std::string Source;  // the file read; "" for the session's records
    FileOutline Outline;  // of a file read
    ExportContext Context;
    BaselineResults Baseline;
    std::vector<CandidateResult> Candidates;  // in the order benchmarked
    std::vector<OtherEntry> Others;
    LengthProfile Profile;  // a profile's (Context.Kind Profile): its entries "NAME/len:N"
};

// An entry's name: the candidate's or the baseline's and the workload, "UpperCase_VAM_SSE2_7_a/Bench1".
std::string WorkloadEntryName(const std::string& name, Workload workload);

// The value of an alignment digit "0" to "F" as the files' alignment_digit counter; -1 for none.
int AlignmentDigitValue(const std::string& digit);

// The JSON text: a context object, and a benchmarks list with one entry per workload of the
// baseline and one per candidate and workload (failed ones with error_occurred and
// error_message). A Rank's run (Context.Kind) writes its entries with the interval, the net
// time and the standing, and its context with what RankJson.h lists. A profile writes, instead
// of workloads, the baseline's entry and each member's per length ("UpperCase_X/len:16"; its
// per_family_instance_index the length's place in the list) with the Rank's figures, and its
// context as a Rank's with "lengths", "resolution_pct_by_length" and "profile_passes" (one
// value per length, in the order of "lengths").
std::string BenchmarkJsonText(const RunResults& run);
// Writes the text in place of the file, as result files are written; the Error names the file.
void WriteBenchmarkJson(const std::string& path, const RunResults& run);

// Writes the text to a new file named for the local time `now` by `nameAt`, or for the first
// later second whose name no file has yet; returns the name. Errors name the file.
std::string WriteStampedFile(const std::function<std::string(const std::tm&)>& nameAt, std::time_t now,
                             const std::string& text);

// Writes the file beside the benchmark result file, named for the local time now (or a later
// second whose name is free; see WriteStampedFile), and returns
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
// The JSON files of a length profile: as a Rank's, with "Profile" in place of "Rank".
std::string ProfileJsonFileName(const std::string& benchmarkFileName, const std::tm& local);
bool IsProfileJsonFileName(const std::string& fileName, const std::string& benchmarkFileName);

// "2026-12-23T15:53:19+01:00" for a local time and its offset from UTC in seconds.
std::string IsoDateTime(const std::tm& local, long utcOffsetSeconds);

// The context of this process for a run that started at `start`: the start as date, host
// name, the executable path given, processor count and measured clock, build type, with the
// run context. The processor description comes from the run's record when the file is written.
ExportContext CurrentExportContext(const std::string& executablePath, const RunContext& run,
                                   std::time_t start);

// Why the reader refused a file: what() names the file, Reason() says what is wrong without it.
// NoJson: the text is no JSON; NoResults: no object with a "benchmarks" list; Damaged: a part is
// not as a result file has it; Refused: a text holds a NUL character, or a figure is out of its
// range or sign (a score beyond an int, a negative time), the entry or the context named.
class BenchmarkJsonError : public Error {
public:
    enum class Fault { NoJson, NoResults, Damaged, Refused };
    BenchmarkJsonError(Fault fault, const std::string& message, std::string reason)
        : Error(message), fault_(fault), reason_(std::move(reason)) {}
    Fault Kind() const { return fault_; }
    const std::string& Reason() const { return reason_; }

private:
    Fault fault_;
    std::string reason_;
};

// Reads a file of this program or of Google Benchmark; times in nanoseconds whatever the file's
// time unit. Every figure the program writes is read back: a file of the program gives the
// records it was written from (a profile's entries "NAME/len:N" into Profile; in a file of
// another kind they are other entries). Errors name the file and say what is wrong: it cannot be opened, it is no JSON,
// or it holds no benchmark results (an empty benchmarks list included), or it holds a figure out
// of range or a text with a NUL character (BenchmarkJsonError).
RunResults ReadBenchmarkJson(const std::string& path);
// The same from text; `path` only names the file in errors.
RunResults ParseBenchmarkJson(const std::string& text, const std::string& path);

}  // namespace casewright
