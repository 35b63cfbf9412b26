// The portable candidates: byte loops without processor-specific instructions.
#pragma once

namespace casewright {
void InitializeUpperCaseRTLUnit();
void FinalizeUpperCaseRTLUnit();
}  // namespace casewright
