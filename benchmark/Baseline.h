// The harness baseline's figures: measured through both workloads, and kept (by the session
// that owns the cache, benchmark/Session.h) while the priority and affinity they were measured
// under hold.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "harness/HarnessBaseline.h"
#include "results/RunFigures.h"

namespace casewright {

// Times HarnessBaseline through both workloads (TimeBaseline) and gives its figures at
// KnownCounterFrequency. Errors as TimeBaseline, and "QueryPerformanceFrequency failed" without
// a frequency, before any timing.
CandidateFigures MeasureBaselineFigures();

// Figures kept until invalidated or until the calling thread's nice value or the process's
// affinity differ from those they were measured under. A measurement that fails is not kept.
class BaselineCache {
public:
    const CandidateFigures& Figures(const std::function<CandidateFigures()>& measure);
    // The kept figures, or MeasureBaselineFigures when there are none. Errors as it.
    const CandidateFigures& Figures() { return Figures(&MeasureBaselineFigures); }
    // Makes the next Figures measure again (after a change of priority or affinity).
    void Invalidate() { figures_.reset(); }

private:
    std::optional<CandidateFigures> figures_;
    int nice_ = 0;
    std::vector<int> affinity_;
};

}  // namespace casewright
