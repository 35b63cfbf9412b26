// The extra candidates in list order: each copy's row in the shape of the 121's rows (name,
// entry, code end, constants, copy, entry offset, the string contract's facts) and the facts of
// its algorithm. A table of its own: nothing of the 121's list, selection or counts includes it.
#pragma once

#include <array>
#include <iterator>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateFacts.h"
#include "candidates/ExtraCandidateGroups.h"

namespace casewright {

struct ExtraCandidateRow {
    CandidateRow Row;            // Row.Facts: ExtraContractFacts
    ExtraAlgorithmFacts Extra;   // what the algorithm needs and how it works
};

#define CASEWRIGHT_EXTRA_FACTS(stem, a, b, c, d, facts) ExtraAlgorithmFacts{CASEWRIGHT_FACTS_OF facts},
inline constexpr ExtraAlgorithmFacts ExtraGroupFacts[] = {EXTRA_CANDIDATE_GROUPS(CASEWRIGHT_EXTRA_FACTS)};
#undef CASEWRIGHT_EXTRA_FACTS

inline constexpr int ExtraGroupCount = static_cast<int>(std::size(ExtraGroupFacts));
inline constexpr int ExtraCandidateCount = CopiesPerGroup * ExtraGroupCount;

const std::array<ExtraCandidateRow, ExtraCandidateCount>& ExtraCandidateTable();

// The row of an extra candidate's name, or -1.
int ExtraRowOfName(std::string_view name);

}  // namespace casewright
