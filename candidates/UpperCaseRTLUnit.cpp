// The portable module's start-up: its candidates keep no tables, so only the counter runs.
#include "candidates/UpperCaseRTLUnit.h"

#include "platform/ModuleCounter.h"

namespace casewright {

namespace {
ModuleCounter rtl_counter;
}  // namespace

// Nothing to build: the copies are placed by alignment in the code, not by filler routines.
void InitializeUpperCaseRTLUnit() { rtl_counter.Enter(); }

void FinalizeUpperCaseRTLUnit() { rtl_counter.Leave(); }

}  // namespace casewright
