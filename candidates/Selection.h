// The one routine pointer through which the harness calls the selected candidate.
#pragma once

#include <string>

#include "candidates/UpperCaseFunction.h"

namespace casewright {

extern UpperCaseFunction SelectedFunction;

// The entry address modulo 16 as one upper-case hexadecimal digit ("0", "4", "8", "C").
std::string AlignmentDigit(UpperCaseFunction entry);

}  // namespace casewright
