#include "store/StoreImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "form/ResultFileReader.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "results/BenchmarkJson.h"
#include "results/CompareRuns.h"
#include "results/RankStatistics.h"
#include "store/ContentHash.h"
#include "store/RunDate.h"

namespace casewright::store {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Why a file is refused: the reason the report gives.
struct Refusal {
    std::string Reason;
};

[[noreturn]] void Foreign(const std::string& why) {
    throw Refusal{"not one of the program's files (" + why + ")"};
}
[[noreturn]] void Damaged(std::size_t line, const std::string& why) {
    throw Refusal{"damaged block at line " + std::to_string(line) + ": " + why};
}

enum class FileKind { ValidationResults, BenchmarkResults, BenchmarkJson, RankJson, ProfileJson };

struct NamedFile {
    FileKind Kind;
    std::string Tag;
};

// The program's file names: UpperCase_<version>_Validation_<tag>.txt,
// UpperCase_<version>_Benchmark_<tag>.txt, and the JSON files beside them,
// UpperCase_<version>_Benchmark_<tag>_<yyyymmdd-hhmmss>.json, ..._Rank_... and ..._Profile_... .
std::optional<NamedFile> KindByName(const std::string& name) {
    static const std::regex json(R"(UpperCase_[^_]+_(Benchmark|Rank|Profile)_(.+)_\d{8}-\d{6}\.json)");
    static const std::regex text(R"(UpperCase_[^_]+_(Validation|Benchmark)_(.+)\.txt)");
    std::smatch m;
    if (std::regex_match(name, m, json))
        return NamedFile{m[1] == "Rank"      ? FileKind::RankJson
                         : m[1] == "Profile" ? FileKind::ProfileJson
                                             : FileKind::BenchmarkJson,
                         m[2]};
    if (std::regex_match(name, m, text))
        return NamedFile{m[1] == "Validation" ? FileKind::ValidationResults : FileKind::BenchmarkResults, m[2]};
    return std::nullopt;
}

// What a run brings to the store before its rows.
struct RunHead {
    std::string Kind;
    std::string Date;
    std::string ProgramVersion;
    std::optional<std::string> MemoryManager;
    std::optional<std::string> ContextJson;
    std::optional<std::string> WarningsJson;
    std::optional<double> Drift[2];
    std::string Processor;
    std::optional<std::int64_t> LogicalCpus;
    std::optional<double> ClockMhz;
    std::string Hash;
    // A Rank: how it ended, whether it resolved its members (RankResolves), and the report's
    // note when it did not.
    std::optional<std::string> RankEnd;
    std::optional<bool> RankResolved;
    std::string Note;
};

struct ResultRow {
    std::string Candidate;
    std::string Digit;
    int Workload = 1;
    std::optional<std::int64_t> Score;
    std::optional<double> BestNs, MedianNs, ErrPercent, NetNs, LowNs, HighNs;
    std::optional<std::string> TimesJson;
    std::optional<std::int64_t> Place, Group;  // a Rank's standing
    std::optional<double> SlowerPercent;
};

// A profile's member at one length.
struct ProfileRow {
    std::string Candidate;
    std::string Digit;
    int Length = 0;
    double BestNs = 0;
    std::optional<double> MedianNs, ErrPercent, NetNs, LowNs, HighNs;
    std::optional<std::int64_t> Group, Place;
    std::optional<std::string> TimesJson;
};

struct VerdictRow {
    std::string Candidate;
    std::string Digit;
    bool Passed = false;
    std::optional<std::string> Message;
};

struct ParsedRun {
    RunHead Head;
    std::vector<ResultRow> Results;
    std::vector<ProfileRow> Profile;
    std::vector<VerdictRow> Verdicts;
};

template <class T>
SqlValue Value(const std::optional<T>& value) {
    if (!value) return std::monostate{};
    if constexpr (std::is_same_v<T, std::string>) return *value;
    else if constexpr (std::is_floating_point_v<T>) return static_cast<double>(*value);
    else return static_cast<std::int64_t>(*value);
}

// --- Reading a file -------------------------------------------------------------------------

// What the store reads of a file at most; the program's own files are far smaller.
constexpr std::size_t MaxFileBytes = std::size_t{64} << 20;

const char* KindOfNode(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

[[noreturn]] void Unreadable(const char* what, int error) {
    throw Refusal{std::string(what) + ": " + std::strerror(error)};
}

// The file's whole text, if it is a regular file (or a symbolic link to one) of at most
// MaxFileBytes. Anything else is refused without reading it: a FIFO or a device would block
// the import or never end. Opened without blocking, and checked again once open, since the
// name may have changed what it names in between.
std::string ReadRegularFile(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) Unreadable("it cannot be read", errno);
    const bool link = S_ISLNK(named.st_mode);
    if (link && ::stat(path.c_str(), &named) != 0) Unreadable("a symbolic link whose target cannot be read", errno);
    if (!S_ISREG(named.st_mode))
        throw Refusal{std::string("not a regular file (") + (link ? "a symbolic link to " : "") +
                      KindOfNode(named.st_mode) + ")"};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Unreadable("it cannot be opened", errno);
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } const closer{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) Unreadable("it cannot be read", errno);
    if (!S_ISREG(opened.st_mode))
        throw Refusal{std::string("not a regular file (") + KindOfNode(opened.st_mode) + ")"};
    const auto tooLarge = [] {
        throw Refusal{"larger than the import's limit of " + std::to_string(MaxFileBytes >> 20) + " MiB"};
    };
    if (static_cast<std::uintmax_t>(opened.st_size) > MaxFileBytes) tooLarge();
    std::string text;
    text.resize(static_cast<std::size_t>(opened.st_size) + 1);
    std::size_t size = 0;
    // One byte more than the limit tells a file that grew past it while being read.
    for (;;) {
        if (size == text.size()) {
            if (size > MaxFileBytes) tooLarge();
            text.resize(std::min(text.size() * 2, MaxFileBytes + 1));
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Unreadable("it cannot be read", errno);
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    if (size > MaxFileBytes) tooLarge();
    text.resize(size);
    return text;
}

// A file's text is stored only as valid UTF-8 without NUL bytes, alike on both backends (a
// server refuses the one and cuts at the other): the first line that breaks it refuses the file.
void CheckText(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\0') throw Refusal{"line " + std::to_string(line) + " holds a NUL byte"};
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) throw Refusal{"line " + std::to_string(line) + " is not valid UTF-8"};
        if (text[i] == '\n') ++line;
        i += length;
    }
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0 || text[i] == '\0') return false;
        i += length;
    }
    return true;
}

// --- Limits of what is stored ---------------------------------------------------------------

// Texts longer than these are stored cut, ended by CutMark: a candidate name, and any other
// text (a processor, a message, a warning).
constexpr std::size_t MaxNameBytes = 128;
constexpr std::size_t MaxTextBytes = 1024;
constexpr std::size_t MaxWarnings = 100;
constexpr std::size_t MaxContextBytes = std::size_t{64} << 10;
constexpr const char* CutMark = "[...]";
// A name that is no candidate's of the program is stored with this after it.
constexpr const char* UnknownMark = " (unknown)";
std::string Cut(const std::string& text, std::size_t limit) { return CutText(text, limit, CutMark); }

// The program's candidates by name: its table and the extra table.
bool IsCandidateName(const std::string& name) {
    static const std::map<std::string, bool, std::less<>> names = [] {
        std::map<std::string, bool, std::less<>> known;
        for (const CandidateRow& row : CandidateTable()) known.emplace(row.Name, true);
        for (const ExtraCandidateRow& extra : ExtraCandidateTable()) known.emplace(extra.Row.Name, true);
        return known;
    }();
    return names.count(name) != 0;
}

std::string StoredName(const std::string& name) {
    if (IsCandidateName(name)) return name;
    return Cut(name, MaxNameBytes) + UnknownMark;
}

// Every text a run stores cut to its limit, and every name no candidate's marked.
void LimitTexts(ParsedRun& run) {
    RunHead& h = run.Head;
    h.Date = Cut(h.Date, MaxTextBytes);
    h.ProgramVersion = Cut(h.ProgramVersion, MaxTextBytes);
    h.Processor = Cut(h.Processor, MaxTextBytes);
    if (h.MemoryManager) h.MemoryManager = Cut(*h.MemoryManager, MaxTextBytes);
    for (ResultRow& r : run.Results) r.Candidate = StoredName(r.Candidate);
    for (ProfileRow& p : run.Profile) p.Candidate = StoredName(p.Candidate);
    for (VerdictRow& v : run.Verdicts) {
        v.Candidate = StoredName(v.Candidate);
        if (v.Message) v.Message = Cut(*v.Message, MaxTextBytes);
    }
}

// --- Result files ---------------------------------------------------------------------------

// The runs of a result file, read by the program's own reader of the file its blocks are
// appended to; each block is known by its text and the machine's tag.
std::vector<ParsedRun> ReadResultRuns(const std::string& text, FileKind kind, const std::string& tag) {
    std::vector<ResultBlockRecord> blocks;
    try {
        blocks = ReadResultBlocks(text, kind == FileKind::ValidationResults ? ResultKind::Validation : ResultKind::Benchmark);
    } catch (const ResultFileError& error) {
        switch (error.Kind()) {
            case ResultFileError::Fault::Foreign: Foreign(error.Reason());
            case ResultFileError::Fault::Damaged: Damaged(error.Line(), error.Reason());
            case ResultFileError::Fault::OutOfRange: throw Refusal{error.what()};
        }
        throw;
    }
    std::vector<ParsedRun> runs;
    for (const ResultBlockRecord& block : blocks) {
        ParsedRun& run = runs.emplace_back();
        run.Head.Kind = block.Kind == ResultKind::Validation ? "validation" : "benchmark";
        run.Head.Date = block.Environment.Date;
        run.Head.ProgramVersion = block.Environment.ProgramVersion;
        run.Head.Processor = block.Environment.CpuDescription;
        if (!block.Environment.MemoryManagerName.empty()) run.Head.MemoryManager = block.Environment.MemoryManagerName;
        run.Head.Hash = ContentKey("block", block.Text, tag);
        for (const ReportLineRecord& line : block.Lines) {
            using Form = ReportLineRecord::Form;
            switch (line.Is) {
                case Form::Text:
                case Form::Listing: break;
                case Form::Verdict:
                    run.Verdicts.push_back({line.Name, line.Digit, line.Passed,
                                            line.Passed ? std::nullopt : std::optional<std::string>("failed validation")});
                    break;
                case Form::BenchmarkFailure:
                    run.Verdicts.push_back({line.Name, line.Digit, false, std::string("failed in the benchmark")});
                    break;
                case Form::Scores:
                    for (int w = 1; w <= 2; ++w) {
                        ResultRow row;
                        row.Candidate = line.Name;
                        row.Digit = line.Digit;
                        row.Workload = w;
                        row.Score = w == 1 ? line.Bench1 : line.Bench2;
                        run.Results.push_back(std::move(row));
                    }
                    break;
            }
        }
    }
    return runs;
}

// --- JSON files -----------------------------------------------------------------------------

// A list of times as JSON text, each number in its shortest exact form ("[10.0,10.125]").
std::string TimesJson(const std::vector<double>& times) {
    std::string text = "[";
    for (double t : times) {
        if (text.size() > 1) text += ',';
        if (!std::isfinite(t)) {
            text += "null";
            continue;
        }
        char number[32];
        const auto end = std::to_chars(number, number + sizeof number, t).ptr;
        const std::string_view written(number, static_cast<std::size_t>(end - number));
        text += written;
        if (written.find_first_of(".e") == std::string_view::npos) text += ".0";
    }
    return text + "]";
}

// A stored row's times from a record's figures: a result row's of a workload, a profile row's of
// one length alike.
template <class Row>
void FillTimes(Row& row, const WorkloadResult& result) {
    const WorkloadFigures& f = result.Figures;
    row.BestNs = f.BestNs;
    if (f.SpreadKnown) {
        row.MedianNs = f.MedianNs;
        row.ErrPercent = f.ErrPercent;
    }
    row.NetNs = result.NetNs;
    if (f.Interval) {
        row.LowNs = f.Interval->LowNs;
        row.HighNs = f.Interval->HighNs;
    }
    if (!f.RepetitionNs.empty()) row.TimesJson = TimesJson(f.RepetitionNs);
}

const char* KindWord(RunKind kind) {
    switch (kind) {
        case RunKind::Benchmark: return "a Benchmark";
        case RunKind::Rank: return "a Rank";
        case RunKind::Profile: return "a profile";
    }
    return "a Benchmark";
}

// What a profile file holds besides its entries "NAME/len:N" is refused rather than passed
// over: a workload's entry would be a second kind of run in one file, and an entry whose length
// the reader did not take ("/len:99999", "/len:007") a length out of the profile's range.
void CheckProfileEntries(const RunResults& results) {
    if (!results.Candidates.empty())
        throw Refusal{"entry \"" + Cut(WorkloadEntryName(results.Candidates[0].Name, Workload::Bench1), MaxNameBytes) +
                      "\": a workload's entry in a profile file"};
    for (const OtherEntry& other : results.Others)
        if (other.Name.find("/len:") != std::string::npos)
            throw Refusal{"entry \"" + Cut(other.Name, MaxNameBytes) + "\": its length is not one of 0 to " +
                          std::to_string(ProfileMaxLength)};
}

// The run of a JSON file, read by the program's own reader in one parse: it refuses a text with
// a NUL character and a figure out of range or sign, naming the entry; the store takes its records
// and the context as the file has it.
ParsedRun ReadJsonRun(const std::string& text, const std::string& path, const std::string& tag, FileKind kind,
                      std::size_t& entries) {
    RunResults results;
    try {
        results = ParseBenchmarkJson(text, path);
    } catch (const BenchmarkJsonError& error) {
        switch (error.Kind()) {
            case BenchmarkJsonError::Fault::NoJson: Foreign("it is no JSON text");
            case BenchmarkJsonError::Fault::NoResults: Foreign("it has no context and benchmarks");
            case BenchmarkJsonError::Fault::Refused: throw Refusal{error.Reason()};
            case BenchmarkJsonError::Fault::Damaged: break;
        }
        Foreign(error.what());
    } catch (const Error& error) {
        Foreign(error.what());
    }
    if (!results.Outline.ContextJson) Foreign("it has no context and benchmarks");
    const RunKind named = kind == FileKind::RankJson      ? RunKind::Rank
                          : kind == FileKind::ProfileJson ? RunKind::Profile
                                                          : RunKind::Benchmark;
    if (results.Context.Kind != named)
        Foreign(std::string(KindWord(results.Context.Kind)) + " file under " + KindWord(named) + " file's name");
    const bool rank = named == RunKind::Rank;
    const bool profile = named == RunKind::Profile;
    if (profile) CheckProfileEntries(results);
    const ExportContext& context = results.Context;
    ParsedRun run;
    RunHead& head = run.Head;
    head.Kind = rank ? "rank" : profile ? "profile" : "benchmark json";
    head.Date = context.Date;
    head.ProgramVersion = context.Run.ProgramVersion;
    // As the result files do, the store names only a manager chosen instead of the default.
    if (context.MemoryManager != "default") head.MemoryManager = context.MemoryManager;
    // The warnings are stored once, in their own column, each cut to the limit of a text.
    if (results.Outline.ListsWarnings) {
        Json kept = Json::array();
        for (const std::string& w : context.Run.Warnings) {
            if (kept.size() == MaxWarnings) {
                kept.push_back(std::to_string(context.Run.Warnings.size() - MaxWarnings) + " more warnings " + CutMark);
                break;
            }
            kept.push_back(Cut(w, MaxTextBytes));
        }
        head.WarningsJson = kept.dump();
    }
    head.ContextJson = *results.Outline.ContextJson;
    if (head.ContextJson->size() > MaxContextBytes || (head.WarningsJson && head.WarningsJson->size() > MaxContextBytes))
        throw Refusal{"its context is larger than the limit of " + std::to_string(MaxContextBytes >> 10) + " KiB"};
    head.Drift[0] = context.DriftPercent[Workload::Bench1];
    head.Drift[1] = context.DriftPercent[Workload::Bench2];
    head.Processor = context.CpuDescription;
    // A count of 0 is a context that did not know it.
    if (context.Run.LogicalCpus > 0) head.LogicalCpus = context.Run.LogicalCpus;
    else if (context.NumCpus > 0) head.LogicalCpus = context.NumCpus;
    if (context.MhzPerCpu > 0) head.ClockMhz = context.MhzPerCpu;
    head.Hash = ContentKey("file", text, tag);
    entries = results.Outline.Entries;
    if (rank || profile) {
        // A file without rank_end ran to its budget; one without its blocks split its rounds in
        // the statistics' own count.
        std::string end = context.RankEnd;
        if (end.empty()) end = "budget";
        const std::size_t members = profile ? results.Profile.Members.size() : results.Candidates.size();
        const std::string what = profile ? "profile" : "Rank";
        const auto blocks = static_cast<std::size_t>(context.Blocks.value_or(
            std::min<std::int64_t>(context.Rounds.value_or(0), static_cast<std::int64_t>(RankBlocks))));
        const std::size_t needed = MinimumResolvingBlocks(members > 0 ? members - 1 : 0, SignificanceLevel);
        head.RankEnd = end;
        head.RankResolved = (end == "resolved" || end == "budget") && blocks >= needed;
        if (end == "stopped") head.Note = "a stopped " + what;
        else if (end == "worker_failed") head.Note = "a " + what + " whose worker failed";
        else if (end != "resolved" && end != "budget") head.Note = "a " + what + " that ended \"" + end + "\"";
        if (blocks < needed)
            head.Note += (head.Note.empty() ? "a short " + what : std::string(", short")) + ": " + std::to_string(blocks) +
                         (blocks == 1 ? " block of rounds, " : " blocks of rounds, ") + std::to_string(members) +
                         (members == 1 ? " candidate needs " : " candidates need ") + std::to_string(needed);
        if (!*head.RankResolved) head.Note += "; its figures count only where no other run gives one";
    }
    for (const CandidateResult& candidate : results.Candidates) {
        bool failed = false;
        for (Workload w : AllWorkloads) {
            failed = failed || candidate.Failed[w];
            const auto& result = candidate.Workloads[w];
            if (!result) continue;
            ResultRow row;
            row.Candidate = candidate.Name;
            row.Digit = candidate.Digit;
            row.Workload = static_cast<int>(WorkloadIndex(w)) + 1;
            if (result->Score) row.Score = *result->Score;
            FillTimes(row, *result);
            if (result->Standing) {
                row.Place = static_cast<std::int64_t>(result->Standing->Place);
                row.Group = static_cast<std::int64_t>(result->Standing->Group);
                row.SlowerPercent = result->Standing->SlowerPercent;
            }
            run.Results.push_back(std::move(row));
        }
        if (failed) run.Verdicts.push_back({candidate.Name, candidate.Digit, false, candidate.ErrorMessage});
    }
    for (const ProfileMember& member : results.Profile.Members) {
        bool failed = false;
        for (std::size_t i = 0; i < results.Profile.Lengths.size(); ++i) {
            const WorkloadResult* result = i < member.ByLength.size() && member.ByLength[i] ? &*member.ByLength[i] : nullptr;
            if (!result) {
                failed = true;
                continue;
            }
            ProfileRow& row = run.Profile.emplace_back();
            row.Candidate = member.Name;
            row.Digit = member.Digit;
            row.Length = results.Profile.Lengths[i].Length;
            FillTimes(row, *result);
            if (result->Standing) {
                row.Group = static_cast<std::int64_t>(result->Standing->Group);
                row.Place = static_cast<std::int64_t>(result->Standing->Place);
            }
        }
        // A member without figures at a length failed there.
        if (failed)
            run.Verdicts.push_back({member.Name, member.Digit, false,
                                    member.ErrorMessage.empty() ? "failed in the length profile" : member.ErrorMessage});
    }
    return run;
}

// --- Writing --------------------------------------------------------------------------------

std::int64_t MachineId(Database& database, const std::string& tag, const RunHead& head) {
    const std::vector<SqlRow> rows = database.Query(
        "INSERT INTO machines (tag, processor, logical_cpus, clock_mhz) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (tag) DO UPDATE SET processor = COALESCE(machines.processor, excluded.processor), "
        "logical_cpus = COALESCE(machines.logical_cpus, excluded.logical_cpus), "
        "clock_mhz = COALESCE(machines.clock_mhz, excluded.clock_mhz) RETURNING id",
        {tag, head.Processor.empty() ? SqlValue{} : SqlValue{head.Processor}, Value(head.LogicalCpus),
         Value(head.ClockMhz)});
    return std::get<std::int64_t>(rows.at(0).at(0));
}

// Many rows per statement: one round trip to a server for dozens of rows. Statements of 64
// rows, and the rest in statements of powers of two, so that an import runs a few statement
// texts, each prepared once, whatever its numbers of rows.
void InsertRows(Database& database, const std::string& head, std::size_t columns,
                const std::vector<std::vector<SqlValue>>& rows) {
    constexpr std::size_t RowsPerStatement = 64;
    for (std::size_t start = 0; start < rows.size();) {
        std::size_t count = RowsPerStatement;
        while (count > rows.size() - start) count /= 2;
        std::string sql = head + " VALUES ";
        std::vector<SqlValue> parameters;
        parameters.reserve(count * columns);
        for (std::size_t r = start; r < start + count; ++r) {
            sql += r == start ? "(" : ", (";
            for (std::size_t c = 0; c < columns; ++c) {
                parameters.push_back(rows[r][c]);
                sql += (c ? ", $" : "$") + std::to_string(parameters.size());
            }
            sql += ")";
        }
        database.Query(sql, parameters);
        start += count;
    }
}

// Stores the run unless its content is; whether it was added.
bool StoreRun(Database& database, const std::string& tag, const std::string& path, const ParsedRun& run) {
    const RunHead& h = run.Head;
    const std::int64_t machine = MachineId(database, tag, h);
    const std::vector<SqlRow> added = database.Query(
        "INSERT INTO runs (machine_id, kind, run_date, program_version, memory_manager, context_json, "
        "warnings_json, drift_pct_bench1, drift_pct_bench2, source_file, content_hash, rank_end, rank_resolved) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) ON CONFLICT (content_hash) DO NOTHING RETURNING id",
        {machine, h.Kind, NormalisedRunDate(h.Date), h.ProgramVersion, Value(h.MemoryManager), Value(h.ContextJson),
         Value(h.WarningsJson), Value(h.Drift[0]), Value(h.Drift[1]), path, h.Hash, Value(h.RankEnd),
         h.RankResolved ? SqlValue{std::int64_t{*h.RankResolved ? 1 : 0}} : SqlValue{}});
    if (added.empty()) return false;
    const std::int64_t id = std::get<std::int64_t>(added[0][0]);
    std::vector<std::vector<SqlValue>> rows;
    rows.reserve(run.Results.size());
    for (const ResultRow& r : run.Results) {
        rows.push_back({id, r.Candidate, r.Digit.empty() ? SqlValue{} : SqlValue{r.Digit}, std::int64_t{r.Workload},
                        Value(r.Score), Value(r.BestNs), Value(r.MedianNs), Value(r.ErrPercent), Value(r.NetNs),
                        Value(r.TimesJson), Value(r.LowNs), Value(r.HighNs), Value(r.Place), Value(r.Group),
                        Value(r.SlowerPercent)});
    }
    InsertRows(database,
               "INSERT INTO results (run_id, candidate, digit, workload, score, best_ns, median_ns, err_pct, "
               "net_ns, times_json, ci_low_ns, ci_high_ns, rank_place, rank_group, slower_pct)",
               15, rows);
    // The machine's best figures gain the run's. Grouped first, since one run may time a
    // candidate twice, and in key order, so that importers of one machine's files on a server
    // lock its rows in the same order.
    if (!run.Results.empty() && h.RankResolved == false) {
        // A Rank that did not resolve its members: its figures are kept apart.
        database.Query(
            "INSERT INTO machine_figures (machine_id, workload, candidate, short_best_ns) "
            "SELECT r.machine_id, x.workload, x.candidate, MIN(x.best_ns) "
            "FROM results x JOIN runs r ON r.id = x.run_id WHERE x.run_id = $1 "
            "GROUP BY r.machine_id, x.workload, x.candidate ORDER BY r.machine_id, x.workload, x.candidate "
            "ON CONFLICT (machine_id, workload, candidate) DO UPDATE SET "
            "short_best_ns = CASE WHEN machine_figures.short_best_ns IS NULL OR "
            "excluded.short_best_ns < machine_figures.short_best_ns "
            "THEN excluded.short_best_ns ELSE machine_figures.short_best_ns END",
            {id});
    } else if (!run.Results.empty()) {
        database.Query(
            "INSERT INTO machine_figures (machine_id, workload, candidate, best_ns, score) "
            "SELECT r.machine_id, x.workload, x.candidate, MIN(x.best_ns), MIN(x.score) "
            "FROM results x JOIN runs r ON r.id = x.run_id WHERE x.run_id = $1 "
            "GROUP BY r.machine_id, x.workload, x.candidate ORDER BY r.machine_id, x.workload, x.candidate "
            "ON CONFLICT (machine_id, workload, candidate) DO UPDATE SET "
            "best_ns = CASE WHEN machine_figures.best_ns IS NULL OR excluded.best_ns < machine_figures.best_ns "
            "THEN excluded.best_ns ELSE machine_figures.best_ns END, "
            "score = CASE WHEN machine_figures.score IS NULL OR excluded.score < machine_figures.score "
            "THEN excluded.score ELSE machine_figures.score END",
            {id});
    }
    rows.clear();
    for (const ProfileRow& p : run.Profile) {
        rows.push_back({id, p.Candidate, p.Digit.empty() ? SqlValue{} : SqlValue{p.Digit}, std::int64_t{p.Length},
                        p.BestNs, Value(p.MedianNs), Value(p.ErrPercent), Value(p.NetNs), Value(p.LowNs),
                        Value(p.HighNs), Value(p.Group), Value(p.Place), Value(p.TimesJson)});
    }
    InsertRows(database,
               "INSERT INTO profile_results (run_id, candidate, digit, string_length, best_ns, median_ns, err_pct, "
               "net_ns, ci_low_ns, ci_high_ns, rank_group, rank_place, times_json)",
               13, rows);
    rows.clear();
    for (const VerdictRow& v : run.Verdicts) {
        rows.push_back({id, v.Candidate, v.Digit.empty() ? SqlValue{} : SqlValue{v.Digit},
                        std::int64_t{v.Passed ? 1 : 0}, Value(v.Message)});
    }
    InsertRows(database, "INSERT INTO verdicts (run_id, candidate, digit, passed, message)", 5, rows);
    return true;
}

std::string Plural(int count, const char* unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

}  // namespace

std::string ImportReport::Text() const {
    switch (Outcome) {
        case ImportOutcome::Refused: return Path + ": refused: " + Reason;
        case ImportOutcome::AlreadyThere: return Path + ": already there";
        case ImportOutcome::Added: break;
    }
    std::string text = Path + ": added " + Plural(Added, Json ? "entry" : "block");
    if (Json && Added != 1) text = Path + ": added " + std::to_string(Added) + " entries";
    if (AlreadyThere > 0) text += ", " + std::to_string(AlreadyThere) + " already there";
    if (!Note.empty()) text += " (" + Note + ")";
    return text;
}

ImportReport ImportFile(Database& database, const std::string& path, const ImportProbe& probe) {
    ImportReport report;
    report.Path = path;
    try {
        const std::optional<NamedFile> named = KindByName(fs::path(path).filename().string());
        if (!named) Foreign("its name is not one the program gives its files");
        // The path is stored with its runs, so it is held to the rule of their texts.
        if (!IsUtf8(path)) throw Refusal{"its path is not valid UTF-8"};
        const std::string text = ReadRegularFile(path);
        CheckText(text);
        std::vector<ParsedRun> runs;
        std::size_t entries = 0;
        report.Json = named->Kind == FileKind::BenchmarkJson || named->Kind == FileKind::RankJson ||
                      named->Kind == FileKind::ProfileJson;
        if (report.Json) runs.push_back(ReadJsonRun(text, path, named->Tag, named->Kind, entries));
        else runs = ReadResultRuns(text, named->Kind, named->Tag);
        for (ParsedRun& run : runs) LimitTexts(run);
        try {
            Transaction transaction(database);
            for (const ParsedRun& run : runs) {
                if (StoreRun(database, named->Tag, path, run)) ++report.Added;
                else ++report.AlreadyThere;
                if (probe) probe();
            }
            // A file that added nothing leaves the store as it was (no machine without runs).
            if (report.Added) transaction.Commit();
        } catch (const Error& error) {
            // Rolled back by now; the message says which file the store failed on.
            throw Error(path + ": " + error.what());
        }
        if (report.Json && report.Added) report.Added = static_cast<int>(entries);
        if (report.Json && !runs.empty()) report.Note = runs[0].Head.Note;
        report.Outcome = report.Added ? ImportOutcome::Added : ImportOutcome::AlreadyThere;
        if (report.Json) report.AlreadyThere = 0;
    } catch (const Refusal& refusal) {
        report.Outcome = ImportOutcome::Refused;
        report.Reason = refusal.Reason;
        report.Added = report.AlreadyThere = 0;
    }
    return report;
}

std::vector<ImportReport> ImportPaths(Database& database, const std::vector<std::string>& paths,
                                      const std::function<void(const ImportReport&)>& each) {
    std::vector<ImportReport> reports;
    const auto add = [&](ImportReport report) {
        if (each) each(report);
        reports.push_back(std::move(report));
    };
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            std::vector<std::string> files;
            // A subdirectory that cannot be read is passed over rather than ending the import.
            fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
            for (; !error && it != end; it.increment(error)) {
                std::error_code kind;
                if (it->is_regular_file(kind) && KindByName(it->path().filename().string()))
                    files.push_back(it->path().string());
            }
            std::sort(files.begin(), files.end());
            for (const std::string& file : files) add(ImportFile(database, file));
            if (error) {
                ImportReport unread;
                unread.Path = path;
                unread.Reason = "the directory cannot be read to its end: " + error.message();
                add(std::move(unread));
            }
        } else if (fs::exists(path, error)) {
            add(ImportFile(database, path));
        } else {
            ImportReport missing;
            missing.Path = path;
            missing.Reason = "no such file or directory";
            add(std::move(missing));
        }
    }
    return reports;
}

}  // namespace casewright::store
