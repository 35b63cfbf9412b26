// Wall time of one validation suite run (about 1.03 million candidate and as many reference
// calls), for the reference and for byte-loop candidates, against the time of the bare
// conversions the two dominant tests make (the byte pairs and byte triples, 994 332 strings),
// so the suite's own share shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "validation/ValidationSuite.h"

namespace {

using namespace casewright;

class SilentHost : public ValidationHost {
public:
    bool ShowErrorDialog() const override { return false; }
    void ShowMessage(const std::string&, const std::string&) override {}
};

int IndexOf(const char* name) {
    for (int i = 0; i < CandidateCount; ++i)
        if (std::strcmp(CandidateTable()[i].Name, name) == 0) return i;
    return -1;
}

void InitializeModules() {
    static bool done = false;
    if (done) return;
    InitializeUpperCaseRTLUnit();
    InitializeUpperCaseVAMUnit();
    InitializeUpperCaseRUKUnit();
    done = true;
}

bool Select(benchmark::State& state, const char* name) {
    InitializeModules();
    const int index = IndexOf(name);
    if (index < 0 || CandidateTable()[index].Entry == nullptr) {
        state.SkipWithError("candidate not built");
        return false;
    }
    SelectCandidate(index);
    return true;
}

// One whole suite run per iteration.
void BM_ValidationSuite(benchmark::State& state, const char* name) {
    if (!Select(state, name)) return;
    SilentHost host;
    for (auto _ : state) benchmark::DoNotOptimize(RunValidationSuite(host));
    ReleaseValidationStrings();
    SelectCandidate(0);
}

// The reference and candidate calls of the byte pairs and byte triples with nothing else: the
// same strings, rewritten in place, into two result variables kept across the calls.
void BM_PairAndTripleConversions(benchmark::State& state, const char* name) {
    if (!Select(state, name)) return;
    const UpperCaseFunction candidate = SelectedFunction;
    for (auto _ : state) {
        StringVar expected, actual;
        StringVar pair(NewString(2));
        for (int i = 0; i <= 255; ++i)
            for (int j = 0; j <= 255; ++j) {
                const std::uint32_t group = static_cast<std::uint32_t>(i | j << 8);
                std::memcpy(pair.Get(), &group, sizeof group);
                UpperCase(pair.Get(), expected.Address());
                candidate(pair.Get(), actual.Address());
            }
        StringVar triple(NewString(3));
        for (int i = 0; i <= 100; ++i)
            for (int j = 80; j <= 200; ++j)
                for (int k = 180; k <= 255; ++k) {
                    const std::uint32_t group = static_cast<std::uint32_t>(i | j << 8 | k << 16);
                    std::memcpy(triple.Get(), &group, sizeof group);
                    UpperCase(triple.Get(), expected.Address());
                    candidate(triple.Get(), actual.Address());
                }
        benchmark::DoNotOptimize(actual.Get());
    }
    SelectCandidate(0);
}

// The same two tests through the suite.
void BM_PairAndTripleTests(benchmark::State& state, const char* name) {
    if (!Select(state, name)) return;
    SilentHost host;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ValidateBytePairs(host));
        benchmark::DoNotOptimize(ValidateByteTriples(host));
    }
    SelectCandidate(0);
}

// Each test on its own.
void BM_EachTest(benchmark::State& state, const char* name) {
    if (!Select(state, name)) return;
    SilentHost host;
    const ValidationTest& test = ValidationTests()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(test.Name);
    for (auto _ : state) benchmark::DoNotOptimize(test.Run(host));
    ReleaseValidationStrings();
    SelectCandidate(0);
}

constexpr const char* Reference = "UpperCase_RTL_IA32_1";
constexpr const char* TableByteLoop = "UpperCase_RUK_IA32_1_a";
constexpr const char* BranchByteLoop = "UpperCase_RUK_IA32_0_a";

BENCHMARK_CAPTURE(BM_ValidationSuite, reference, Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidationSuite, table_byte_loop, TableByteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidationSuite, branch_byte_loop, BranchByteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairAndTripleTests, reference, Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairAndTripleTests, table_byte_loop, TableByteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairAndTripleConversions, reference, Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PairAndTripleConversions, table_byte_loop, TableByteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EachTest, reference, Reference)
    ->DenseRange(0, ValidationTestCount - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EachTest, table_byte_loop, TableByteLoop)
    ->DenseRange(0, ValidationTestCount - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
