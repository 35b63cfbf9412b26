/*
 * Decides whether AVX2 and AVX-512BW are usable by requiring both the CPUID feature bits and the
 * XCR0 bits for their registers. Detection works through a ProcessorSource, the real machine's
 * answer is kept for the process, and a formatter turns a result into text.
 */
#include "sysinfo/VectorSupport.h"

namespace casewright {

namespace {

bool Bit(std::uint32_t value, unsigned bit) { return (value >> bit) & 1; }

}  // namespace

VectorSupport DetectVectorSupport(ProcessorSource& source) {
    VectorSupport support;
    try {
        if (!source.IsCpuidAvailable()) return support;
        const std::uint32_t maxStandard = source.ReadCpuid(0).Eax;
        if (maxStandard < 7) return support;
        const CpuidRegisters leaf1 = source.ReadCpuid(1);
        const bool osxsave = Bit(leaf1.Ecx, 27);
        const bool avx = Bit(leaf1.Ecx, 28);
        // Without OSXSAVE the operating system uses no extended state, and XGETBV would fault.
        if (!osxsave || !avx) return support;
        const std::uint64_t xcr0 = source.ReadXcr0();
        // The whole mask must be set: XCR0 = 0x3 leaves 0x2 of 0x6, which rules out both
        // extensions.
        const bool ymmState = (xcr0 & XmmYmmState) == XmmYmmState;
        const bool zmmState = ymmState && (xcr0 & ZmmState) == ZmmState;
        const CpuidRegisters leaf7 = source.ReadCpuid(7);
        // Both flags are set after the last read from the source, so an exception leaves both
        // false.
        support.Avx2 = ymmState && Bit(leaf7.Ebx, 5);
        support.Avx512Bw = zmmState && Bit(leaf7.Ebx, 16) && Bit(leaf7.Ebx, 30);
    } catch (...) {
        // What a failing source did not answer is taken as absent.
    }
    return support;
}

const VectorSupport& ProcessorVectorSupport() {
    static const VectorSupport support = DetectVectorSupport(RealProcessorSource());
    return support;
}

std::string VectorSupportText(const VectorSupport& support) {
    if (support.Avx2 && support.Avx512Bw) return "AVX2, AVX-512BW";
    if (support.Avx2) return "AVX2";
    if (support.Avx512Bw) return "AVX-512BW";
    return "none";
}

}  // namespace casewright
