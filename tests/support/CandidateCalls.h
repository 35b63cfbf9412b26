// Calling one candidate in a test: under the fault guard, or single-stepped with a SIGTRAP
// handler watching every instruction.
#pragma once

#include <signal.h>

#include "candidates/UpperCaseFunction.h"
#include "strings/CountedString.h"

namespace casewright::testing {

// entry(source, result) under the fault guard: a processor fault in the candidate is raised
// as ProcessorFault; C++ errors pass through.
void GuardedConvert(UpperCaseFunction entry, CountedString source, CountedString* result);

// entry(source, result) single-stepped: onTrap is the SIGTRAP handler (SA_SIGINFO) for the
// length of the call, which then raises a SIGTRAP after every instruction, the candidate's and
// those of the string primitives it calls; the former handler is put back afterwards.
using TrapHandler = void (*)(int signal, siginfo_t* info, void* context);
void SteppedCall(TrapHandler onTrap, UpperCaseFunction entry, CountedString source,
                 CountedString* result);

}  // namespace casewright::testing
