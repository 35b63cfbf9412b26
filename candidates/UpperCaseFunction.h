// The signature every candidate has: the source (read only) and the caller's result variable.
#pragma once

#include "strings/CountedString.h"

namespace casewright {
extern "C" {
using UpperCaseFunction = void (*)(CountedString source, CountedString* result);
}
}  // namespace casewright

// The string library's own conversion; row 0 of the table and the reference of validation.
extern "C" void UpperCase(casewright::CountedString source, casewright::CountedString* result);
