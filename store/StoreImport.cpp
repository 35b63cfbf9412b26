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
#include <limits>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "form/ReportLine.h"
#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "platform/Files.h"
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

enum class FileKind { ValidationResults, BenchmarkResults, BenchmarkJson, RankJson };

struct NamedFile {
    FileKind Kind;
    std::string Tag;
};

// The program's file names: UpperCase_<version>_Validation_<tag>.txt,
// UpperCase_<version>_Benchmark_<tag>.txt, and the JSON files beside them,
// UpperCase_<version>_Benchmark_<tag>_<yyyymmdd-hhmmss>.json and ..._Rank_... .
std::optional<NamedFile> KindByName(const std::string& name) {
    static const std::regex json(R"(UpperCase_[^_]+_(Benchmark|Rank)_(.+)_\d{8}-\d{6}\.json)");
    static const std::regex text(R"(UpperCase_[^_]+_(Validation|Benchmark)_(.+)\.txt)");
    std::smatch m;
    if (std::regex_match(name, m, json))
        return NamedFile{m[1] == "Rank" ? FileKind::RankJson : FileKind::BenchmarkJson, m[2]};
    if (std::regex_match(name, m, text))
        return NamedFile{m[1] == "Validation" ? FileKind::ValidationResults : FileKind::BenchmarkResults, m[2]};
    return std::nullopt;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::optional<std::int64_t> Whole(const std::string& text) {
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

bool IsDigit(const std::string& digit) {
    return digit.size() == 1 && std::string_view("0123456789ABCDEF").find(digit[0]) != std::string_view::npos;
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

// The length of the valid UTF-8 sequence at `at`, or 0 where none starts: no overlong forms,
// no surrogates, nothing above U+10FFFF (what a PostgreSQL server accepts as UTF8).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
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
// The program's scores are ints; times per call beyond 1000 s and counts beyond these are no
// measurement.
constexpr double MaxScore = std::numeric_limits<std::int32_t>::max();
constexpr double MaxNs = 1e12;
constexpr double MaxPercent = 1e6;
constexpr double MaxCpus = 1 << 20;
constexpr double MaxMhz = 1e6;

std::string Cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a whole character
    text.resize(end);
    return text + CutMark;
}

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

std::string NumberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value < 0 ? "-infinity" : "infinity";
    char number[32];
    // Whole numbers as digits (5000000000, not 5e+09).
    const bool whole = std::fabs(value) < 1e16 && value == std::floor(value);
    const auto end = whole ? std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 0).ptr
                           : std::to_chars(number, number + sizeof number, value).ptr;
    return std::string(number, end);
}

// Refuses the file when `value` lies outside [low, high]; `where` names the line or entry.
void CheckRange(const std::string& where, const char* what, std::optional<double> value, double low, double high) {
    if (!value || (std::isfinite(*value) && *value >= low && *value <= high)) return;
    throw Refusal{where + ": its " + what + " " + NumberText(*value) + " is out of range (" + NumberText(low) +
                  " to " + NumberText(high) + ")"};
}

// Every text a run stores cut to its limit, and every name no candidate's marked.
void LimitTexts(ParsedRun& run) {
    RunHead& h = run.Head;
    h.Date = Cut(h.Date, MaxTextBytes);
    h.ProgramVersion = Cut(h.ProgramVersion, MaxTextBytes);
    h.Processor = Cut(h.Processor, MaxTextBytes);
    if (h.MemoryManager) h.MemoryManager = Cut(*h.MemoryManager, MaxTextBytes);
    for (ResultRow& r : run.Results) r.Candidate = StoredName(r.Candidate);
    for (VerdictRow& v : run.Verdicts) {
        v.Candidate = StoredName(v.Candidate);
        if (v.Message) v.Message = Cut(*v.Message, MaxTextBytes);
    }
}

// --- Result files ---------------------------------------------------------------------------

struct Header {
    std::string Kind;  // "validation" or "benchmark"
    std::string Date;
    std::string Version;
};

std::optional<Header> ReadHeader(const std::string& line) {
    static const std::regex header(
        R"re(\[(.*)\] Running "(.*)" (validation|benchmark) version (.*) with compiler settings: "(.*)"\.)re");
    std::smatch m;
    if (!std::regex_match(line, m, header)) return std::nullopt;
    return Header{m[3], m[1], m[4]};
}

void ReadEnvironment(const std::string& line, const std::string& kind, std::size_t number, RunHead& head) {
    // The processor's text is the shortest that leaves a well-formed rest, so that a memory
    // manager's part is not taken for the end of it.
    static const std::regex environment(R"re(OS: "(.*)"\. CPU :"(.*?)"\.(?: Memory manager: "(.*)"\.)?)re");
    std::smatch m;
    if (!std::regex_match(line, m, environment)) Damaged(number, "the second line of a block is no environment line");
    std::string cpu = m[2];
    if (kind == "benchmark") {
        // The benchmark line gives the processor twice: "cpu / cpu".
        if (cpu.size() >= 3 && cpu.size() % 2 == 1) {
            const std::size_t half = (cpu.size() - 3) / 2;
            if (cpu.compare(half, 3, " / ") == 0 && cpu.compare(0, half, cpu, half + 3, half) == 0)
                cpu.resize(half);
        }
    }
    head.Processor = cpu;
    if (m[3].matched) head.MemoryManager = m[3].str();
}

// One line of the report: results, a verdict, an alignment listing (nothing to store) or text
// the user typed (no TAB: nothing to store).
void ReadReportLine(const std::string& line, std::size_t number, ParsedRun& run) {
    if (line.find('\t') == std::string::npos) return;
    const std::vector<std::string> f = Fields(line);
    if (f[0].empty() || !IsDigit(f[1])) Damaged(number, "a report line without a candidate name and alignment digit");
    if (f.size() == 2) return;
    if (f.size() == 3 && (f[2] == "Passed" || f[2] == "Failed")) {
        run.Verdicts.push_back({f[0], f[1], f[2] == "Passed",
                                f[2] == "Passed" ? std::nullopt : std::optional<std::string>("failed validation")});
        return;
    }
    if (f.size() == 5 && f[2] == "Failed" && f[3] == "9999" && f[4] == "9999") {
        run.Verdicts.push_back({f[0], f[1], false, std::string("failed in the benchmark")});
        return;
    }
    if (f.size() == 5) {
        const auto one = Whole(f[2]), two = Whole(f[3]), total = Whole(f[4]);
        if (one && two && total) {
            const std::string where = "line " + std::to_string(number);
            CheckRange(where, "Bench1 score", static_cast<double>(*one), 0, MaxScore);
            CheckRange(where, "Bench2 score", static_cast<double>(*two), 0, MaxScore);
            CheckRange(where, "total score", static_cast<double>(*total), 0, 2 * MaxScore);
            ResultRow bench1{f[0], f[1], 1, one, {}, {}, {}, {}, {}, {}, {}};
            ResultRow bench2{f[0], f[1], 2, two, {}, {}, {}, {}, {}, {}, {}};
            run.Results.push_back(std::move(bench1));
            run.Results.push_back(std::move(bench2));
            return;
        }
    }
    Damaged(number, "a report line of no known format");
}

// A header line, or a line that was meant to be one: "[date] Running "...".
bool LooksLikeHeader(const std::string& line) {
    return !line.empty() && line[0] == '[' && line.find("] Running \"") != std::string::npos;
}

// A block is its header line, the environment line, the report's lines and one empty line. The
// report may hold empty lines of its own (text the user typed), so a block ends at an empty line
// that the next header or the end of the file follows.
std::vector<ParsedRun> ReadResultBlocks(const std::string& text, FileKind kind, const std::string& tag) {
    const std::vector<std::string> lines = SplitLines(text);
    const std::string wanted = kind == FileKind::ValidationResults ? "validation" : "benchmark";
    if (lines.empty() || !ReadHeader(lines[0])) Foreign("its first line is no result block header");
    std::vector<ParsedRun> runs;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::optional<Header> header = ReadHeader(lines[i]);
        if (!header) Damaged(i + 1, "a damaged header line");
        if (header->Kind != wanted) Damaged(i + 1, "a " + header->Kind + " block in a " + wanted + " result file");
        if (i + 1 >= lines.size()) Damaged(i + 1, "the block ends after its header line");
        ParsedRun& run = runs.emplace_back();
        run.Head.Kind = header->Kind;
        run.Head.Date = header->Date;
        run.Head.ProgramVersion = header->Version;
        ReadEnvironment(lines[i + 1], header->Kind, i + 2, run.Head);
        std::size_t end = i + 2;  // the block's closing empty line
        for (;; ++end) {
            if (end >= lines.size()) Damaged(lines.size(), "the block has no closing empty line (the file is cut off)");
            if (LooksLikeHeader(lines[end]))
                Damaged(end + 1, "a header line inside a block (the block before it is cut off)");
            if (lines[end].empty() && (end + 1 == lines.size() || LooksLikeHeader(lines[end + 1]))) break;
        }
        for (std::size_t k = i + 2; k < end; ++k) ReadReportLine(lines[k], k + 1, run);
        std::string blockText;
        for (std::size_t k = i; k < end; ++k) blockText += lines[k] + "\n";
        run.Head.Hash = ContentKey("block", blockText, tag);
        i = end + 1;
    }
    return runs;
}

// --- JSON files -----------------------------------------------------------------------------

std::optional<double> NumberIn(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::string TextIn(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The counters of an entry that the program's reader leaves to its callers: the net time and a
// Rank's interval.
struct EntryCounters {
    std::optional<double> Net, Low, High;
    // The score as the file writes it, before the reader makes it an int.
    std::optional<double> Score;
};

// What the import needs of a JSON file besides what the program's reader gives: whether it has
// a context object and a benchmarks array, the context as it stands, the number of entries and
// each named entry's counters. Read in one pass without building the entries, which are most
// of the file.
class JsonOutline : public nlohmann::json_sax<Json> {
public:
    bool TopIsObject = false;
    bool HasContext = false, HasBenchmarks = false;
    Json Context;
    std::size_t Entries = 0;
    std::map<std::string, EntryCounters> Counters;
    // Where a text first holds a NUL character ("\u0000"): "the context", "entry 3"; empty
    // when none does.
    std::string NulAt;

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(value); }
    bool number_unsigned(number_unsigned_t value) override { return Value(value); }
    bool number_float(number_float_t value, const string_t&) override { return Value(value); }
    bool string(string_t& value) override {
        NoteNul(value);
        return Value(std::move(value));
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }
    bool key(string_t& value) override {
        NoteNul(value);
        key_ = std::move(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    void NoteNul(const string_t& text) {
        if (!NulAt.empty() || text.find('\0') == string_t::npos) return;
        NulAt = "the file";
        for (const Frame& frame : frames_) {
            if (frame.Dom == &Context) NulAt = "the context";
            if (frame.Is == Role::Benchmarks) NulAt = "entry " + std::to_string(Entries - 1);
        }
    }

    enum class Role { Top, Benchmarks, Entry, Other };
    struct Frame {
        Role Is;
        Json* Dom;  // the context's value being built, or null
    };

    // Adds a value to the context value being built; the place it took.
    Json* Add(Json& into, Json value) {
        if (into.is_object()) return &(into[key_] = std::move(value));
        into.push_back(std::move(value));
        return &into.back();
    }

    bool Value(Json value) {
        if (frames_.empty()) return true;  // a document of one value
        Frame& frame = frames_.back();
        if (frame.Dom) {
            Add(*frame.Dom, std::move(value));
        } else if (frame.Is == Role::Benchmarks) {
            ++Entries;
        } else if (frame.Is == Role::Entry) {
            if (key_ == "name" && value.is_string()) name_ = value.get<std::string>();
            else if (value.is_number() && key_ == "net_ns") counters_.Net = value.get<double>();
            else if (value.is_number() && key_ == "ci_low_ns") counters_.Low = value.get<double>();
            else if (value.is_number() && key_ == "ci_high_ns") counters_.High = value.get<double>();
            else if (value.is_number() && key_ == "score") counters_.Score = value.get<double>();
        }
        return true;
    }

    bool Open(bool object) {
        Frame frame{Role::Other, nullptr};
        if (frames_.empty()) {
            TopIsObject = object;
            if (object) frame.Is = Role::Top;
        } else if (Frame& parent = frames_.back(); parent.Dom) {
            frame.Dom = Add(*parent.Dom, object ? Json::object() : Json::array());
        } else if (parent.Is == Role::Top && key_ == "context" && object) {
            HasContext = true;
            Context = Json::object();
            frame.Dom = &Context;
        } else if (parent.Is == Role::Top && key_ == "benchmarks" && !object) {
            HasBenchmarks = true;
            frame.Is = Role::Benchmarks;
        } else if (parent.Is == Role::Benchmarks) {
            ++Entries;
            if (object) {
                frame.Is = Role::Entry;
                name_.clear();
                counters_ = {};
            }
        }
        frames_.push_back(frame);
        return true;
    }

    bool Close() {
        if (frames_.back().Is == Role::Entry && !name_.empty()) Counters[name_] = counters_;
        frames_.pop_back();
        return true;
    }

    std::vector<Frame> frames_;
    std::string key_;
    std::string name_;
    EntryCounters counters_;
};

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

ParsedRun ReadJsonRun(const std::string& text, const std::string& path, const std::string& tag, FileKind kind,
                      std::size_t& entries) {
    JsonOutline outline;
    if (!Json::sax_parse(text, &outline)) Foreign("it is no JSON text");
    if (!outline.NulAt.empty()) throw Refusal{outline.NulAt + " holds a text with a NUL character (\\u0000)"};
    if (!outline.TopIsObject || !outline.HasContext || !outline.HasBenchmarks)
        Foreign("it has no context and benchmarks");
    RunResults results;
    try {
        results = ParseBenchmarkJson(text, path);
    } catch (const Error& error) {
        Foreign(error.what());
    } catch (const Json::exception& error) {
        Foreign(error.what());
    }
    const bool rank = results.Context.Kind == RunKind::Rank;
    if (rank != (kind == FileKind::RankJson))
        Foreign(rank ? "a Rank file under a Benchmark file's name" : "a Benchmark file under a Rank file's name");
    const Json& context = outline.Context;
    ParsedRun run;
    RunHead& head = run.Head;
    head.Kind = rank ? "rank" : "benchmark json";
    head.Date = results.Context.Date;
    head.ProgramVersion = TextIn(context, "program_version");
    // As the result files do, the store names only a manager chosen instead of the default.
    if (const std::string manager = TextIn(context, "memory_manager"); !manager.empty() && manager != "default")
        head.MemoryManager = manager;
    // The warnings are stored once, in their own column, each cut to the limit of a text.
    Json stored = context;
    if (const auto warnings = stored.find("warnings"); warnings != stored.end()) {
        Json kept = Json::array();
        if (warnings->is_array()) {
            for (const Json& w : *warnings) {
                if (kept.size() == MaxWarnings) {
                    kept.push_back(std::to_string(warnings->size() - MaxWarnings) + " more warnings " + CutMark);
                    break;
                }
                kept.push_back(w.is_string() ? Json(Cut(w.get<std::string>(), MaxTextBytes)) : w);
            }
        } else {
            kept = *warnings;
        }
        head.WarningsJson = kept.dump();
        stored.erase(warnings);
    }
    head.ContextJson = stored.dump();
    if (head.ContextJson->size() > MaxContextBytes || (head.WarningsJson && head.WarningsJson->size() > MaxContextBytes))
        throw Refusal{"its context is larger than the limit of " + std::to_string(MaxContextBytes >> 10) + " KiB"};
    CheckRange("the context", "drift of Bench1", head.Drift[0], -MaxPercent, MaxPercent);
    CheckRange("the context", "drift of Bench2", head.Drift[1], -MaxPercent, MaxPercent);
    head.Drift[0] = results.Context.DriftPercent[Workload::Bench1];
    head.Drift[1] = results.Context.DriftPercent[Workload::Bench2];
    head.Processor = TextIn(context, "cpu_description");
    // A count of 0 is a context that did not know it.
    CheckRange("the context", "logical_cpus", NumberIn(context, "logical_cpus"), 0, MaxCpus);
    CheckRange("the context", "num_cpus", NumberIn(context, "num_cpus"), 0, MaxCpus);
    CheckRange("the context", "mhz_per_cpu", NumberIn(context, "mhz_per_cpu"), 0, MaxMhz);
    if (auto cpus = NumberIn(context, "logical_cpus"); cpus && *cpus > 0) head.LogicalCpus = std::llround(*cpus);
    else if (auto num = NumberIn(context, "num_cpus"); num && *num > 0) head.LogicalCpus = std::llround(*num);
    if (auto mhz = NumberIn(context, "mhz_per_cpu"); mhz && *mhz > 0) head.ClockMhz = *mhz;
    head.Hash = ContentKey("file", text, tag);
    entries = outline.Entries;
    if (rank) {
        // A file without rank_end ran to its budget; one without its blocks split its rounds in
        // the statistics' own count.
        std::string end = TextIn(context, "rank_end");
        if (end.empty()) end = "budget";
        const std::size_t members = results.Candidates.size();
        const auto blocks = static_cast<std::size_t>(results.Context.Blocks.value_or(
            std::min<std::int64_t>(results.Context.Rounds.value_or(0), static_cast<std::int64_t>(RankBlocks))));
        const std::size_t needed = MinimumResolvingBlocks(members > 0 ? members - 1 : 0, SignificanceLevel);
        head.RankEnd = end;
        head.RankResolved = (end == "resolved" || end == "budget") && blocks >= needed;
        if (end == "stopped") head.Note = "a stopped Rank";
        else if (end == "worker_failed") head.Note = "a Rank whose worker failed";
        else if (end != "resolved" && end != "budget") head.Note = "a Rank that ended \"" + end + "\"";
        if (blocks < needed)
            head.Note += std::string(head.Note.empty() ? "a short Rank" : ", short") + ": " + std::to_string(blocks) +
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
            const WorkloadFigures& f = result->Figures;
            const auto counters = outline.Counters.find(WorkloadEntryName(candidate.Name, w));
            const EntryCounters extra = counters == outline.Counters.end() ? EntryCounters{} : counters->second;
            const std::string where = "entry \"" + Cut(WorkloadEntryName(candidate.Name, w), MaxNameBytes) + "\"";
            CheckRange(where, "score", extra.Score, 0, MaxScore);
            CheckRange(where, "real_time", f.BestNs, 0, MaxNs);
            CheckRange(where, "iterations", static_cast<double>(f.CallsPerRepetition), 0, 9e15);
            if (f.SpreadKnown) {
                CheckRange(where, "median_ns", f.MedianNs, 0, MaxNs);
                CheckRange(where, "err_pct", f.ErrPercent, 0, MaxPercent);
            }
            CheckRange(where, "net_ns", extra.Net, -MaxNs, MaxNs);
            CheckRange(where, "ci_low_ns", extra.Low, 0, MaxNs);
            CheckRange(where, "ci_high_ns", extra.High, 0, MaxNs);
            for (double t : f.RepetitionNs) CheckRange(where, "repetition time", t, 0, MaxNs);
            ResultRow row;
            row.Candidate = candidate.Name;
            row.Digit = candidate.Digit;
            row.Workload = static_cast<int>(WorkloadIndex(w)) + 1;
            if (result->Score) row.Score = *result->Score;
            row.BestNs = f.BestNs;
            if (f.SpreadKnown) {
                row.MedianNs = f.MedianNs;
                row.ErrPercent = f.ErrPercent;
            }
            row.NetNs = extra.Net;
            row.LowNs = extra.Low;
            row.HighNs = extra.High;
            if (!f.RepetitionNs.empty()) row.TimesJson = TimesJson(f.RepetitionNs);
            run.Results.push_back(std::move(row));
        }
        if (failed) run.Verdicts.push_back({candidate.Name, candidate.Digit, false, candidate.ErrorMessage});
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
                        Value(r.TimesJson), Value(r.LowNs), Value(r.HighNs)});
    }
    InsertRows(database,
               "INSERT INTO results (run_id, candidate, digit, workload, score, best_ns, median_ns, err_pct, "
               "net_ns, times_json, ci_low_ns, ci_high_ns)",
               12, rows);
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
        report.Json = named->Kind == FileKind::BenchmarkJson || named->Kind == FileKind::RankJson;
        if (report.Json) runs.push_back(ReadJsonRun(text, path, named->Tag, named->Kind, entries));
        else runs = ReadResultBlocks(text, named->Kind, named->Tag);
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
