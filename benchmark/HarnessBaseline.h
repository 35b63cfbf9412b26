// The harness baseline: a routine with the candidate signature that only sizes its result, run
// through both workloads so that each candidate's time can be given net of what every candidate
// pays at least. It is no candidate: it has no table row, report line or result file entry.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "benchmark/RunFigures.h"
#include "strings/CountedString.h"

// Sizes *result to the source's length through SetStringLength and converts nothing.
extern "C" void HarnessBaseline(casewright::CountedString source, casewright::CountedString* result);

namespace casewright {

// The baseline's name where its figures are shown or exported.
inline constexpr char BaselineName[] = "HarnessBaseline";

// Runs both workloads with HarnessBaseline (through the benchmark counter) and returns its
// figures. SelectedFunction, RunTimes and the kept copies of the workloads' counts are what they
// were before, also when a workload fails; its error passes to the caller.
CandidateFigures MeasureBaselineFigures();

// Figures kept until invalidated or until the calling thread's nice value or the process's
// affinity differ from those they were measured under. A measurement that fails is not kept.
class BaselineCache {
public:
    const CandidateFigures& Figures(const std::function<CandidateFigures()>& measure);
    void Invalidate() { figures_.reset(); }

private:
    std::optional<CandidateFigures> figures_;
    int nice_ = 0;
    std::vector<int> affinity_;
};

// The baseline's figures for this session, from one process-wide cache of
// MeasureBaselineFigures. Errors as MeasureBaselineFigures.
const CandidateFigures& BaselineFigures();

// Makes the next BaselineFigures measure again (after a change of priority or affinity).
void InvalidateBaselineFigures();

}  // namespace casewright
