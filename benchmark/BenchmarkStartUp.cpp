#include "benchmark/BenchmarkStartUp.h"

#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"

namespace casewright {

BenchmarkStartUp BenchmarkDataStartUp() {
    return {[] {
                BuildBench1Strings();
                BuildBench2Strings();
            },
            [] { ReadCounterFrequency(); }};
}

void ReleaseBenchmarkData() {
    ReleaseBenchmarkStrings();
}

}  // namespace casewright
