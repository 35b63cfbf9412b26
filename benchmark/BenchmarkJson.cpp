/*
 * Turns the figures of a benchmark run into a JSON document and reads such documents back into
 * entries. On the way out, CurrentExportContext and RecordOfLastBenchmark gather the data,
 * BenchmarkJsonText builds the whole document in memory, and WriteBenchmarkJsonBeside picks a
 * time-stamped name and has the file replaced. On the way in, ReadBenchmarkJson loads the bytes
 * and ParseBenchmarkJson hands the parsed document to EntriesOf, which checks it and brings
 * real_time to nanoseconds. The key names are plain literals in both directions, so a key renamed
 * in one must be renamed in the other.
 */
#include "benchmark/BenchmarkJson.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "form/ReportLog.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

// Keys keep the order they are written in, as Google Benchmark writes them.
using Json = nlohmann::ordered_json;

// Indexed by the workload number 0 or 1, so the order must match the Bench1, Bench2 arrays in
// BenchmarkJsonText.
constexpr const char* WorkloadSuffixes[] = {"/Bench1", "/Bench2"};

// An unknown load becomes an empty list rather than null, so the value is an array in either case.
Json LoadJson(const std::optional<LoadAverage>& load) {
    if (!load) return Json::array();
    return Json::array({load->OneMinute, load->FiveMinutes, load->FifteenMinutes});
}

Json ContextJson(const ExportContext& c) {
    const RunContext& run = c.Run;
    Json caches = Json::array();
    for (const CacheDescription& cache : run.Caches) {
        // Each inner pair starts with a string, which makes the library build an object here and
        // not a nested array.
        caches.push_back({{"type", cache.Type},
                          {"level", cache.Level},
                          {"size", cache.SizeBytes},
                          {"num_sharing", cache.NumSharing}});
    }
    Json context;
    context["date"] = c.Date;
    context["host_name"] = c.HostName;
    context["executable"] = c.Executable;
    context["num_cpus"] = c.NumCpus;
    context["mhz_per_cpu"] = static_cast<std::int64_t>(std::llround(c.MhzPerCpu));
    // The has_value test must come first, since the governor may be unknown; an unknown one counts
    // as no scaling.
    context["cpu_scaling_enabled"] = run.Governor.has_value() && *run.Governor != "performance";
    context["caches"] = std::move(caches);
    context["load_avg"] = LoadJson(run.LoadAtStart);
    context["library_build_type"] = c.LibraryBuildType;
    context["cpu_description"] = c.CpuDescription;
    context["program_version"] = run.ProgramVersion;
    context["logical_cpus"] = run.LogicalCpus;
    context["affinity"] = CpuListText(run.Affinity);
    context["nice"] = run.Nice;
    context["clock_source"] = run.ClockSource;
    context["clock_frequency"] = run.ClockFrequency;
    context["governor_cpu"] = run.Cpu;
    // Json() is null, so the key stays in the file when the value is unknown. Both branches must
    // be Json for the conditional to compile.
    context["scaling_governor"] = run.Governor ? Json(*run.Governor) : Json();
    context["boost"] = run.Boost ? Json(*run.Boost) : Json();
    context["load_avg_start"] = LoadJson(run.LoadAtStart);
    context["load_avg_end"] = LoadJson(run.LoadAtEnd);
    context["priority_raise_refused"] = run.PriorityRaiseRefused;
    context["warnings"] = run.Warnings;
    return context;
}

// The fields every entry starts with, in Google Benchmark's order.
Json EntryHead(const std::string& name, int family, int workload) {
    Json entry;
    entry["name"] = name;
    entry["family_index"] = family;
    entry["per_family_instance_index"] = workload;
    entry["run_name"] = name;
    entry["run_type"] = "iteration";
    entry["repetitions"] = BenchRepeats;
    // One entry sums up all repetitions, so the index stays 0 while "repetitions" holds their
    // number.
    entry["repetition_index"] = 0;
    entry["threads"] = 1;
    return entry;
}

void AddTimes(Json& entry, const WorkloadFigures& figures) {
    entry["iterations"] = figures.CallsPerRepetition;
    // The best time serves as both real and CPU time; the median goes under a key of its own.
    entry["real_time"] = figures.BestNs;
    entry["cpu_time"] = figures.BestNs;
    entry["time_unit"] = "ns";
    entry["median_ns"] = figures.MedianNs;
    entry["err_pct"] = figures.ErrPercent;
}

// Maps "0" to "9" onto 0 to 9 and "A" to "F" onto 10 to 15, so "C" gives 12. An empty, longer or
// lower-case text gives -1.
int DigitValue(const std::string& digit) {
    if (digit.size() != 1) return -1;
    const char c = digit[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Being noreturn, it can end a function that returns a value, as in TimeUnitNs, and callers may
// use what they checked right after it.
[[noreturn]] void NotBenchmarkFile(const std::string& path, const std::string& why) {
    throw Error("File \"" + path + "\" holds no benchmark results: " + why + ".");
}

double TimeUnitNs(const std::string& unit, const std::string& path, std::size_t index) {
    if (unit == "ns") return 1;
    if (unit == "us") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    NotBenchmarkFile(path, "entry " + std::to_string(index) + " has the unknown time unit \"" +
                               unit + "\"");
}

// A missing key, a null or a value of another type counts as absent, so an odd optional field does
// not reject the whole file.
std::optional<double> OptionalNumber(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

}  // namespace

std::string BenchmarkJsonText(const BenchmarkExport& run) {
    Json benchmarks = Json::array();
    if (run.Baseline) {
        const WorkloadFigures* workloads[] = {&run.Baseline->Bench1, &run.Baseline->Bench2};
        for (int w = 0; w < 2; ++w) {
            // Family -1 keeps the baseline apart from the candidates, whose family is their table
            // row.
            Json entry = EntryHead(std::string(BaselineName) + WorkloadSuffixes[w], -1, w);
            AddTimes(entry, *workloads[w]);
            entry["repetition_times_ns"] = workloads[w]->RepetitionNs;
            entry["label"] = "baseline";
            benchmarks.push_back(std::move(entry));
        }
    }
    for (const CandidateRecord& candidate : run.Candidates) {
        // Pointers let one loop serve both workloads without copying their results.
        const std::optional<WorkloadResult>* results[] = {&candidate.Bench1, &candidate.Bench2};
        for (int w = 0; w < 2; ++w) {
            Json entry = EntryHead(candidate.Name + WorkloadSuffixes[w], candidate.Row, w);
            const std::optional<WorkloadResult>& result = *results[w];
            if (!result) {
                // As Google Benchmark writes a failed run: the error, then zero times.
                entry["error_occurred"] = true;
                // The record holds one message, so when both workloads failed, both entries carry
                // the same text.
                entry["error_message"] = candidate.ErrorMessage;
                entry["iterations"] = 0;
                entry["real_time"] = 0.0;
                entry["cpu_time"] = 0.0;
                entry["time_unit"] = "ns";
                entry["alignment_digit"] = DigitValue(candidate.Digit);
                benchmarks.push_back(std::move(entry));
                continue;
            }
            AddTimes(entry, result->Figures);
            entry["score"] = result->Score;
            if (run.Baseline) {
                const WorkloadFigures& base = w == 0 ? run.Baseline->Bench1 : run.Baseline->Bench2;
                // Time left after the baseline's best for the same workload: 120 ns against a
                // baseline of 20 ns gives 100. It is negative when the candidate's best is below
                // the baseline's. Without a baseline the key is left out.
                entry["net_ns"] = result->Figures.BestNs - base.BestNs;
            }
            entry["alignment_digit"] = DigitValue(candidate.Digit);
            entry["repetition_times_ns"] = result->Figures.RepetitionNs;
            benchmarks.push_back(std::move(entry));
        }
    }
    Json document;
    document["context"] = ContextJson(run.Context);
    document["benchmarks"] = std::move(benchmarks);
    return document.dump(2) + "\n";
}

void WriteBenchmarkJson(const std::string& path, const BenchmarkExport& run) {
    // The text is complete before ReplaceFile is called, so an exception while building it leaves
    // an existing file untouched.
    ReplaceFile(path, BenchmarkJsonText(run));
}

std::string WriteBenchmarkJsonBeside(const std::string& benchmarkFileName, const BenchmarkExport& run) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = BenchmarkJsonFileName(benchmarkFileName, local);
    WriteBenchmarkJson(path, run);
    return path;
}

BenchmarkJsonWriter::BenchmarkJsonWriter(std::string benchmarkFileName, BenchmarkExport run)
    : benchmarkFileName_(std::move(benchmarkFileName)), run_(std::move(run)) {}

void BenchmarkJsonWriter::Write(const ResultRecord& record) {
    const ResultEnvironment& environment = record.Environment();
    run_.Context.CpuDescription = environment.CpuDescription;
    run_.Context.Run.ProgramVersion = environment.ProgramVersion;
    // Assigned only once the write has returned, so a failed write leaves the path of the previous
    // one.
    path_ = WriteBenchmarkJsonBeside(benchmarkFileName_, run_);
}

CandidateRecord RecordOfLastBenchmark(const std::string& name, const std::string& digit, int row,
                                      std::optional<int> bench1, std::optional<int> bench2,
                                      const std::string& error) {
    CandidateRecord record;
    record.Name = name;
    record.Digit = digit;
    record.Row = row;
    record.ErrorMessage = error;
    // All three conditions guard FiguresFromCounts, which is thus never given an empty list of
    // counts or a zero frequency. If one fails, Bench1 stays empty and BenchmarkJsonText writes it
    // as a failed entry, even when the error text is empty.
    if (bench1 && !Bench1RunTimes.empty() && CounterFrequency > 0) {
        record.Bench1 = WorkloadResult{
            *bench1, FiguresFromCounts(Bench1RunTimes, CounterFrequency, Bench1CallsPerRepetition)};
    }
    if (bench2 && !Bench2RunTimes.empty() && CounterFrequency > 0) {
        record.Bench2 = WorkloadResult{
            *bench2, FiguresFromCounts(Bench2RunTimes, CounterFrequency, Bench2CallsPerRepetition)};
    }
    return record;
}

// "run.txt" at 15:53:19 on 23 December 2026 gives "run_20261223-155319.json". A name that does not
// end in exactly ".txt" is kept whole and only extended.
std::string BenchmarkJsonFileName(const std::string& benchmarkFileName, const std::tm& local) {
    std::string stem = benchmarkFileName;
    const std::string extension = ".txt";
    // The size test comes first because the subtraction below is unsigned and would wrap for a
    // name shorter than the extension.
    if (stem.size() >= extension.size() &&
        stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0) {
        stem.resize(stem.size() - extension.size());
    }
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stem + "_" + std::string(stamp, length) + ".json";
}

std::string IsoDateTime(const std::tm& local, long utcOffsetSeconds) {
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // The sign is taken before the division, as an offset of less than an hour has zero hours and
    // would lose it: -1800 s gives "-00:30". For -12600 s the offset is 210 minutes, hence
    // "-03:30".
    const char sign = utcOffsetSeconds < 0 ? '-' : '+';
    const long offset = std::labs(utcOffsetSeconds) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 60, offset % 60);
    return std::string(text, length) + zone;
}

ExportContext CurrentExportContext(const std::string& executablePath, const RunContext& run) {
    ExportContext context;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // localtime_r fills tm_gmtoff with the offset in force at that moment, daylight saving
    // included.
    context.Date = IsoDateTime(local, local.tm_gmtoff);
    // The zeroed array and the length one short keep the name terminated even if it is cut off. On
    // failure HostName stays empty.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) context.HostName = host;
    context.Executable = executablePath;
    context.NumCpus = run.LogicalCpus;
    // Hertz to megahertz, still with its fraction; ContextJson rounds it to a whole number.
    context.MhzPerCpu = CpuClockHz() / 1e6;
#ifdef NDEBUG
    // NDEBUG is seen when this source is compiled, so the value describes this program's build.
    context.LibraryBuildType = "release";
#else
    context.LibraryBuildType = "debug";
#endif
    context.Run = run;
    return context;
}

BenchmarkJsonFile ReadBenchmarkJson(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because building the message allocates memory and may change errno.
        const int error = errno;
        throw Error("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply repeated; nothing was taken from the file.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved before close, which may set errno itself.
            const int error = errno;
            ::close(fd);
            throw Error("Cannot read file \"" + path + "\". " + std::strerror(error));
        }
        // Zero bytes mean the end of the file; a short read before that just continues the loop.
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ParseBenchmarkJson(text, path);
}

namespace {

// Declared ahead because ParseBenchmarkJson calls it before its definition; both unnamed
// namespaces are the same one within this source.
BenchmarkJsonFile EntriesOf(const Json& document, const std::string& path);

}  // namespace

BenchmarkJsonFile ParseBenchmarkJson(const std::string& text, const std::string& path) {
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw Error("File \"" + path + "\" is not a JSON file: " + error.what());
    }
    // Valid JSON such as a bare list or number ends here, before any key is looked up.
    if (!document.is_object()) NotBenchmarkFile(path, "its top level is not an object");
    try {
        return EntriesOf(document, path);
    } catch (const Json::exception& error) {
        // A field of another type than the schema's.
        NotBenchmarkFile(path, error.what());
    }
}

namespace {

// Only the "benchmarks" list is required. The context may be missing, and an empty list gives a
// file without entries. The first bad entry rejects the whole file.
BenchmarkJsonFile EntriesOf(const Json& document, const std::string& path) {
    const auto benchmarks = document.find("benchmarks");
    if (benchmarks == document.end() || !benchmarks->is_array()) {
        NotBenchmarkFile(path, "it has no \"benchmarks\" list");
    }
    BenchmarkJsonFile file;
    file.Path = path;
    const auto context = document.find("context");
    if (context != document.end() && context->is_object()) {
        // value() gives the default only for a missing key. A date that is present but no string
        // throws, and ParseBenchmarkJson turns that into an Error naming the file.
        file.Date = context->value("date", "");
        file.Executable = context->value("executable", "");
        const auto warnings = context->find("warnings");
        if (warnings != context->end() && warnings->is_array()) {
            for (const Json& w : *warnings) {
                // Warnings that are not strings are skipped rather than rejected.
                if (w.is_string()) file.Warnings.push_back(w.get<std::string>());
            }
        }
    }
    // Zero-based position in the list, used only in error messages.
    std::size_t index = 0;
    for (const Json& item : *benchmarks) {
        const std::string where = "entry " + std::to_string(index);
        if (!item.is_object()) NotBenchmarkFile(path, where + " is not an object");
        const auto name = item.find("name");
        if (name == item.end() || !name->is_string()) NotBenchmarkFile(path, where + " has no name");
        JsonEntry entry;
        entry.Name = name->get<std::string>();
        entry.Failed = item.value("error_occurred", false);
        entry.ErrorMessage = item.value("error_message", "");
        const auto realTime = item.find("real_time");
        // A failed entry may lack its time, and BestNs then stays 0, so Failed must be checked
        // before BestNs is used.
        if (!entry.Failed && (realTime == item.end() || !realTime->is_number())) {
            NotBenchmarkFile(path, where + " (\"" + entry.Name + "\") has no real_time");
        }
        // Evaluated for failed entries too, so an unknown unit rejects the file even there. A
        // missing unit means nanoseconds.
        const double unit = TimeUnitNs(item.value("time_unit", "ns"), path, index);
        if (realTime != item.end() && realTime->is_number()) {
            // For example, 1.5 with the unit "us" becomes 1500.
            entry.BestNs = realTime->get<double>() * unit;
        }
        if (const auto iterations = item.find("iterations");
            iterations != item.end() && iterations->is_number_integer()) {
            // A count written as a floating-point number is not taken, and Iterations stays 0.
            entry.Iterations = iterations->get<std::int64_t>();
        }
        // The unit is not applied to these or to the repetition times: they are a percentage, a
        // score, or nanoseconds by their key.
        entry.MedianNs = OptionalNumber(item, "median_ns");
        entry.ErrPercent = OptionalNumber(item, "err_pct");
        entry.NetNs = OptionalNumber(item, "net_ns");
        entry.Score = OptionalNumber(item, "score");
        if (const auto times = item.find("repetition_times_ns");
            times != item.end() && times->is_array()) {
            for (const Json& t : *times) {
                // Unlike the optional numbers, a bad element here is an error, since dropping it
                // would shift the repetitions after it.
                if (!t.is_number()) {
                    NotBenchmarkFile(path, where + " has a repetition time that is no number");
                }
                entry.RepetitionNs.push_back(t.get<double>());
            }
        }
        // The label written by BenchmarkJsonText marks the baseline; its name is not looked at.
        entry.Baseline = item.value("label", "") == "baseline";
        file.Entries.push_back(std::move(entry));
        ++index;
    }
    return file;
}

}  // namespace

}  // namespace casewright
