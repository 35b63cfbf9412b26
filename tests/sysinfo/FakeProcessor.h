// A processor made of tables: CPUID answers per leaf, successive leaf-2 answers, the SSE
// probe to run, the logical processor count and the initial APIC IDs of the pinned threads.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "sysinfo/ProcessorSource.h"
#include "support/FaultRoutines.h"

namespace casewright::testing {

inline void NoFault(void*) {}
inline void IllegalInstruction(void*) { ExecuteIllegalInstruction(); }

class FakeProcessor final : public ProcessorSource {
public:
    bool HasCpuid = true;
    bool HasFpu = true;
    std::map<std::uint32_t, CpuidRegisters> Leaves;  // a missing leaf answers zeros
    std::vector<CpuidRegisters> Leaf2Answers;        // successive calls; else Leaves[2]
    XmmProbeRoutine Probe = NoFault;
    std::uint32_t Logical = 1;
    std::vector<std::uint32_t> ApicIds;
    std::optional<std::uint32_t> FailingLeaf;  // this leaf raises an exception
    std::vector<std::uint32_t> ApicRequests;   // the counts InitialApicIds was asked for
    std::uint64_t Xcr0 = 0;                     // what XGETBV answers
    int Xcr0Reads = 0;                          // how often it was asked
    int Leaf2Calls = 0;

    // Leaf 0: the highest standard leaf and the 12-character vendor text.
    FakeProcessor& Vendor(std::string_view text, std::uint32_t maxStandard) {
        char bytes[12] = {};
        std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 12));
        CpuidRegisters& r = Leaves[0];
        r.Eax = maxStandard;
        std::memcpy(&r.Ebx, bytes, 4);
        std::memcpy(&r.Edx, bytes + 4, 4);
        std::memcpy(&r.Ecx, bytes + 8, 4);
        return *this;
    }
    FakeProcessor& Leaf1(std::uint32_t signature, std::uint32_t edx = 0, std::uint32_t ecx = 0,
                         std::uint32_t ebx = 0) {
        Leaves[1] = {signature, ebx, ecx, edx};
        return *this;
    }
    FakeProcessor& MaxExtended(std::uint32_t leaf) {
        Leaves[0x80000000].Eax = leaf;
        return *this;
    }
    // The 48-byte brand string of leaves 0x80000002..4 (zero-padded).
    FakeProcessor& Brand(std::string_view text) {
        char bytes[48] = {};
        std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 48));
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::memcpy(&Leaves[0x80000002 + i], bytes + 16 * i, 16);
        }
        return *this;
    }

    bool IsCpuidAvailable() override { return HasCpuid; }
    bool IsFpuPresent() override { return HasFpu; }
    CpuidRegisters ReadCpuid(std::uint32_t leaf) override {
        if (FailingLeaf && *FailingLeaf == leaf) throw std::runtime_error("leaf fails");
        if (leaf == 2 && !Leaf2Answers.empty()) {
            const std::size_t i = std::min<std::size_t>(Leaf2Calls, Leaf2Answers.size() - 1);
            ++Leaf2Calls;
            return Leaf2Answers[i];
        }
        if (leaf == 2) ++Leaf2Calls;
        auto it = Leaves.find(leaf);
        return it == Leaves.end() ? CpuidRegisters{} : it->second;
    }
    XmmProbeRoutine XmmProbe() override { return Probe; }
    std::uint64_t ReadXcr0() override {
        ++Xcr0Reads;
        return Xcr0;
    }
    std::uint32_t LogicalProcessorCount() override { return Logical; }
    std::vector<std::uint32_t> InitialApicIds(std::uint32_t count) override {
        ApicRequests.push_back(count);
        return ApicIds;
    }
};

// Bits of leaf 1 EDX and ECX.
namespace edx {
inline constexpr std::uint32_t FPU = 1u << 0, TSC = 1u << 4, CX8 = 1u << 8, SEP = 1u << 11,
                               CMOV = 1u << 15, MMX = 1u << 23, FXSR = 1u << 24, SSE = 1u << 25,
                               SSE2 = 1u << 26, HTT = 1u << 28;
}
namespace ecx {
inline constexpr std::uint32_t SSE3 = 1u << 0, MONITOR = 1u << 3, CX16 = 1u << 13,
                               OSXSAVE = 1u << 27, AVX = 1u << 28;
}

// Bits of leaf 7 (sub-leaf 0) EBX, and of XCR0.
namespace leaf7ebx {
inline constexpr std::uint32_t AVX2 = 1u << 5, AVX512F = 1u << 16, AVX512BW = 1u << 30;
}
namespace xcr0 {
inline constexpr std::uint64_t X87 = 1u << 0, XMM = 1u << 1, YMM = 1u << 2, OPMASK = 1u << 5,
                               ZMM_HI256 = 1u << 6, HI16_ZMM = 1u << 7;
}

}  // namespace casewright::testing
