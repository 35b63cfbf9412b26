/*
 * Turns raw baseline timing counts into per-workload figures, and reuses them while the nice value
 * and affinity stay unchanged.
 */
#include "benchmark/Baseline.h"

#include "platform/Error.h"
#include "platform/RunContext.h"

namespace casewright {

CandidateFigures MeasureBaselineFigures() {
    const std::int64_t frequency = KnownCounterFrequency();
    const std::array<std::vector<std::int64_t>, WorkloadCount> counts = TimeBaseline();
    CandidateFigures figures;
    for (Workload workload : AllWorkloads) {
        figures[workload] = FiguresOfWorkload(counts[WorkloadIndex(workload)], frequency, workload);
    }
    return figures;
}

const CandidateFigures& BaselineCache::Figures(const std::function<CandidateFigures()>& measure) {
    SystemReadings& readings = RealSystemReadings();
    const int nice = readings.NiceValue();
    std::vector<int> affinity = readings.AffinityCpus();
    if (!figures_ || nice != nice_ || affinity != affinity_) {
        // Emptied first, so if measure throws, the next call measures again.
        figures_.reset();
        figures_ = measure();
        // These were read before measuring, so a change made meanwhile forces a new measurement
        // next time.
        nice_ = nice;
        affinity_ = std::move(affinity);
    }
    // The reference refers into the cache; Invalidate or a later re-measurement ends its validity.
    return *figures_;
}

}  // namespace casewright
