// The processor instructions the system information executes directly (assembly routines).
#pragma once

#include <cstdint>

namespace casewright {

// The four registers CPUID returns.
struct CpuidRegisters {
    std::uint32_t Eax = 0;
    std::uint32_t Ebx = 0;
    std::uint32_t Ecx = 0;
    std::uint32_t Edx = 0;
};

}  // namespace casewright

extern "C" {
// True when the flags register's ID bit can be flipped, so CPUID exists.
bool IsCpuidAvailable();
// True when an x87 unit answers the initialisation with the reset status and control words.
bool IsFpuPresent();
// CPUID for `leaf` with sub-leaf 0.
void ExecuteCpuid(std::uint32_t leaf, casewright::CpuidRegisters* out);
// The processor's time-stamp counter (RDTSC).
std::uint64_t ReadTimeStampCounter();
// XGETBV for XCR0, the register states the operating system has enabled; only where CPUID
// reports OSXSAVE.
std::uint64_t ExecuteXgetbv0();
// One SSE instruction on an XMM register; meant to run under the fault guard.
void ProbeXmmRegister(void* unused);
}
