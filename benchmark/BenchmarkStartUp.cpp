#include "benchmark/BenchmarkStartUp.h"

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/Workloads.h"

namespace casewright {

BenchmarkStartUp BenchmarkDataStartUp() {
    return {[] {
                BuildBench1Strings();
                BuildBench2Strings();
            },
            [] { ReadCounterFrequency(); }, [] { SizeRunTimes(); }};
}

void ReleaseBenchmarkData() {
    ReleaseBenchmarkStrings();
    ReleaseRunTimes();
}

}  // namespace casewright
