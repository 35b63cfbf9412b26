// The rule for the extra candidates: one runs only where the processor reports the instruction
// sets it needs and the operating system has enabled their registers; elsewhere it is listed as
// "not available on this processor" and never called.
#pragma once

#include "candidates/ExtraCandidateTable.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {

inline constexpr char NotAvailableText[] = "not available on this processor";

// Whether a processor of this support runs an algorithm of these facts.
bool RunsOn(const ExtraAlgorithmFacts& facts, const VectorSupport& support);

// Whether this processor runs the row.
bool RunsHere(const ExtraCandidateRow& row);

}  // namespace casewright
