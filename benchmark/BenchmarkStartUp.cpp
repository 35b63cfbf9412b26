/*
 * Packs the building of the benchmark's data into three callbacks, so nothing is built before they
 * are called, and releases it again.
 */
#include "benchmark/BenchmarkStartUp.h"

#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"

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
