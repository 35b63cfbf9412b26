/*
 * Turns the results of a run into a JSON document in Google Benchmark's layout, and reads such a
 * document back. Writing builds a context object and a list of entries, dumps them as one text and
 * hands that to a file, either replaced or newly created under a time-stamped name. Reading parses
 * the text, looks for NUL characters and then goes through the context before the entries, because
 * the kind of run found there decides how entry names are taken apart. Entries end up as
 * baselines, candidates, profile members or others. A text that does not fit is reported as a
 * BenchmarkJsonError with the kind of its fault.
 */
#include "results/BenchmarkJson.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "results/JsonEntryHead.h"
#include "results/RunDrift.h"
#include "strings/MemoryManager.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

// Keys keep the order they are written in, as Google Benchmark writes them.
using Json = nlohmann::ordered_json;

// "bench1", "bench2": a workload in the names of a Rank's context fields.
const char* WorkloadKey(Workload workload) { return workload == Workload::Bench1 ? "bench1" : "bench2"; }

// An unknown load becomes an empty list rather than null, so the load keys hold a list in either
// case.
Json LoadJson(const std::optional<LoadAverage>& load) {
    if (!load) return Json::array();
    return Json::array({load->OneMinute, load->FiveMinutes, load->FifteenMinutes});
}

// ReadRunKind compares with these same texts and refuses a context that names another one, so a
// new kind needs its text in both places.
const char* RunKindText(RunKind kind) {
    switch (kind) {
        case RunKind::Benchmark: return "benchmark";
        case RunKind::Rank: return "rank";
        case RunKind::Profile: return "profile";
    }
    // Reached only by a value outside the cases above. With no default case, a compiler can still
    // warn when a new kind is added but not handled.
    return "benchmark";
}

// The context is built in the order the keys are to appear. The profile is used for a Profile run
// only; the other kinds pass theirs along unread.
Json ContextJson(const ExportContext& c, const LengthProfile& profile) {
    const RunContext& run = c.Run;
    Json caches = Json::array();
    for (const CacheDescription& cache : run.Caches) {
        caches.push_back({{"type", cache.Type},
                          {"level", cache.Level},
                          {"size", cache.SizeBytes},
                          {"num_sharing", cache.NumSharing}});
    }
    // Starts as null and becomes an object with the first key assigned.
    Json context;
    context["date"] = c.Date;
    context["host_name"] = c.HostName;
    context["executable"] = c.Executable;
    context["num_cpus"] = c.NumCpus;
    // Rounded to whole megahertz: 2999.6 is written as 3000, and reading the file gives 3000 back.
    context["mhz_per_cpu"] = static_cast<std::int64_t>(std::llround(c.MhzPerCpu));
    // False both for the "performance" governor and for an unknown one; "scaling_governor" below
    // tells the two apart, being null when unknown.
    context["cpu_scaling_enabled"] = run.Governor.has_value() && *run.Governor != "performance";
    context["caches"] = std::move(caches);
    // The same figures as "load_avg_start" below; "load_avg" is the key that Google Benchmark
    // itself uses.
    context["load_avg"] = LoadJson(run.LoadAtStart);
    context["library_build_type"] = c.LibraryBuildType;
    context["cpu_description"] = c.CpuDescription;
    context["memory_manager"] = c.MemoryManager;
    context["program_version"] = run.ProgramVersion;
    context["logical_cpus"] = run.LogicalCpus;
    context["affinity"] = CpuListText(run.Affinity);
    context["nice"] = run.Nice;
    context["clock_source"] = run.ClockSource;
    context["clock_frequency"] = run.ClockFrequency;
    context["governor_cpu"] = run.Cpu;
    // The key is written even when the value is unknown, then as null. The same holds for "boost".
    context["scaling_governor"] = run.Governor ? Json(*run.Governor) : Json();
    context["boost"] = run.Boost ? Json(*run.Boost) : Json();
    context["load_avg_start"] = LoadJson(run.LoadAtStart);
    context["load_avg_end"] = LoadJson(run.LoadAtEnd);
    context["priority_raise_refused"] = run.PriorityRaiseRefused;
    context["warnings"] = run.Warnings;
    context["run_kind"] = RunKindText(c.Kind);
    // The percentages are worked out here from the baseline times; c.DriftPercent, which reading
    // fills, is not used for writing.
    const PerWorkload<std::optional<double>> drift = DriftPercents(c.DriftBaselineNs);
    Json driftPercent = Json::object();
    Json driftBaseline = Json::object();
    for (Workload w : AllWorkloads) {
        // Both objects get the workload or neither does, so a percentage always has the times it
        // came from beside it. With no drift at all, the two keys are left out.
        if (!drift[w]) continue;
        driftPercent[ShapeOf(w).Name] = *drift[w];
        driftBaseline[ShapeOf(w).Name] = c.DriftBaselineNs[w];
    }
    if (!driftPercent.empty()) {
        context["drift_pct"] = std::move(driftPercent);
        context["drift_baseline_ns"] = std::move(driftBaseline);
    }
    // Unknown values are written as 0. ReadRunKind takes a "blocks" of 0 as unknown again, but a 0
    // in the other numbers comes back as a 0.
    if (c.Kind == RunKind::Rank || c.Kind == RunKind::Profile) {
        context["seed"] = c.Seed.value_or(0);
        context["rounds"] = c.Rounds.value_or(0);
        context["blocks"] = c.Blocks.value_or(0);
        context["rank_seconds"] = c.RankSeconds.value_or(0);
        context["rank_end"] = c.RankEnd;
        context["worker_faults"] = c.WorkerFaults;
        context["resolution_pct"] = c.ResolutionPercent.value_or(0);
    }
    if (c.Kind == RunKind::Profile) {
        // Three lists in step: item i of each one belongs to the same length, and
        // ReadProfileLengths joins them again by that position. An item left out of one list would
        // shift the rest to the wrong lengths.
        Json lengths = Json::array(), resolutions = Json::array(), passes = Json::array();
        for (const ProfileLength& length : profile.Lengths) {
            lengths.push_back(length.Length);
            resolutions.push_back(length.ResolutionPercent);
            passes.push_back(length.Passes);
        }
        context["lengths"] = std::move(lengths);
        context["resolution_pct_by_length"] = std::move(resolutions);
        context["profile_passes"] = std::move(passes);
    }
    // The keys end in the workload's key, as in "resolution_pct_bench1" and "rank_passes_bench2".
    // ReadRunKind puts them together the same way.
    if (c.Kind == RunKind::Rank) {
        for (Workload w : AllWorkloads)
            context[std::string("resolution_pct_") + WorkloadKey(w)] = c.WorkloadResolutionPercent[w].value_or(0);
        for (Workload w : AllWorkloads)
            context[std::string("rank_passes_") + WorkloadKey(w)] = c.Passes[w].value_or(0);
    }
    return context;
}

// The times, then a Rank's interval.
void AddTimes(Json& entry, const WorkloadFigures& figures) {
    entry["iterations"] = figures.CallsPerRepetition;
    entry["real_time"] = figures.BestNs;
    // The best time stands in both fields. Reading takes it from "real_time" and does not look at
    // "cpu_time".
    entry["cpu_time"] = figures.BestNs;
    // With "ns" the factor of TimeUnitNs is 1, so a file written here is read back unscaled.
    entry["time_unit"] = "ns";
    entry["median_ns"] = figures.MedianNs;
    entry["err_pct"] = figures.ErrPercent;
    // Both bounds are written or neither; EntriesOf ignores a bound that stands alone.
    if (figures.Interval) {
        entry["ci_low_ns"] = figures.Interval->LowNs;
        entry["ci_high_ns"] = figures.Interval->HighNs;
    }
}

// A failed run as Google Benchmark writes it: the error, then zero times.
void AddFailure(Json& entry, const std::string& message, const std::string& digit) {
    // Reading goes by this flag: the zero times below are then neither checked against their
    // ranges nor kept as figures.
    entry["error_occurred"] = true;
    entry["error_message"] = message;
    entry["iterations"] = 0;
    entry["real_time"] = 0.0;
    entry["cpu_time"] = 0.0;
    entry["time_unit"] = "ns";
    entry["alignment_digit"] = AlignmentDigitValue(digit);
}

// A Rank's (or a profile's) counters after the times: the per-round times, the net time and
// the standing.
void AddRoundFigures(Json& entry, const WorkloadResult& result, const std::optional<double>& net,
                     const std::string& digit) {
    entry["repetition_times_ns"] = result.Figures.RepetitionNs;
    if (net) entry["net_ns"] = *net;
    // The group and the place go together, since ReadNetAndStanding accepts a standing only when
    // it finds both as unsigned integers.
    if (const std::optional<RankStanding>& standing = result.Standing) {
        entry["rank_group"] = standing->Group;
        entry["rank_place"] = standing->Place;
        entry["slower_pct"] = standing->SlowerPercent;
    }
    entry["alignment_digit"] = AlignmentDigitValue(digit);
}

// A candidate's entry of one workload, its counters in the order of the file's kind.
Json CandidateEntry(const CandidateResult& candidate, Workload w, const RunResults& run, int repetitions) {
    Json entry = JsonEntryHead(candidate.Name, candidate.Row, w, repetitions);
    const std::optional<WorkloadResult>& result = candidate.Workloads[w];
    // A missing result is written as a failure with the candidate's one error message, which its
    // workloads share. The caller must therefore leave out a workload that was never run.
    if (!result) {
        AddFailure(entry, candidate.ErrorMessage, candidate.Digit);
        return entry;
    }
    AddTimes(entry, result->Figures);
    // The baseline must be of the same workload as the result. Without a net time the key "net_ns"
    // is left out.
    const std::optional<double> net = NetNs(*result, run.Baseline[w]);
    // A Rank's entry ends here, so a score is written for Benchmark runs only; profiles are
    // written by ProfileEntries.
    if (run.Context.Kind == RunKind::Rank) {
        AddRoundFigures(entry, *result, net, candidate.Digit);
        return entry;
    }
    if (result->Score) entry["score"] = *result->Score;
    if (net) entry["net_ns"] = *net;
    entry["alignment_digit"] = AlignmentDigitValue(candidate.Digit);
    entry["repetition_times_ns"] = result->Figures.RepetitionNs;
    return entry;
}

using Fault = BenchmarkJsonError::Fault;

// The reason is handed over twice, within the full message and alone, for a caller that names the
// file in its own words. As the function does not return, callers such as TimeUnitNs can end with
// it and need no value after it.
[[noreturn]] void NotBenchmarkFile(const std::string& path, const std::string& why, Fault fault = Fault::Damaged) {
    throw BenchmarkJsonError(fault, "File \"" + path + "\" holds no benchmark results: " + why + ".", why);
}

// For a file with the right structure whose content is not accepted, such as a number out of its
// range or a text with a NUL character; the separate fault lets callers tell this from a damaged
// file.
[[noreturn]] void Refused(const std::string& path, const std::string& why) {
    throw BenchmarkJsonError(Fault::Refused, "File \"" + path + "\" is refused: " + why + ".", why);
}

// The ranges of the figures a file may hold: the program's scores are ints; times per call
// beyond 1000 s, spreads, counts of processors and clocks beyond these are no measurement.
constexpr double MaxScore = 2147483647;
// Compared after the conversion to nanoseconds, so a "real_time" of 1001 with the unit "s" is
// 1.001e12 and is refused.
constexpr double MaxNs = 1e12;
constexpr double MaxPercent = 1e6;
// Below 2^53, so whole counts up to this limit are exact in the double that CheckRange compares.
constexpr double MaxIterations = 9e15;
// 1048576, the same limit that CpuCount applies; the two must change together.
constexpr double MaxCpus = 1 << 20;
constexpr double MaxMhz = 1e6;
// An entry's name in a message is cut to this many bytes.
constexpr std::size_t MaxShownNameBytes = 128;

// Gives a number for a message: 5000000000 for 5e9, 0.25 for 0.25, and words for what is not
// finite, which the digits below do not cover.
std::string NumberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value < 0 ? "-infinity" : "infinity";
    char number[32];
    // Whole numbers as digits (5000000000, not 5e+09).
    const bool whole = std::fabs(value) < 1e16 && value == std::floor(value);
    // The buffer cannot run out, so the error code is not looked at: a whole number below 1e16 has
    // at most 16 digits and a sign, and the shortest exact form of a double has at most 24
    // characters.
    const auto end = whole ? std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 0).ptr
                           : std::to_chars(number, number + sizeof number, value).ptr;
    return std::string(number, end);
}

// Refuses the file when `value` lies outside [low, high]; `where` names the entry or the context.
void CheckRange(const std::string& path, const std::string& where, const char* what, std::optional<double> value,
                double low, double high) {
    // A missing value passes, since most fields are optional; a caller that needs one checks for
    // it first. Both limits belong to the range.
    if (!value || (std::isfinite(*value) && *value >= low && *value <= high)) return;
    Refused(path, where + ": its " + what + " " + NumberText(*value) + " is out of range (" + NumberText(low) +
                      " to " + NumberText(high) + ")");
}

// `entry "<name>"`, the name cut to MaxShownNameBytes (at a whole character) and marked.
std::string EntryWhere(const std::string& name) {
    return "entry \"" + CutText(name, MaxShownNameBytes, "[...]") + "\"";
}

// The factor that turns a time of this unit into nanoseconds: 1.5 "us" is 1.5 * 1e3 = 1500 ns. The
// entry is named by its position in the list, counted from 0.
double TimeUnitNs(const std::string& unit, const std::string& path, std::size_t index) {
    if (unit == "ns") return 1;
    if (unit == "us") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    NotBenchmarkFile(path, "entry " + std::to_string(index) + " has the unknown time unit \"" +
                               unit + "\"");
}

// A missing field, a null and a value of another type all count as no number, without an
// exception. Integers become doubles, which are exact up to 2^53; a larger integer, such as a
// seed, has to be read another way.
std::optional<double> OptionalNumber(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// An entry's net time and a Rank's standing (place and group both, or neither), where it has them.
void ReadNetAndStanding(const Json& item, WorkloadResult& result) {
    if (const std::optional<double> net = OptionalNumber(item, "net_ns")) result.NetNs = *net;
    const auto place = item.find("rank_place");
    const auto group = item.find("rank_group");
    // Only whole numbers without a sign or a fraction pass: a place of -1 or 2.0 leaves the result
    // without a standing. A missing "slower_pct" counts as 0.
    if (place != item.end() && place->is_number_unsigned() && group != item.end() && group->is_number_unsigned()) {
        result.Standing = RankStanding{place->get<std::size_t>(), group->get<std::size_t>(),
                                       OptionalNumber(item, "slower_pct").value_or(0)};
    }
}

}  // namespace

// WorkloadOfEntry is the reverse. It splits at the last slash, so the name itself may hold
// slashes: "a/b" becomes "a/b/Bench1" and comes back as "a/b".
std::string WorkloadEntryName(const std::string& name, Workload workload) {
    return name + "/" + ShapeOf(workload).Name;
}

// "7" gives 7 and "B" gives 11. An empty text, a longer one and lower-case letters give -1, which
// readers take as no digit. HexDigitText is the reverse for 0 to 15.
int AlignmentDigitValue(const std::string& digit) {
    if (digit.size() != 1) return -1;
    const char c = digit[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// A profile's entries: the baseline's at every length, then each member's.
Json ProfileEntries(const LengthProfile& profile, int repetitions) {
    Json benchmarks = Json::array();
    for (std::size_t i = 0; i < profile.Lengths.size(); ++i) {
        const ProfileLength& length = profile.Lengths[i];
        // A length without a baseline gets no baseline entry, but i still counts it, so the other
        // entries keep the position of their length in the context's list.
        if (!length.Baseline) continue;
        Json entry = JsonEntryHead(LengthEntryName(BaselineName, length.Length), -1, static_cast<int>(i), repetitions);
        AddTimes(entry, *length.Baseline);
        entry["repetition_times_ns"] = length.Baseline->RepetitionNs;
        // The label marks the entry as the baseline for AddProfileEntry, which also accepts the
        // baseline's name.
        entry["label"] = "baseline";
        benchmarks.push_back(std::move(entry));
    }
    for (const ProfileMember& member : profile.Members) {
        // A member may have fewer results than there are lengths; the second condition then ends
        // its entries early.
        for (std::size_t i = 0; i < profile.Lengths.size() && i < member.ByLength.size(); ++i) {
            const int length = profile.Lengths[i].Length;
            Json entry = JsonEntryHead(LengthEntryName(member.Name, length), member.Row, static_cast<int>(i), repetitions);
            const std::optional<WorkloadResult>& result = member.ByLength[i];
            // A length without a result is written as failed, even when the member has no error
            // message. Read back, it is again a length without a result.
            if (!result) {
                AddFailure(entry, member.ErrorMessage, member.Digit);
            } else {
                AddTimes(entry, result->Figures);
                // The net time needs the baseline of this very length, not of the first one.
                AddRoundFigures(entry, *result, NetNs(*result, profile.Lengths[i].Baseline), member.Digit);
            }
            benchmarks.push_back(std::move(entry));
        }
    }
    return benchmarks;
}

}  // namespace

std::string BenchmarkJsonText(const RunResults& run) {
    // A Rank's entries (and a profile's) count its rounds as their repetitions.
    const int repetitions = run.Context.Kind == RunKind::Benchmark ? BenchRepeats
                                                                    : static_cast<int>(run.Context.Rounds.value_or(0));
    // A profile's figures lie in run.Profile, not in the baselines and candidates used below, so
    // it has its own way out.
    if (run.Context.Kind == RunKind::Profile) {
        Json document;
        document["context"] = ContextJson(run.Context, run.Profile);
        document["benchmarks"] = ProfileEntries(run.Profile, repetitions);
        // The dump throws on text that is not valid UTF-8, so names and messages must be valid by
        // now. A number that is not finite is written as null, which OptionalNumber later reads as
        // missing.
        return document.dump(2) + "\n";
    }
    Json benchmarks = Json::array();
    for (Workload w : AllWorkloads) {
        const std::optional<WorkloadFigures>& base = run.Baseline[w];
        if (!base) continue;
        Json entry = JsonEntryHead(BaselineName, -1, w, repetitions);
        AddTimes(entry, *base);
        entry["repetition_times_ns"] = base->RepetitionNs;
        entry["label"] = "baseline";
        benchmarks.push_back(std::move(entry));
    }
    // The workloads of one candidate must follow each other directly: CandidateCollector joins an
    // entry only to the latest record, so grouping by workload instead would split each candidate
    // in two.
    for (const CandidateResult& candidate : run.Candidates) {
        for (Workload w : AllWorkloads) {
            // Neither a result nor a failure means that the workload was not run; it gets no
            // entry, while a failed one gets an entry with its error.
            if (!candidate.Workloads[w] && !candidate.Failed[w]) continue;
            benchmarks.push_back(CandidateEntry(candidate, w, run, repetitions));
        }
    }
    Json document;
    document["context"] = ContextJson(run.Context, run.Profile);
    document["benchmarks"] = std::move(benchmarks);
    return document.dump(2) + "\n";
}

// The whole text is made before the file is touched, so an exception while making it leaves the
// old file as it was.
void WriteBenchmarkJson(const std::string& path, const RunResults& run) {
    ReplaceFile(path, BenchmarkJsonText(run));
}

// Tries the names of successive seconds until one is free and returns the path it took. The name
// must therefore depend on the time handed to nameAt, down to the second; otherwise each try would
// meet the same taken name.
std::string WriteStampedFile(const std::function<std::string(const std::tm&)>& nameAt, std::time_t now,
                             const std::string& text) {
    // A name another run of the same second has taken goes to the next second's, so that no
    // run's file replaces another's.
    std::string first;
    // One try for each second of an hour: when the names of now and of now + 1 are taken, the file
    // gets the one of now + 2.
    for (int later = 0; later < 3600; ++later) {
        const std::time_t stamp = now + later;
        std::tm local{};
        localtime_r(&stamp, &local);
        const std::string path = nameAt(local);
        // Kept for the error message, which should name the file of the actual time and not the
        // last one tried.
        if (first.empty()) first = path;
        // Written beside and then named: the name never holds an empty or partial file.
        if (!CreateNewFile(path, text)) continue;
        return path;
    }
    throw Error("Cannot create file \"" + first + "\". The names of the hour that follows are taken too.");
}

// The text is made once, before the search for a name, and is the same whichever name is free. The
// stamp in the name can thus be later than the time of the call.
std::string WriteBenchmarkJsonBeside(const std::string& benchmarkFileName, const RunResults& run) {
    return WriteStampedFile(
        [&](const std::tm& local) { return BenchmarkJsonFileName(benchmarkFileName, local); },
        std::time(nullptr), BenchmarkJsonText(run));
}

// "runs/x.txt" gives "runs/x". The ending is compared exactly, so "x.TXT" and "x.json" are
// returned whole.
std::string BenchmarkJsonStem(const std::string& benchmarkFileName) {
    const std::string extension = ".txt";
    // The length must be tested first: for a name shorter than the ending, the unsigned
    // subtraction below would wrap around to a huge position.
    if (benchmarkFileName.size() >= extension.size() &&
        benchmarkFileName.compare(benchmarkFileName.size() - extension.size(), extension.size(),
                                  extension) == 0) {
        return benchmarkFileName.substr(0, benchmarkFileName.size() - extension.size());
    }
    return benchmarkFileName;
}


namespace {

// The benchmark file's stem with "Benchmark" replaced by `kind` ("Rank", "Profile"), or `kind`
// appended.
std::string KindJsonStem(const std::string& benchmarkFileName, const std::string& kind) {
    // "a_Benchmark_b.txt" gives "a_Rank_b" for "Rank", and "notes.txt", without the word, gives
    // "notes_Rank".
    std::string stem = BenchmarkJsonStem(benchmarkFileName);
    const std::string benchmark = "_Benchmark_";
    // The last one: a directory of the path may hold the word too.
    const auto at = stem.rfind(benchmark);
    if (at == std::string::npos) return stem + "_" + kind;
    return stem.replace(at, benchmark.size(), "_" + kind + "_");
}

std::string RankJsonStem(const std::string& benchmarkFileName) { return KindJsonStem(benchmarkFileName, "Rank"); }

// Eight digits, a hyphen and six digits for a year of four digits. IsStampedJsonName counts on
// these 15 characters, so the format and that check must change together.
std::string StampText(const std::tm& local) {
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(stamp, length);
}

// "<stem>_<yyyymmdd-hhmmss>.json"
bool IsStampedJsonName(const std::string& fileName, const std::string& stem) {
    const std::string prefix = stem + "_";
    const std::string extension = ".json";
    // The stamp yyyymmdd-hhmmss between the prefix and the extension.
    constexpr std::size_t stampLength = 15;
    // With the exact length known, the positions computed below cannot fall outside the name, and
    // prefix and ending cannot overlap.
    if (fileName.size() != prefix.size() + stampLength + extension.size()) return false;
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    if (fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    const std::string stamp = fileName.substr(prefix.size(), stampLength);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // Position 8 must be the hyphen and the other 14 must be digits. The form alone is tested,
        // not whether the digits make a real date and time.
        if (i == 8 ? stamp[i] != '-' : !digit) return false;
    }
    return true;
}

}  // namespace

// The two names must be given the same way, both with their directory or both without, since the
// stem is compared from the first character.
bool IsBenchmarkJsonFileName(const std::string& fileName, const std::string& benchmarkFileName) {
    return IsStampedJsonName(fileName, BenchmarkJsonStem(benchmarkFileName));
}

// A directory in the benchmark file's name stays in front, so the result lies beside that file.
std::string BenchmarkJsonFileName(const std::string& benchmarkFileName, const std::tm& local) {
    return BenchmarkJsonStem(benchmarkFileName) + "_" + StampText(local) + ".json";
}

std::string RankJsonFileName(const std::string& benchmarkFileName, const std::tm& local) {
    return RankJsonStem(benchmarkFileName) + "_" + StampText(local) + ".json";
}

// The kinds do not mix: for "notes.txt" the prefix here is "notes_Rank_", so a Benchmark file
// "notes_<stamp>.json" is five characters too short.
bool IsRankJsonFileName(const std::string& fileName, const std::string& benchmarkFileName) {
    return IsStampedJsonName(fileName, RankJsonStem(benchmarkFileName));
}

// Must use the same stem as IsProfileJsonFileName, or the files written could not be found again
// by their names.
std::string ProfileJsonFileName(const std::string& benchmarkFileName, const std::tm& local) {
    return KindJsonStem(benchmarkFileName, "Profile") + "_" + StampText(local) + ".json";
}

bool IsProfileJsonFileName(const std::string& fileName, const std::string& benchmarkFileName) {
    return IsStampedJsonName(fileName, KindJsonStem(benchmarkFileName, "Profile"));
}

std::string IsoDateTime(const std::tm& local, long utcOffsetSeconds) {
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // The sign is taken before the absolute value drops it, and written once in front, so that the
    // hours and minutes are both positive.
    const char sign = utcOffsetSeconds < 0 ? '-' : '+';
    // Whole minutes, a rest of seconds dropped: -12600 gives 210, and then 210 / 60 = 3 and 210 %
    // 60 = 30, written as "-03:30".
    const long offset = std::labs(utcOffsetSeconds) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 60, offset % 60);
    return std::string(text, length) + zone;
}

// Collects what can be told of the machine and this build. The kind of run and the figures of a
// Rank or a profile are not set here and stay for the caller to fill in.
ExportContext CurrentExportContext(const std::string& executablePath, const RunContext& run,
                                   std::time_t start) {
    ExportContext context;
    std::tm local{};
    // Also fills tm_gmtoff, the offset in force at the start time, which the next line needs.
    localtime_r(&start, &local);
    context.Date = IsoDateTime(local, local.tm_gmtoff);
    // Filled with zeros and one byte held back below, because gethostname need not end a name that
    // it cuts. When the call fails, HostName keeps its initial value.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) context.HostName = host;
    context.Executable = executablePath;
    context.NumCpus = run.LogicalCpus;
    context.MhzPerCpu = CpuClockHz() / 1e6;
#ifdef NDEBUG
    context.LibraryBuildType = "release";
#else
    context.LibraryBuildType = "debug";
#endif
    context.Run = run;
    // An empty name leaves the value that ExportContext starts with.
    if (const std::string manager = ChosenMemoryManagerName(); !manager.empty()) context.MemoryManager = manager;
    return context;
}

// A failure to read the file arises before any parsing and is not turned into a BenchmarkJsonError
// here.
RunResults ReadBenchmarkJson(const std::string& path) {
    return ParseBenchmarkJson(ReadWholeFile(path), path);
}

namespace {

// Declared ahead because ParseBenchmarkJson calls it before its definition.
RunResults EntriesOf(const Json& document, const std::string& path);

}  // namespace

namespace {

// Where the text stops being JSON, as line and column (both from 1) of the byte the parser
// stopped at (counted from 1; past the end when the text breaks off).
std::string JsonSyntaxError(const std::string& text, std::size_t byte) {
    if (byte > text.size()) return "the text ends before its JSON is complete.";
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "its text is no JSON from line " + std::to_string(line) + ", column " + std::to_string(column) + " on.";
}

}  // namespace

namespace {

bool HoldsNul(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [](const Json& item) { return HoldsNul(item); });
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (key.find('\0') != std::string::npos || HoldsNul(item)) return true;
    }
    return false;
}

// A text with a NUL character refuses the file, the part that holds the first one named: "the
// context", "entry 3" or "the file".
void CheckNoNul(const Json& document, const std::string& path) {
    // Refused throws, so the first find ends the search.
    const auto refuse = [&](const std::string& where) {
        Refused(path, where + " holds a text with a NUL character (\\u0000)");
    };
    // Fields come in the order of the file, which makes the part named in the message the first
    // one at fault. A "context" that is no object or a "benchmarks" that is no list is searched as
    // an ordinary field.
    for (const auto& [key, value] : document.items()) {
        if (key.find('\0') != std::string::npos) refuse("the file");
        if (key == "context" && value.is_object()) {
            if (HoldsNul(value)) refuse("the context");
        } else if (key == "benchmarks" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                if (HoldsNul(value[i])) refuse("entry " + std::to_string(i));
        } else if (HoldsNul(value)) {
            refuse("the file");
        }
    }
}

}  // namespace

RunResults ParseBenchmarkJson(const std::string& text, const std::string& path) {
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        const std::string why = JsonSyntaxError(text, error.byte);
        throw BenchmarkJsonError(Fault::NoJson, "File \"" + path + "\" is not a JSON file: " + why, why);
    }
    // Told apart from a damaged file: this is sound JSON of some other content, such as a plain
    // list.
    if (!document.is_object()) NotBenchmarkFile(path, "its top level is not an object", Fault::NoResults);
    // Done before any text is taken over into the results, so that none of them holds a zero byte.
    CheckNoNul(document, path);
    // Inside, a field read with the wrong type throws an exception of the JSON library. Errors
    // thrown by NotBenchmarkFile and Refused pass through unchanged.
    try {
        return EntriesOf(document, path);
    } catch (const Json::exception& error) {
        // A field of another type than the schema's, said without the parser's error number.
        std::string why = error.what();
        // "[json.exception.type_error.302] type must be string, but is number" becomes "type must
        // be string, but is number". A message of another form is kept whole.
        if (const std::size_t end = why.find("] "); why.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
            why.erase(0, end + 2);
        }
        NotBenchmarkFile(path, "a field has another type than a result file's (" + why + ")");
    }
}

namespace {

// The candidate's entry of a workload joins the latest record of that name that has no entry of
// it yet, as the file lists a benchmark's two workloads one after the other; else it begins a
// new record.
class CandidateCollector {
public:
    // Keeps a reference to the list, which must outlive the collector.
    explicit CandidateCollector(std::vector<CandidateResult>& candidates) : candidates_(candidates) {}

    // The reference returned holds until the next call, since adding a record can move the others.
    CandidateResult& RecordFor(const std::string& name, Workload workload) {
        if (!candidates_.empty()) {
            CandidateResult& last = candidates_.back();
            // A failed workload counts as present too. "a/Bench1" and "a/Bench2" in a row share a
            // record, while a second "a/Bench1" begins a new one, so two candidates of the same
            // name stay apart.
            if (last.Name == name && !last.Workloads[workload] && !last.Failed[workload]) return last;
        }
        CandidateResult& added = candidates_.emplace_back();
        added.Name = name;
        return added;
    }

private:
    std::vector<CandidateResult>& candidates_;
};

// "Bench1" or "Bench2" after the last slash: the workload, and the name before it.
std::optional<Workload> WorkloadOfEntry(const std::string& entryName, std::string& name) {
    const auto slash = entryName.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string suffix = entryName.substr(slash + 1);
    for (Workload w : AllWorkloads) {
        // The case of the letters counts. The name is set on a match only; otherwise the caller's
        // text stays as it was.
        if (suffix == ShapeOf(w).Name) {
            name = entryName.substr(0, slash);
            return w;
        }
    }
    return std::nullopt;
}

// A context's text field, or empty when it is missing or of another type: a context is
// information about the run, and a field of an unexpected type does not make the file unreadable.
std::string ContextText(const Json& context, const char* key) {
    const auto field = context.find(key);
    return field != context.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// A context's count of processors; 0 when it is missing or no count.
int CpuCount(const Json& context, const char* key) {
    const std::optional<double> count = OptionalNumber(context, key);
    // The limits are tested before the cast, so the rounded value fits an int. Callers cannot tell
    // a missing count from a real 0.
    return count && *count >= 0 && *count <= 1 << 20 ? static_cast<int>(std::llround(*count)) : 0;
}

// The kind of run, its drift (Benchmark) or its rounds and resolution (Rank). A file without
// "run_kind" is a Rank file when its context counts rounds, else a Benchmark file.
void ReadRunKind(const Json& context, ExportContext& into, const std::string& path) {
    const auto kind = context.find("run_kind");
    if (kind != context.end()) {
        // A value that is not text is shown as its JSON, so a kind of 3 is reported as 3. Unlike
        // other odd context fields, an unknown kind stops the reading, since the entries cannot be
        // understood without it.
        const std::string text = kind->is_string() ? kind->get<std::string>() : kind->dump();
        if (text == "rank") {
            into.Kind = RunKind::Rank;
        } else if (text == "profile") {
            into.Kind = RunKind::Profile;
        } else if (text == "benchmark") {
            into.Kind = RunKind::Benchmark;
        } else {
            NotBenchmarkFile(path, "its context names the unknown kind of run " + text);
        }
    } else if (OptionalNumber(context, "rounds")) {
        into.Kind = RunKind::Rank;
    }
    if (const std::optional<double> rounds = OptionalNumber(context, "rounds")) {
        into.Rounds = std::llround(*rounds);
    }
    // A 0 is what ContextJson writes for an unknown count, so it leaves Blocks unset.
    if (const std::optional<double> blocks = OptionalNumber(context, "blocks"); blocks && *blocks >= 1)
        into.Blocks = std::llround(*blocks);
    into.ResolutionPercent = OptionalNumber(context, "resolution_pct");
    // Read as an integer and not through OptionalNumber: a seed above 2^53 would lose its last
    // digits in a double, and the run could not be repeated from it.
    if (const auto seed = context.find("seed"); seed != context.end() && seed->is_number_unsigned())
        into.Seed = seed->get<std::uint64_t>();
    into.RankSeconds = OptionalNumber(context, "rank_seconds");
    into.RankEnd = ContextText(context, "rank_end");
    if (const auto faults = context.find("worker_faults"); faults != context.end() && faults->is_array()) {
        for (const Json& fault : *faults)
            if (fault.is_string()) into.WorkerFaults.push_back(fault.get<std::string>());
    }
    for (Workload w : AllWorkloads) {
        into.WorkloadResolutionPercent[w] =
            OptionalNumber(context, (std::string("resolution_pct_") + WorkloadKey(w)).c_str());
        if (const std::optional<double> passes =
                OptionalNumber(context, (std::string("rank_passes_") + WorkloadKey(w)).c_str()))
            into.Passes[w] = std::llround(*passes);
    }
    const auto drift = context.find("drift_pct");
    const auto baseline = context.find("drift_baseline_ns");
    for (Workload w : AllWorkloads) {
        const char* name = ShapeOf(w).Name;
        // Taken as the file states it, not worked out again from the baseline times, so a file
        // with only one of the two keys is read as far as it goes.
        if (drift != context.end() && drift->is_object()) into.DriftPercent[w] = OptionalNumber(*drift, name);
        if (baseline == context.end() || !baseline->is_object()) continue;
        const auto values = baseline->find(name);
        if (values == baseline->end() || !values->is_array()) continue;
        for (const Json& v : *values) {
            // Items that are not numbers are passed over; the times kept stay in their order.
            if (v.is_number()) into.DriftBaselineNs[w].push_back(v.get<double>());
        }
    }
}

// The mask keeps the index within the 16 digits for any value. Callers check for 0 to 15 first, so
// that -1 does not turn into "F".
std::string HexDigitText(int value) { return std::string(1, "0123456789ABCDEF"[value & 15]); }

// A profile's lengths, with what the context tells of each: its resolution and passes.
void ReadProfileLengths(const Json& context, LengthProfile& profile, const std::string& path) {
    const auto lengths = context.find("lengths");
    // Without the list the profile starts with no lengths, and AddProfileEntry adds them as
    // entries name them.
    if (lengths == context.end() || !lengths->is_array()) return;
    const auto resolutions = context.find("resolution_pct_by_length");
    const auto passes = context.find("profile_passes");
    // Item i of a list beside the lengths, or nothing when the list is missing, too short or holds
    // something else there. The test for a missing list must come first, as the others look into
    // it.
    const auto at = [&](const Json::const_iterator& list, std::size_t i) -> std::optional<double> {
        if (list == context.end() || !list->is_array() || i >= list->size() || !(*list)[i].is_number())
            return std::nullopt;
        return (*list)[i].get<double>();
    };
    for (std::size_t i = 0; i < lengths->size(); ++i) {
        const Json& value = (*lengths)[i];
        // The type is tested first, because reading a text or a fraction as an integer is no range
        // error. A length at fault stops the reading rather than being skipped, which would shift
        // the items of the other two lists.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > ProfileMaxLength)
            Refused(path, "the context: its length " + value.dump() + " is out of range (0 to " +
                              std::to_string(ProfileMaxLength) + ")");
        const int length = value.get<int>();
        // Entries find their place by length alone, so a length can have only one index.
        if (profile.IndexOf(length)) NotBenchmarkFile(path, "its context lists the length " + std::to_string(length) + " twice");
        ProfileLength& added = profile.Lengths.emplace_back();
        added.Length = length;
        const std::optional<double> resolution = at(resolutions, i);
        CheckRange(path, "the context", "resolution", resolution, 0, MaxPercent);
        added.ResolutionPercent = resolution.value_or(0);
        const std::optional<double> pass = at(passes, i);
        CheckRange(path, "the context", "passes", pass, 0, MaxIterations);
        added.Passes = pass ? std::llround(*pass) : 0;
    }
}

// An entry "NAME/len:N" of a profile: the baseline's at that length, or the member's (a new
// member at its first entry). A length the context does not list is added after its lengths.
void AddProfileEntry(LengthProfile& profile, const Json& item, const std::string& name, int length, bool failed,
                     const std::string& errorMessage, WorkloadFigures figures) {
    std::optional<std::size_t> index = profile.IndexOf(length);
    if (!index) {
        index = profile.Lengths.size();
        profile.Lengths.emplace_back().Length = length;
        // Keeps the results of each member as many as the lengths, so that an index into the
        // lengths is valid for every member below.
        for (ProfileMember& member : profile.Members) member.ByLength.resize(profile.Lengths.size());
    }
    if (item.value("label", "") == "baseline" || name == BaselineName) {
        // A failed baseline leaves the length in the list, but without a baseline.
        if (!failed) profile.Lengths[*index].Baseline = std::move(figures);
        return;
    }
    // Searches all members by name, so the entries of one need not follow each other. Unlike
    // candidates, two members of the same name become one.
    auto found = std::find_if(profile.Members.begin(), profile.Members.end(),
                              [&](const ProfileMember& member) { return member.Name == name; });
    if (found == profile.Members.end()) {
        found = profile.Members.emplace(profile.Members.end());
        found->Name = name;
        found->ByLength.resize(profile.Lengths.size());
    }
    // Taken only after a possible addition above, which can move the members in memory.
    ProfileMember& member = *found;
    if (const auto row = item.find("family_index"); row != item.end() && row->is_number_integer())
        member.Row = row->get<int>();
    if (const auto digit = item.find("alignment_digit"); digit != item.end() && digit->is_number_integer()) {
        const int value = digit->get<int>();
        // The -1 written for a member without a digit falls outside the range and leaves Digit as
        // it is.
        if (value >= 0 && value < 16) member.Digit = HexDigitText(value);
    }
    if (failed) {
        // The first message that is not empty stays; later failures of the same member do not
        // replace it.
        if (member.ErrorMessage.empty()) member.ErrorMessage = errorMessage;
        // Also clears a result that an earlier entry of the same length may have left.
        member.ByLength[*index].reset();
        return;
    }
    WorkloadResult& result = member.ByLength[*index].emplace();
    result.Figures = std::move(figures);
    ReadNetAndStanding(item, result);
}

RunResults EntriesOf(const Json& document, const std::string& path) {
    const auto benchmarks = document.find("benchmarks");
    if (benchmarks == document.end() || !benchmarks->is_array()) {
        NotBenchmarkFile(path, "it has no \"benchmarks\" list", Fault::NoResults);
    }
    // A list that is there but empty counts as a damaged result file, while a missing list above
    // means a file of another kind.
    if (benchmarks->empty()) NotBenchmarkFile(path, "its \"benchmarks\" list is empty");
    RunResults file;
    file.Source = path;
    file.Outline.Entries = benchmarks->size();
    const auto context = document.find("context");
    // Without a context object the file is still read, with the initial kind of run and nothing
    // known of the machine.
    if (context != document.end() && context->is_object()) {
        const std::string where = "the context";
        // These checks must come before CpuCount, which would turn a number out of range into a
        // silent 0.
        CheckRange(path, where, "logical_cpus", OptionalNumber(*context, "logical_cpus"), 0, MaxCpus);
        CheckRange(path, where, "num_cpus", OptionalNumber(*context, "num_cpus"), 0, MaxCpus);
        CheckRange(path, where, "mhz_per_cpu", OptionalNumber(*context, "mhz_per_cpu"), 0, MaxMhz);
        // Kept as it stands, its keys in sorted order, the warnings apart.
        nlohmann::json kept(*context);
        // True when the key was there, even with an empty list, which the warnings gathered below
        // could not show.
        file.Outline.ListsWarnings = kept.erase("warnings") != 0;
        file.Outline.ContextJson = kept.dump();
        file.Context.Date = ContextText(*context, "date");
        file.Context.Executable = ContextText(*context, "executable");
        // The machine and the program version, which --compare names when the two files differ.
        file.Context.HostName = ContextText(*context, "host_name");
        file.Context.Run.ProgramVersion = ContextText(*context, "program_version");
        // The processor and the allocator the figures were measured with.
        file.Context.CpuDescription = ContextText(*context, "cpu_description");
        file.Context.LibraryBuildType = ContextText(*context, "library_build_type");
        if (const std::string manager = ContextText(*context, "memory_manager"); !manager.empty())
            file.Context.MemoryManager = manager;
        file.Context.NumCpus = CpuCount(*context, "num_cpus");
        file.Context.Run.LogicalCpus = CpuCount(*context, "logical_cpus");
        file.Context.MhzPerCpu = OptionalNumber(*context, "mhz_per_cpu").value_or(0);
        const auto warnings = context->find("warnings");
        if (warnings != context->end() && warnings->is_array()) {
            for (const Json& w : *warnings) {
                if (w.is_string()) file.Context.Run.Warnings.push_back(w.get<std::string>());
            }
        }
        // Must come before the lengths and all entries: both depend on the kind it sets.
        ReadRunKind(*context, file.Context, path);
        if (file.Context.Kind == RunKind::Profile) ReadProfileLengths(*context, file.Profile, path);
        CheckRange(path, where, "drift of Bench1", file.Context.DriftPercent[Workload::Bench1], -MaxPercent, MaxPercent);
        CheckRange(path, where, "drift of Bench2", file.Context.DriftPercent[Workload::Bench2], -MaxPercent, MaxPercent);
    }
    CandidateCollector collector(file.Candidates);
    std::size_t index = 0;
    for (const Json& item : *benchmarks) {
        const std::string where = "entry " + std::to_string(index);
        if (!item.is_object()) NotBenchmarkFile(path, where + " is not an object");
        const auto nameField = item.find("name");
        if (nameField == item.end() || !nameField->is_string()) NotBenchmarkFile(path, where + " has no name");
        const std::string entryName = nameField->get<std::string>();
        const bool failed = item.value("error_occurred", false);
        const std::string errorMessage = item.value("error_message", "");
        const auto realTime = item.find("real_time");
        // A failed entry may lack its time. For the others it is the one figure that cannot be
        // left out.
        if (!failed && (realTime == item.end() || !realTime->is_number())) {
            NotBenchmarkFile(path, where + " (\"" + entryName + "\") has no real_time");
        }
        const double unit = TimeUnitNs(item.value("time_unit", "ns"), path, index);
        WorkloadFigures figures;
        if (realTime != item.end() && realTime->is_number()) {
            // The unit applies to this field alone: 2 with "us" becomes 2000 ns, while "median_ns"
            // and the other added fields are in nanoseconds by their names and are not scaled.
            figures.BestNs = realTime->get<double>() * unit;
        }
        if (const auto iterations = item.find("iterations");
            iterations != item.end() && iterations->is_number_integer()) {
            figures.CallsPerRepetition = iterations->get<std::int64_t>();
        }
        const std::optional<double> median = OptionalNumber(item, "median_ns");
        const std::optional<double> err = OptionalNumber(item, "err_pct");
        // Files without these two fields can be read as well: the median is then set to the best
        // time and the spread to 0, and this flag tells that neither was measured.
        figures.SpreadKnown = median && err;
        figures.MedianNs = median.value_or(figures.BestNs);
        figures.ErrPercent = err.value_or(0);
        const std::optional<double> low = OptionalNumber(item, "ci_low_ns");
        const std::optional<double> high = OptionalNumber(item, "ci_high_ns");
        if (low && high) figures.Interval = TimeInterval{*low, *high};
        if (const auto times = item.find("repetition_times_ns");
            times != item.end() && times->is_array()) {
            for (const Json& t : *times) {
                // An error and not a gap to skip, since dropping one time would move the later
                // ones to other repetitions.
                if (!t.is_number()) {
                    NotBenchmarkFile(path, where + " has a repetition time that is no number");
                }
                figures.RepetitionNs.push_back(t.get<double>());
            }
        }
        // Counted here, ahead of the branches below that go on to the next entry, so that none of
        // them can miss it.
        ++index;
        // A failed entry's figures are thrown away further down, so their ranges do not matter.
        if (!failed) {
            // The figures the program writes, each in its range (a time's after its unit).
            const std::string at = EntryWhere(entryName);
            CheckRange(path, at, "score", OptionalNumber(item, "score"), 0, MaxScore);
            CheckRange(path, at, "real_time", figures.BestNs, 0, MaxNs);
            CheckRange(path, at, "iterations", OptionalNumber(item, "iterations"), 0, MaxIterations);
            CheckRange(path, at, "median_ns", median, 0, MaxNs);
            CheckRange(path, at, "err_pct", err, 0, MaxPercent);
            CheckRange(path, at, "net_ns", OptionalNumber(item, "net_ns"), -MaxNs, MaxNs);
            CheckRange(path, at, "ci_low_ns", low, 0, MaxNs);
            CheckRange(path, at, "ci_high_ns", high, 0, MaxNs);
            for (double t : figures.RepetitionNs) CheckRange(path, at, "repetition time", t, 0, MaxNs);
        }

        std::string name;
        if (file.Context.Kind == RunKind::Profile) {
            // An entry of a profile whose name has no length goes on below and is treated like one
            // of any other file. The figures are moved away only when the loop then continues.
            if (const std::optional<int> length = LengthOfEntry(entryName, name)) {
                AddProfileEntry(file.Profile, item, name, *length, failed, errorMessage, std::move(figures));
                continue;
            }
        }
        const std::optional<Workload> workload = WorkloadOfEntry(entryName, name);
        if (!workload) {
            // A benchmark that is not of a known workload is kept under its full name; when it
            // failed, it has the message and no figures.
            OtherEntry other{entryName, std::nullopt, errorMessage};
            if (!failed) other.Figures = std::move(figures);
            file.Others.push_back(std::move(other));
            continue;
        }
        if (item.value("label", "") == "baseline" || name == BaselineName) {
            // A second baseline of the same workload replaces the first, and a failed one changes
            // nothing.
            if (!failed) file.Baseline[*workload] = std::move(figures);
            continue;
        }
        // Must be called before the result or the failure is stored, since it picks the record by
        // what is still unset. Nothing is added to the list in the rest of this round, so the
        // reference stays valid.
        CandidateResult& candidate = collector.RecordFor(name, *workload);
        if (const auto row = item.find("family_index"); row != item.end() && row->is_number_integer()) {
            candidate.Row = row->get<int>();
        }
        if (const auto digit = item.find("alignment_digit");
            digit != item.end() && digit->is_number_integer()) {
            const int value = digit->get<int>();
            if (value >= 0 && value < 16) candidate.Digit = HexDigitText(value);
        }
        if (failed) {
            // Marks the workload as taken, so that a later entry of the same name and workload
            // gets a record of its own.
            candidate.Failed[*workload] = true;
            if (candidate.ErrorMessage.empty()) candidate.ErrorMessage = errorMessage;
            continue;
        }
        WorkloadResult result;
        if (const std::optional<double> score = OptionalNumber(item, "score")) {
            // The range check above has limited the score to what an int can hold, so the cast
            // cannot overflow.
            result.Score = static_cast<int>(std::llround(*score));
        }
        result.Figures = std::move(figures);
        ReadNetAndStanding(item, result);
        candidate.Workloads[*workload] = std::move(result);
    }
    return file;
}

}  // namespace

}  // namespace casewright
