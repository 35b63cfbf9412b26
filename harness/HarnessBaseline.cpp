/*
 * Times the baseline routine with the candidates' own timing code, for a whole workload or any
 * strings.
 */
#include "harness/HarnessBaseline.h"

namespace casewright {

std::array<std::vector<std::int64_t>, WorkloadCount> TimeBaseline() {
    std::array<std::vector<std::int64_t>, WorkloadCount> counts;
    for (Workload workload : AllWorkloads) {
        // TimeWorkload picks BaselineTimingLoop itself through TimingLoopOf, so both functions
        // here share one loop.
        counts[WorkloadIndex(workload)] =
            TimeWorkload(&HarnessBaseline, workload, ShapeOf(workload).Passes, BenchRepeats);
    }
    return counts;
}

std::vector<std::int64_t> TimeBaselineSample(std::span<const CountedString> strings, int passes,
                                             int repetitions) {
    return TimeStringsInLoop(BaselineTimingLoop, &HarnessBaseline, strings, passes, repetitions);
}

}  // namespace casewright
