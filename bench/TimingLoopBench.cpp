// What the timing loop's call does to a function's speed, in one process: the baseline and the
// named candidates, Rank-like (short Bench 1 samples, the functions in a new order every round),
// each timed through the one loop every function shares (TimeStrings) and through a loop of its
// own (TimeStringsInLoop, as Benchmark All and a Rank's worker time each candidate), the two
// taking turns. Prints one line per process: each function's median ns per call through its own loop
// and through the shared one. Run it several times on one core to see what differs between
// processes:
//
//   for i in $(seq 8); do taskset -c 12 build/release/bench/bench_TimingLoopBench NAME ...; done
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSetUp.h"
#include "candidates/CandidateTable.h"
#include "harness/HarnessBaseline.h"
#include "benchmark/RankRounds.h"

namespace {

using namespace casewright;

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetUpWorkloads();
    std::vector<UpperCaseFunction> functions{&HarnessBaseline};
    std::vector<std::string> names{"baseline"};
    for (int i = 1; i < argc; ++i) {
        const auto row = std::find_if(CandidateTable().begin(), CandidateTable().end(), [&](const CandidateRow& r) {
            return r.Entry && argv[i] == std::string(r.Name);
        });
        if (row == CandidateTable().end()) {
            std::fprintf(stderr, "no candidate %s\n", argv[i]);
            return 2;
        }
        functions.push_back(row->Entry);
        names.push_back(row->Name);
    }
    const std::size_t n = functions.size();
    const auto strings = WorkloadStrings(Workload::Bench1);
    const double perCount = 1e9 / static_cast<double>(CounterFrequency) /
                            (static_cast<double>(RankBench1Passes) * static_cast<double>(strings.size()));
    std::vector<std::vector<double>> own(n), shared(n);
    for (std::uint64_t round = 0; round < 40; ++round)
        for (std::size_t i : RoundOrder(99, round, n - 1)) {
            own[i].push_back(static_cast<double>(TimeStringsInLoop(i, functions[i], strings, RankBench1Passes, 1)[0]) * perCount);
            shared[i].push_back(static_cast<double>(TimeStrings(functions[i], strings, RankBench1Passes, 1)[0]) * perCount);
        }
    std::printf("own loop / shared loop, ns per call on Bench 1:");
    for (std::size_t i = 0; i < n; ++i) std::printf("  %s %.3f/%.3f", names[i].c_str(), MedianOf(own[i]), MedianOf(shared[i]));
    std::printf("\n");
    return 0;
}
