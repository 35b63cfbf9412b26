// Probes of the x87, MMX and XMM state around candidate calls, in assembly so that the compiler
// neither moves nor folds what they do.
#pragma once

#include <cstdint>

#include "candidates/UpperCaseFunction.h"
#include "strings/CountedString.h"

extern "C" {
// a + b computed on the x87 stack (fld, fadd, fstp); NaN while the MMX state is left full.
double X87Add(double a, double b);
// The x87 tag word as fnstenv reports it (0xFFFF: every register empty).
std::uint32_t X87TagWord();
// Writes an MMX register and returns without emms.
void LeaveMmxStateFull();
// fninit: empties the x87 stack and puts the default control word back.
void ResetX87();
// Loads mm0..mm7 from state[0..7], calls fn(source, result), stores mm0..mm7 back into
// state[0..7] and the x87 tag word into state[8], then empties the MMX state.
void CallWithMmxSentinel(casewright::UpperCaseFunction fn, casewright::CountedString source,
                         casewright::CountedString* result, std::uint64_t* state);
// Fills every XMM register with a pattern, then calls candidate(source, result) with the trap
// flag set.
void CallWithTrapFlag(casewright::UpperCaseFunction candidate, casewright::CountedString source,
                      casewright::CountedString* result);
}
