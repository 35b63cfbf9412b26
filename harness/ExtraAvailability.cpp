/*
 * Checks the one vector extension a candidate's facts name against the processor's support flags;
 * a need left Unset counts as not runnable.
 */
#include "harness/ExtraAvailability.h"

namespace casewright {

bool RunsOn(const ExtraAlgorithmFacts& facts, const VectorSupport& support) {
    switch (facts.Needs) {
        case VectorExtension::Avx2: return support.Avx2;
        case VectorExtension::Avx512Bw: return support.Avx512Bw;
        case VectorExtension::Unset: break;
    }
    return false;
}

bool RunsHere(const ExtraCandidateRow& row) { return RunsOn(row.Extra, ProcessorVectorSupport()); }

}  // namespace casewright
