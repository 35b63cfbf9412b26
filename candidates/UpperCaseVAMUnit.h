// The VAM candidates and their two byte tables (b - 0x20 for 'a'..'z', b otherwise).
#pragma once

#include <cstdint>

extern "C" {
// Storage from the memory manager, filled by converting each byte with the reference.
extern std::uint8_t* RefUpCaseTable;
// A table at a fixed address, built at start-up.
extern std::uint8_t StaticUpCaseTable[256];
}

namespace casewright {
void InitializeUpperCaseVAMUnit();  // builds RefUpCaseTable, then StaticUpCaseTable
void FinalizeUpperCaseVAMUnit();    // releases RefUpCaseTable
}  // namespace casewright
