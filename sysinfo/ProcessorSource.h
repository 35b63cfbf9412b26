// Where the system information gets the processor's answers: the real source executes the
// instructions, tests hand in tables of fake answers.
#pragma once

#include <cstdint>
#include <vector>

#include "sysinfo/ProcessorInstructions.h"

namespace casewright {

// A routine run under the fault guard to see whether the SSE register state is enabled.
using XmmProbeRoutine = void (*)(void*);

class ProcessorSource {
public:
    virtual ~ProcessorSource() = default;
    virtual bool IsCpuidAvailable() = 0;
    virtual bool IsFpuPresent() = 0;
    // CPUID for `leaf` with sub-leaf 0.
    virtual CpuidRegisters ReadCpuid(std::uint32_t leaf) = 0;
    virtual XmmProbeRoutine XmmProbe() = 0;
    // XGETBV for register 0 (XCR0): the register states the operating system has enabled. Only
    // to be asked when CPUID reports OSXSAVE; without it the instruction does not exist.
    virtual std::uint64_t ReadXcr0() = 0;
    // The number of logical processors the system lets this process use.
    virtual std::uint32_t LogicalProcessorCount() = 0;
    // The initial APIC ID (CPUID leaf 1, EBX bits 31..24) seen on each of the first `count`
    // logical processors, read by one pinned thread per processor. Raises SystemError.
    virtual std::vector<std::uint32_t> InitialApicIds(std::uint32_t count) = 0;
};

// The machine itself.
ProcessorSource& RealProcessorSource();

}  // namespace casewright
