// The candidates in list order: name, entry, copy letter, wanted entry offset and the
// facts of the row's algorithm, with the counts derived from the list of groups.
#pragma once

#include <array>
#include <string>

#include "candidates/CandidateFacts.h"
#include "candidates/CandidateGroups.h"
#include "candidates/UpperCaseFunction.h"

namespace casewright {

struct CandidateRow {
    const char* Name;          // radio item text, e.g. "UpperCase_VAM_SSE2_6_c"
    const char* Algorithm;     // the name without the copy letter, e.g. "UpperCase_VAM_SSE2_6"
    UpperCaseFunction Entry;   // the copy's entry point
    const void* CodeEnd;       // first byte after the copy's code (for identity tests)
    const void* Constants;     // the copy's own constant block, null where it has none
    const char* Copy;          // "" for the reference, else "_a" .. "_d"
    int EntryOffset;           // wanted entry address modulo 16
    AlgorithmFacts Facts;      // what the algorithm is and does, for the tests
};

// The designated initializers of a row's parenthesized facts.
#define CASEWRIGHT_FACTS_OF(...) __VA_ARGS__
#define CASEWRIGHT_FACTS(facts) AlgorithmFacts{CASEWRIGHT_FACTS_OF facts}
#define CASEWRIGHT_GROUP_FACTS(stem, a, b, c, d, facts) CASEWRIGHT_FACTS(facts),

// The facts of every group in list order, and of the reference.
inline constexpr AlgorithmFacts GroupFacts[] = {CANDIDATE_GROUPS(CASEWRIGHT_GROUP_FACTS)};
inline constexpr AlgorithmFacts ReferenceFacts = CASEWRIGHT_FACTS(REFERENCE_FACTS);

#undef CASEWRIGHT_GROUP_FACTS

inline constexpr int CopiesPerGroup = 4;
inline constexpr int GroupCount = static_cast<int>(std::size(GroupFacts));
inline constexpr int CandidateCount = 1 + CopiesPerGroup * GroupCount;

// The number of rows whose algorithm lies in `module`.
constexpr int CopiesIn(Module module) {
    int rows = ReferenceFacts.In == module ? 1 : 0;
    for (const AlgorithmFacts& facts : GroupFacts)
        if (facts.In == module) rows += CopiesPerGroup;
    return rows;
}

const std::array<CandidateRow, CandidateCount>& CandidateTable();

// Index 0..CandidateCount-1 stores that row's entry in SelectedFunction; anything else raises
// "Invalid Function Number" and keeps the previous selection.
void SelectCandidate(int index);

}  // namespace casewright
