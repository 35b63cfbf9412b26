// The 121 candidates in list order: name, entry, copy letter and wanted entry offset.
#pragma once

#include <array>
#include <string>

#include "candidates/UpperCaseFunction.h"

namespace casewright {

struct CandidateRow {
    const char* Name;          // radio item text, e.g. "UpperCase_VAM_SSE2_6_c"
    UpperCaseFunction Entry;   // the copy's entry point
    const void* CodeEnd;       // first byte after the copy's code (for identity tests)
    const char* Copy;          // "" for the reference, else "_a" .. "_d"
    int EntryOffset;           // wanted entry address modulo 16
};

inline constexpr int CandidateCount = 121;

const std::array<CandidateRow, CandidateCount>& CandidateTable();

// Index 0..120 stores that row's entry in SelectedFunction; anything else raises
// "Invalid Function Number" and keeps the previous selection.
void SelectCandidate(int index);

}  // namespace casewright
