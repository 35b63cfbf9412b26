// The byte identity of two alignment copies of one algorithm, for the tests of both tables.
#pragma once

#include <string>

#include "candidates/CandidateTable.h"

namespace casewright::testing {

// "" when the two copies are the same code, else where they first differ. Differences are
// allowed only inside a 4-byte displacement that reaches the same routine from both, or the
// same offset within each copy's own constant block.
std::string CopyDifference(const CandidateRow& a, const CandidateRow& b);

}  // namespace casewright::testing
