// Processor identification at start-up: vendor, signature, cache sizes and instruction-set
// support in ProcessorInfo, and the code target the machine's results are filed under.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sysinfo/ProcessorSource.h"

namespace casewright {

// Members of the instruction-support set, in bit order.
enum class Feature : std::uint8_t {
    FPU,
    TSC,
    CX8,
    SEP,
    CMOV,
    MMX,
    FXSR,
    SSE,
    SSE2,
    SSE3,
    MONITOR,
    CX16,
    LongMode,
    ExtMMX,
    ThreeDNowExt,
    ThreeDNow,
};

class FeatureSet {
public:
    constexpr FeatureSet() = default;
    constexpr explicit FeatureSet(std::uint16_t bits) : bits_(bits) {}
    constexpr bool Has(Feature f) const { return (bits_ >> Bit(f)) & 1; }
    constexpr void Add(Feature f) { bits_ = static_cast<std::uint16_t>(bits_ | (1u << Bit(f))); }
    constexpr void Remove(Feature f) {
        bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << Bit(f)));
    }
    constexpr std::uint16_t Bits() const { return bits_; }
    constexpr bool operator==(const FeatureSet&) const = default;

private:
    static constexpr unsigned Bit(Feature f) { return static_cast<unsigned>(f); }
    std::uint16_t bits_ = 0;
};

// Rows of VendorIds and VendorNames.
enum Vendor : std::uint8_t {
    VendorUnknown = 0,
    VendorAMD = 1,
    VendorCentaur = 2,
    VendorCyrix = 3,
    VendorIntel = 4,
    VendorTransmeta = 5,
    VendorNexGen = 6,
    VendorRise = 7,
    VendorUMC = 8,
    VendorNSC = 9,
    VendorSiS = 10,
};

inline constexpr std::array<std::string_view, 11> VendorIds = {
    "",             "AuthenticAMD", "CentaurHauls", "CyrixInstead", "GenuineIntel", "GenuineTMx86",
    "NexGenDriven", "RiseRiseRise", "UMC UMC UMC ", "Geode by NSC", "SiS SiS SiS ",
};

inline constexpr std::array<std::string_view, 11> VendorNames = {
    "Unknown", "AMD",  "Centaur (VIA)", "Cyrix", "Intel",
    "Transmeta", "NexGen", "Rise", "UMC", "National Semiconductor", "SiS",
};

enum class ProcessorTarget : std::uint8_t {
    IA32 = 0,
    IA32_SizePenalty = 1,
    MMX = 2,
    SSE = 3,
    SSE_SizePenalty = 4,
    SSE2 = 5,
    Generic = 6,
    Generic_SizePenalty = 7,
    Dothan = 8,
    Yonah = 9,
    Northwood = 10,
    Presler = 11,
    AMD_64 = 12,
    AMD_64X2 = 13,
};

inline constexpr std::array<std::string_view, 14> TargetNames = {
    "IA32",    "IA32_SizePenalty", "MMX",    "SSE",       "SSE_SizePenalty",
    "SSE2",    "Generic",          "Generic_SizePenalty", "Dothan", "Yonah",
    "Northwood", "Presler",        "AMD_64", "AMD_64X2",
};

inline std::string_view TargetName(ProcessorTarget target) {
    return TargetNames[static_cast<std::size_t>(target)];
}

struct ProcessorInfoRecord {
    std::uint8_t VendorIndex = 0;
    std::uint32_t Signature = 0;
    std::uint8_t Family = 0;
    std::uint8_t Model = 0;
    std::uint8_t BaseModel = 0;
    std::uint16_t L1CodeCacheKB = 0;
    std::uint16_t L1DataCacheKB = 0;
    std::uint16_t L2CacheKB = 0;
    std::uint16_t L3CacheKB = 0;
    FeatureSet Features;
};

// Process-wide results of the start-up; read-only afterwards.
extern ProcessorInfoRecord ProcessorInfo;
extern ProcessorTarget DetectedTarget;

// Fills ProcessorInfo from the real processor.
void DetectProcessor();
// The identification from any source: every field zero first, then the steps below; an
// exception in them ends detection quietly with what was filled so far.
ProcessorInfoRecord DetectProcessor(ProcessorSource& source);

// Sets DetectedTarget from ProcessorInfo.
void ClassifyTarget();
ProcessorTarget ClassifyTarget(const ProcessorInfoRecord& info);

// The steps of detection, each on the record being filled.
void DetectVendor(ProcessorSource& source, ProcessorInfoRecord& info);
void ReadFeatures(ProcessorSource& source, ProcessorInfoRecord& info);
void ReadCacheDescriptors(ProcessorSource& source, ProcessorInfoRecord& info);
void ApplyCacheDescriptor(std::uint8_t descriptor, ProcessorInfoRecord& info);
void ReadExtendedFeatures(ProcessorSource& source, ProcessorInfoRecord& info);
void CheckOsXmmSupport(ProcessorSource& source, ProcessorInfoRecord& info);
void ReadExtendedCacheInfo(ProcessorSource& source, ProcessorInfoRecord& info);

// Module start-up: the first call detects and classifies; the shutdown undoes the counter.
void InitializeVelotrixCPUID();
void FinalizeVelotrixCPUID();

}  // namespace casewright
