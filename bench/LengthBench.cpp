// Time per call of chosen candidates at a list of string lengths, on one core, beside the C
// library's memcpy of the same length between the same two buffers (the machine's own limit for
// reading and writing that many bytes in level-1 cache).
//
//   taskset -c 3 bench_LengthBench                       the default members and lengths
//   taskset -c 3 bench_LengthBench --candidates=121 --lengths=1024,4096
//                                                        every one of the 121, to find the fastest
//   taskset -c 3 bench_LengthBench --candidates=UpperCase_CW_AVX2_2_a,UpperCase_RUK_SSE2_2_a
//
// --candidates: names of the 121 or of the extra table, or the words `121` and `extra`
// (default: the fastest of the 121 at long lengths and every extra candidate this processor
// runs); --lengths: byte counts. Each call converts a string of the string layer (letters and
// other bytes mixed) into the one result variable, reused from call to call as the workloads do.
// Repetitions are interleaved at random (defaults below, each overridable by its flag); after
// the run a summary prints per entry the min and median over the repetitions in ns per call and
// bytes per ns, and at the longest length the fastest of the 121, the fastest extra candidate and
// memcpy side by side with their ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSetUp.h"
#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "harness/BenchmarkStrings.h"
#include "harness/ExtraAvailability.h"
#include "harness/LengthStrings.h"
#include "strings/CountedString.h"

namespace {

using namespace casewright;

// The fastest four of the 121 at 4096 bytes on this project's build machine (a run of
// `--candidates=121 --lengths=1024,4096`); dozens of the SSE2/SSE3 block loops lie within 1% of
// each other there, so these stand for that tie group.
const std::vector<std::string> DefaultOf121 = {
    "UpperCase_VAM_SSE2_7_c", "UpperCase_RUK_SSE2_2_b", "UpperCase_RUK_SSE2_2_c",
    "UpperCase_VAM_SSE3_1_d"};

const std::vector<int> DefaultLengths = {0,  1,  2,  3,  4,   5,   6,   7,   8,   9,   10,   11,  12, 13,
                                         14, 15, 16, 24, 32,  48,  64,  96,  128, 192, 256, 512, 1024, 4096};

// The member memcpy is timed under.
constexpr std::string_view MemcpyName = "memcpy";

struct Member {
    std::string Name;
    UpperCaseFunction Entry = nullptr;  // null for memcpy
    bool Extra = false;
};

// A string of `length` bytes from the string layer, as a length profile converts them: letters
// of the workloads' seed with other bytes between them (harness/LengthStrings.h).
StringVar MixedString(int length) { return StringVar(MixedLengthString(length, 0)); }

// The bytes_per_ns counter: bytes converted (or copied) per nanosecond of the run's time.
void CountBytes(benchmark::State& state, int length) {
    state.counters["bytes_per_ns"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * length * 1e-9, benchmark::Counter::kIsRate);
}

void TimeCandidate(benchmark::State& state, UpperCaseFunction candidate, int length) {
    StringVar source = MixedString(length);
    StringVar result;
    StringVar expected;
    candidate(source.Get(), result.Address());
    UpperCase(source.Get(), expected.Address());
    if (!StringsEqual(result.Get(), expected.Get())) {
        state.SkipWithError("the result differs from UpperCase's");
        return;
    }
    for (auto _ : state) {
        candidate(source.Get(), result.Address());
        benchmark::ClobberMemory();
    }
    CountBytes(state, length);
}

// The C library's memcpy through a pointer it cannot see through, from the source's characters
// into the result's, as sized by the string layer.
void* (*volatile CopyBytes)(void*, const void*, std::size_t) = &std::memcpy;

void TimeMemcpy(benchmark::State& state, int length) {
    StringVar source = MixedString(length);
    StringVar result;
    SetStringLength(result.Address(), length);
    static char none[1];
    char* to = length > 0 ? CharPointer(result.Get()) : none;
    const char* from = length > 0 ? CharPointer(source.Get()) : none;
    auto copy = CopyBytes;
    for (auto _ : state) {
        copy(to, from, static_cast<std::size_t>(length));
        benchmark::ClobberMemory();
    }
    CountBytes(state, length);
}

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    std::stringstream in{std::string(text)};
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// The members of a --candidates list; unknown names and extra candidates this processor cannot
// run are named on stderr and left out.
std::vector<Member> MembersOf(const std::vector<std::string>& names) {
    std::vector<Member> members;
    auto addExtra = [&](const ExtraCandidateRow& row) {
        if (RunsHere(row)) {
            members.push_back({row.Row.Name, row.Row.Entry, true});
        } else {
            std::fprintf(stderr, "%s: %s\n", row.Row.Name, NotAvailableText);
        }
    };
    for (const std::string& name : names) {
        if (name == "121") {
            for (const CandidateRow& row : CandidateTable())
                if (row.Entry) members.push_back({row.Name, row.Entry, false});
        } else if (name == "extra") {
            for (const ExtraCandidateRow& row : ExtraCandidateTable()) addExtra(row);
        } else if (name == MemcpyName) {
            // always timed
        } else if (const int extra = ExtraRowOfName(name); extra >= 0) {
            addExtra(ExtraCandidateTable()[static_cast<std::size_t>(extra)]);
        } else {
            const auto& table = CandidateTable();
            const auto row = std::find_if(table.begin(), table.end(),
                                          [&](const CandidateRow& r) { return name == r.Name; });
            if (row == table.end() || !row->Entry) {
                std::fprintf(stderr, "unknown candidate left out: %s\n", name.c_str());
            } else {
                members.push_back({row->Name, row->Entry, false});
            }
        }
    }
    members.push_back({std::string(MemcpyName), nullptr, false});
    return members;
}

// Every repetition's ns per call by entry name, kept while the console prints as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, std::vector<double>> Times;
};

struct Figures {
    double Min = 0;
    double Median = 0;
};

Figures FiguresOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return {times.front(), n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2};
}

std::string EntryName(const std::string& member, int length) {
    return member + "/len:" + std::to_string(length);
}

double BytesPerNs(int length, double ns) { return ns > 0 ? length / ns : 0; }

void PrintSummary(const std::vector<Member>& members, const std::vector<int>& lengths,
                  const std::map<std::string, std::vector<double>>& times) {
    std::printf("\n%-32s %6s %10s %10s %10s %10s %5s\n", "member", "length", "min ns", "median ns",
                "B/ns(min)", "B/ns(med)", "reps");
    for (int length : lengths) {
        for (const Member& m : members) {
            const auto found = times.find(EntryName(m.Name, length));
            if (found == times.end() || found->second.empty()) continue;
            const Figures f = FiguresOf(found->second);
            std::printf("%-32s %6d %10.2f %10.2f %10.3f %10.3f %5zu\n", m.Name.c_str(), length, f.Min,
                        f.Median, BytesPerNs(length, f.Min), BytesPerNs(length, f.Median),
                        found->second.size());
        }
    }

    // Side by side at the longest length: by min and by median, each member's best.
    const int length = *std::max_element(lengths.begin(), lengths.end());
    if (length <= 0) return;
    struct Best {
        std::string Name;
        Figures F;
    };
    auto fastest = [&](auto&& include, bool byMedian) -> std::optional<Best> {
        std::optional<Best> best;
        for (const Member& m : members) {
            if (!include(m)) continue;
            const auto found = times.find(EntryName(m.Name, length));
            if (found == times.end() || found->second.empty()) continue;
            const Figures f = FiguresOf(found->second);
            const double t = byMedian ? f.Median : f.Min;
            if (!best || t < (byMedian ? best->F.Median : best->F.Min)) best = Best{m.Name, f};
        }
        return best;
    };
    for (bool byMedian : {false, true}) {
        const auto of121 = fastest([](const Member& m) { return m.Entry && !m.Extra; }, byMedian);
        const auto extra = fastest([](const Member& m) { return m.Extra; }, byMedian);
        const auto copy = fastest([](const Member& m) { return !m.Entry; }, byMedian);
        const char* by = byMedian ? "median" : "min";
        std::printf("\nat %d bytes, by %s:\n", length, by);
        auto line = [&](const char* what, const std::optional<Best>& b) {
            if (!b) return;
            const double t = byMedian ? b->F.Median : b->F.Min;
            std::printf("  %-22s %-28s %9.2f ns %8.3f B/ns\n", what, b->Name.c_str(), t, BytesPerNs(length, t));
        };
        line("fastest of the 121", of121);
        line("fastest extra", extra);
        line("memcpy", copy);
        auto t = [&](const Best& b) { return byMedian ? b.F.Median : b.F.Min; };
        if (of121 && extra)
            std::printf("  extra / 121 (B/ns):    %.2f\n", t(*of121) / t(*extra));
        if (copy && extra)
            std::printf("  memcpy / extra (B/ns): %.2f\n", t(*extra) / t(*copy));
    }
}

// Takes this program's own flags out of argv.
std::optional<std::string> TakeFlag(int& argc, char** argv, std::string_view flag) {
    std::optional<std::string> value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
            value = std::string(arg.substr(flag.size() + 1));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return value;
}

bool HasFlag(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(flag)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> candidateFlag = TakeFlag(argc, argv, "--candidates");
    const std::optional<std::string> lengthFlag = TakeFlag(argc, argv, "--lengths");

    // Interleaved short repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::vector<std::string> defaults;
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) defaults.push_back("--benchmark_repetitions=11");
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
        defaults.push_back("--benchmark_enable_random_interleaving=true");
    if (!HasFlag(argc, argv, "--benchmark_min_time")) defaults.push_back("--benchmark_min_time=0.02");
    for (std::string& d : defaults) args.push_back(d.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    casewright::bench::StartModules();
    std::vector<std::string> names;
    if (candidateFlag) {
        names = SplitList(*candidateFlag);
    } else {
        names = DefaultOf121;
        names.push_back("extra");
    }
    const std::vector<Member> members = MembersOf(names);
    std::vector<int> lengths;
    if (lengthFlag) {
        for (const std::string& l : SplitList(*lengthFlag)) lengths.push_back(std::stoi(l));
    } else {
        lengths = DefaultLengths;
    }
    if (lengths.empty()) {
        std::fprintf(stderr, "no lengths\n");
        return 2;
    }

    for (const Member& m : members) {
        for (int length : lengths) {
            const std::string name = EntryName(m.Name, length);
            if (m.Entry) {
                benchmark::RegisterBenchmark(name.c_str(), TimeCandidate, m.Entry, length);
            } else {
                benchmark::RegisterBenchmark(name.c_str(), TimeMemcpy, length);
            }
        }
    }

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(members, lengths, reporter.Times);
    benchmark::Shutdown();
    return 0;
}
