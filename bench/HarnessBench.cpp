// The harness's own cost: both workloads with a candidate that only sizes its result through
// SetStringLength, against every real candidate; and the wall time of one Validate All and one
// Benchmark All behind a toolkit that does nothing. Each candidate runs through its row's timing
// loop, as Benchmark All and a Rank time it; SetLengthOnly, of neither table, through the shared one.
//
//   bench_HarnessBench --benchmark_filter=Workload     scores of the workloads per candidate
//   bench_HarnessBench --benchmark_filter=All          the two "All" commands
//
// Each workload also runs with mimalloc as the string memory manager (".../mimalloc"): the
// result variable's blocks then come from it; the string sets stay those of the default one.
//   taskset -c 3 bench_HarnessBench --benchmark_filter='SetLengthOnly' --benchmark_repetitions=7
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "benchmark/BenchmarkRuns.h"
#include "benchmark/Session.h"
#include "benchmark/BenchmarkStartUp.h"
#include "bench/BenchSetUp.h"
#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "form/MainForm.h"
#include "form/MainFormStartUp.h"
#include "strings/MemoryManager.h"
#include "sysinfo/VelotrixCPUID.h"
#include "validation/ValidationRuns.h"

namespace {

using namespace casewright;

// mimalloc's record; choosing it is possible only before the first block, so it is chosen at
// start and the default put back. Empty when mimalloc cannot be loaded.
std::optional<MemoryManager> LookUpMimalloc() {
    try {
        ChooseMemoryManager(MemoryManagerChoice::Mimalloc);
        const MemoryManager m = ReadMemoryManager();
        ChooseMemoryManager(MemoryManagerChoice::Default);
        return m;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mimalloc left out: %s\n", e.what());
        return std::nullopt;
    }
}

const std::optional<MemoryManager> mimallocManager = LookUpMimalloc();

// Sizes the result to the source's length and converts nothing: what every candidate pays at
// least, besides the harness's loop.
extern "C" void SetLengthOnly(CountedString source, CountedString* result) {
    SetStringLength(result, StringLength(source));
}

class SilentToolkit : public Toolkit {
public:
    void Repaint() override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    void CopyToClipboard(const std::string&) override {}
    std::optional<SaveDialogAnswer> AskSaveFileName(const SaveDialogRequest&) override {
        return std::nullopt;
    }
    void PrintReport(const std::vector<std::string>&, const std::string&) override {}
    void PostBatchMessage() override {}
    void Quit(int) override {}
    std::string ExecutableFileName() override { return "bench_HarnessBench"; }
    std::vector<std::string> CommandLineParameters() override { return {}; }
    void ShowProgress(const RunProgress&) override {}
};

using bench::SetUpWorkloads;
using bench::StartModules;

// One workload run (eight repetitions) per iteration; the score and the best and the median
// repetition's time per candidate call are reported.
void Workload(benchmark::State& state, UpperCaseFunction candidate, int workload, bool mimalloc) {
    SetUpWorkloads();
    std::optional<ScopedMemoryManager> manager;
    if (mimalloc) manager.emplace(*mimallocManager);
    WorkloadRun run;
    for (auto _ : state) {
        try {
            run = workload == 1 ? RunBenchmark1(candidate) : RunBenchmark2(candidate);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const std::int64_t best = run.Counts.empty() ? 0 : BestCount(run.Counts);
    const double calls = workload == 1 ? 75.0 * Bench1Passes : 1499.0 * Bench2Passes;
    state.counters["score"] = run.Score;
    state.counters["ns_per_call"] = static_cast<double>(best) * 1e9 / CounterFrequency / calls;
    // The median repetition as well: what a Rank's median compares with.
    std::vector<std::int64_t> counts = run.Counts;
    std::sort(counts.begin(), counts.end());
    const double middle = counts.empty() ? 0
                                         : static_cast<double>(counts[(counts.size() - 1) / 2] + counts[counts.size() / 2]) / 2;
    state.counters["median_ns_per_call"] = middle * 1e9 / CounterFrequency / calls;
}

void AllCommand(benchmark::State& state, bool validate) {
    StartModules();
    SilentToolkit toolkit;
    Session session;
    TMainForm form(toolkit);
    ConnectValidationRuns(form);
    ConnectBenchmarkRuns(form, session);
    FormCreate(form, BenchmarkDataStartUp());
    form.ValidationFileName = "/dev/null";
    form.BenchmarkFileName = "/tmp/casewright-harness-bench.txt";
    for (auto _ : state) {
        form.ReportRichEdit.Clear();
        if (validate) {
            ValidateAllButtonClick(form);
        } else {
            BenchmarkAllButtonClick(form, session);
        }
    }
    int failed = 0;
    for (const std::string& line : form.ReportRichEdit.Lines()) {
        if (line.find("\tFailed") != std::string::npos) ++failed;
    }
    state.counters["failed_lines"] = failed;
    if (!validate) {
        // The fastest candidate of the run: the report is sorted by total.
        std::fprintf(stderr, "fastest: %s\n", form.ReportRichEdit.Line(0).c_str());
    }
    std::remove("/tmp/casewright-harness-bench.txt");
    form.FormDestroy();
}

int RegisterAll() {
    for (bool mimalloc : {false, true}) {
        if (mimalloc && !mimallocManager) continue;
        for (int workload : {1, 2}) {
            const std::string suffix = "/Bench" + std::to_string(workload) + (mimalloc ? "/mimalloc" : "");
            benchmark::RegisterBenchmark(("Workload/SetLengthOnly" + suffix).c_str(), Workload,
                                         &SetLengthOnly, workload, mimalloc)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            for (const CandidateRow& row : CandidateTable()) {
                if (!row.Entry) continue;
                benchmark::RegisterBenchmark(("Workload/" + std::string(row.Name) + suffix).c_str(),
                                             Workload, row.Entry, workload, mimalloc)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RegisterBenchmark("All/ValidateAll", AllCommand, true)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("All/BenchmarkAll", AllCommand, false)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
