// The RUK module's byte table and its start-up: UpCaseTable is built once, before any
// candidate can be selected, and only read afterwards.
#include "candidates/UpperCaseRUKUnit.h"

#include "platform/ModuleCounter.h"

extern "C" {
// Zero-initialised static storage; the general-register and SIMD candidates read it. On a
// 64-byte line of its own start, so that it spans the same cache lines in every program.
alignas(64) std::uint8_t UpCaseTable[256];
}

namespace casewright {

namespace {

ModuleCounter ruk_counter;

// The character up-case of one byte: 'a'..'z' lose 0x20, every other byte stays. Written out
// rather than taken from the C library so that the process's locale cannot change the table.
std::uint8_t UpCaseChar(std::uint8_t b) {
    return (b >= 0x61 && b <= 0x7A) ? static_cast<std::uint8_t>(b - 0x20) : b;
}

}  // namespace

void BuildUpCaseTable() {
    for (int b = 0; b < 256; ++b) UpCaseTable[b] = UpCaseChar(static_cast<std::uint8_t>(b));
}

void InitializeUpperCaseRUKUnit() {
    if (ruk_counter.Enter()) BuildUpCaseTable();
}

// Nothing to release: the table is static. Only the counter is undone.
void FinalizeUpperCaseRUKUnit() { ruk_counter.Leave(); }

}  // namespace casewright
