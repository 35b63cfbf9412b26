// The empty-source check of the candidates that empty their result through the string
// library: whatever the result variable held is released once.
#pragma once

#include <vector>

#include "candidates/CandidateTable.h"

namespace casewright::testing {

// Calls every row with a null source and with a string whose Length field is 0, into a result
// variable holding null, a unique string, a string shared with another variable, or a constant.
// Expects (with gtest's EXPECT, traced by row, source and entry value) a null result, exactly
// one FreeBlock for the unique entry value and no memory-manager call otherwise, the other
// holder and the constant unchanged, and the characters of the Length-0 source not written.
void ExpectEmptySourceReleasesEveryKindOfEntryValue(const std::vector<const CandidateRow*>& rows);

}  // namespace casewright::testing
