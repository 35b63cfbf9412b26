// Today's vector units beside the identification of the 121's era: whether the processor has
// AVX2 and AVX-512BW and the operating system has enabled their registers. Its texts go only
// where no result file, title or report line of the 121 is written.
#pragma once

#include <cstdint>
#include <string>

#include "sysinfo/ProcessorSource.h"

namespace casewright {

struct VectorSupport {
    // CPUID: AVX and AVX2; XCR0: XMM and YMM state.
    bool Avx2 = false;
    // CPUID: AVX, AVX-512F and AVX-512BW; XCR0: XMM, YMM, opmask, ZMM_Hi256 and Hi16_ZMM state.
    bool Avx512Bw = false;
    constexpr bool operator==(const VectorSupport&) const = default;
};

// The XCR0 bits each extension needs enabled.
inline constexpr std::uint64_t XmmYmmState = 0x6;
inline constexpr std::uint64_t ZmmState = 0xE0;  // opmask, ZMM_Hi256, Hi16_ZMM

// From any source: CPUID leaf 1 (OSXSAVE, AVX) and leaf 7 sub-leaf 0 (AVX2, AVX-512F,
// AVX-512BW), where the highest standard leaf reaches them, and XCR0 only where OSXSAVE says
// XGETBV exists. An exception in the source leaves what was found before it.
VectorSupport DetectVectorSupport(ProcessorSource& source);

// The real processor, detected at the first call.
const VectorSupport& ProcessorVectorSupport();

// "AVX2, AVX-512BW", "AVX2", "AVX-512BW" or "none".
std::string VectorSupportText(const VectorSupport& support);

}  // namespace casewright
