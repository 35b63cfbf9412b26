// The RUK candidates and their byte table (b - 0x20 for 'a'..'z', b otherwise).
#pragma once

#include <cstdint>

extern "C" {
extern std::uint8_t UpCaseTable[256];
}

namespace casewright {
void BuildUpCaseTable();
void InitializeUpperCaseRUKUnit();
void FinalizeUpperCaseRUKUnit();
}  // namespace casewright
