// Processor identification by CPUID and the classification into a code target.
#include "sysinfo/VelotrixCPUID.h"

#include "platform/FaultGuard.h"
#include "platform/ModuleCounter.h"

namespace casewright {

// Default-initialised to vendor 0 and the IA32 target, which is what readers see until
// InitializeVelotrixCPUID has run.
ProcessorInfoRecord ProcessorInfo;
ProcessorTarget DetectedTarget = ProcessorTarget::IA32;

namespace {

ModuleCounter moduleCounter;

constexpr std::uint32_t ExtendedBase = 0x80000000;

bool Bit(std::uint32_t value, unsigned bit) { return (value >> bit) & 1; }

// Only adds: a clear bit leaves an existing member in place, so taking a feature away needs an
// explicit Remove after the Copy.
void Copy(std::uint32_t value, unsigned bit, Feature feature, FeatureSet& features) {
    if (Bit(value, bit)) features.Add(feature);
}

bool IsCyrixOrNsc(const ProcessorInfoRecord& info) {
    return info.VendorIndex == VendorCyrix || info.VendorIndex == VendorNSC;
}

// What one leaf-2 descriptor byte does.
enum class Effect : std::uint8_t {
    Code,
    Data,
    L2,
    L3,
    ClearL3WhenL2,      // 0x40: "no L3" once an L2 is known
    CodeUnlessCyrix,    // 0x70: a trace cache, except on Cyrix and National Semiconductor
    CodeDataIfCyrix,    // 0x80: unified L1 of Cyrix and National Semiconductor
};

struct Descriptor {
    std::uint8_t Byte;
    Effect What;
    std::uint16_t KB;
};

// Each byte value may appear once, because the lookup stops at its first match. Bytes that are not
// listed, including the filler 0x00, change nothing.
constexpr Descriptor Descriptors[] = {
    {0x06, Effect::Code, 8},     {0x08, Effect::Code, 16},    {0x0A, Effect::Data, 8},
    {0x0C, Effect::Data, 16},    {0x22, Effect::L3, 512},     {0x23, Effect::L3, 1024},
    {0x25, Effect::L3, 2048},    {0x29, Effect::L3, 4096},    {0x2C, Effect::Data, 32},
    {0x30, Effect::Code, 32},    {0x39, Effect::L2, 128},     {0x3B, Effect::L2, 128},
    {0x3C, Effect::L2, 256},     {0x40, Effect::ClearL3WhenL2, 0},
    {0x41, Effect::L2, 128},     {0x42, Effect::L2, 256},     {0x43, Effect::L2, 512},
    {0x44, Effect::L2, 1024},    {0x45, Effect::L2, 2048},    {0x60, Effect::Data, 16},
    {0x66, Effect::Data, 8},     {0x67, Effect::Data, 16},    {0x68, Effect::Data, 32},
    {0x70, Effect::CodeUnlessCyrix, 12},                      {0x71, Effect::Code, 16},
    {0x72, Effect::Code, 32},    {0x78, Effect::L2, 1024},    {0x79, Effect::L2, 128},
    {0x7A, Effect::L2, 256},     {0x7B, Effect::L2, 512},     {0x7C, Effect::L2, 1024},
    {0x7D, Effect::L2, 2048},    {0x7F, Effect::L2, 512},     {0x80, Effect::CodeDataIfCyrix, 8},
    {0x82, Effect::L2, 256},     {0x83, Effect::L2, 512},     {0x84, Effect::L2, 1024},
    {0x85, Effect::L2, 2048},    {0x86, Effect::L2, 512},     {0x87, Effect::L2, 1024},
};

// Works from the low byte upwards, and that order matters because a later descriptor overwrites an
// earlier one of the same kind. With firstByte 1, 0x00302C01 skips the count 0x01, sets 32 KB of
// data cache from 0x2C and 32 KB of code cache from 0x30, and ignores 0x00.
void ApplyDescriptorsOf(std::uint32_t value, unsigned firstByte, ProcessorInfoRecord& info) {
    for (unsigned b = firstByte; b < 4; ++b) {
        ApplyCacheDescriptor(static_cast<std::uint8_t>(value >> (8 * b)), info);
    }
}

}  // namespace

// The twelve vendor characters come in the order EBX, EDX, ECX, low byte first: EBX 0x756E6547
// gives "Genu". The search stops before row 0, so an unlisted vendor leaves VendorIndex as it was,
// which is VendorUnknown in a fresh record.
void DetectVendor(ProcessorSource& source, ProcessorInfoRecord& info) {
    const CpuidRegisters r = source.ReadCpuid(0);
    char text[12];
    const std::uint32_t parts[3] = {r.Ebx, r.Edx, r.Ecx};
    for (unsigned i = 0; i < 12; ++i) {
        text[i] = static_cast<char>(parts[i / 4] >> (8 * (i % 4)));
    }
    const std::string_view vendor(text, sizeof text);
    for (std::size_t index = VendorIds.size() - 1; index >= 1; --index) {
        if (VendorIds[index] == vendor) {
            info.VendorIndex = static_cast<std::uint8_t>(index);
            return;
        }
    }
}

// Needs VendorIndex from DetectVendor, since the model, SEP and MONITOR are all decided
// differently for Intel.
void ReadFeatures(ProcessorSource& source, ProcessorInfoRecord& info) {
    const CpuidRegisters r = source.ReadCpuid(1);
    const std::uint32_t s = r.Eax;
    info.Signature = s;
    const std::uint32_t familyBits = (s >> 8) & 0xF;
    const std::uint32_t baseModel = (s >> 4) & 0xF;
    const std::uint32_t extendedModel = (s >> 16) & 0xF;
    const std::uint32_t extendedFamily = (s >> 20) & 0xFF;
    info.BaseModel = static_cast<std::uint8_t>(baseModel);
    // The extended family counts only when the base field is 15: signature 0x00100F42 gives 15 + 1
    // = 16.
    info.Family = static_cast<std::uint8_t>(familyBits == 15 ? familyBits + extendedFamily
                                                             : familyBits);
    // The extended model belongs to the model for family 15, and for Intel also family 6,
    // as the processor makers define it.
    const bool widened = familyBits == 15 || (familyBits == 6 && info.VendorIndex == VendorIntel);
    // For Intel signature 0x000106A5 the family is 6, the base model 10 and the extended model 1,
    // so the model is 10 + 16 = 26. Another vendor's family 6 would keep 10.
    info.Model = static_cast<std::uint8_t>(widened ? baseModel + (extendedModel << 4) : baseModel);

    FeatureSet& f = info.Features;
    Copy(r.Edx, 0, Feature::FPU, f);
    Copy(r.Edx, 4, Feature::TSC, f);
    Copy(r.Edx, 8, Feature::CX8, f);
    // Has to come before the Intel exception below, or the bit would put the feature back.
    // Signature 0x619 is under 0x633 and loses it, while 0x10676 keeps it because the extended
    // model stays in the comparison.
    Copy(r.Edx, 11, Feature::SEP, f);
    // Early Intel processors report SYSENTER without supporting it. The comparison leaves out
    // the reserved bits 31..28 and 15..14 and the processor type, bits 13..12.
    if (info.VendorIndex == VendorIntel && (s & 0x0FFF0FFF) < 0x633) f.Remove(Feature::SEP);
    Copy(r.Edx, 15, Feature::CMOV, f);
    Copy(r.Edx, 23, Feature::MMX, f);
    Copy(r.Edx, 24, Feature::FXSR, f);
    Copy(r.Edx, 25, Feature::SSE, f);
    Copy(r.Edx, 26, Feature::SSE2, f);
    Copy(r.Ecx, 0, Feature::SSE3, f);
    if (info.VendorIndex == VendorIntel) Copy(r.Ecx, 3, Feature::MONITOR, f);
    Copy(r.Ecx, 13, Feature::CX16, f);
}

// Sizes are replaced, not summed, so the last descriptor of a kind wins. The vendor-dependent
// effects need VendorIndex to be set already.
void ApplyCacheDescriptor(std::uint8_t descriptor, ProcessorInfoRecord& info) {
    for (const Descriptor& d : Descriptors) {
        if (d.Byte != descriptor) continue;
        switch (d.What) {
            case Effect::Code: info.L1CodeCacheKB = d.KB; break;
            case Effect::Data: info.L1DataCacheKB = d.KB; break;
            case Effect::L2: info.L2CacheKB = d.KB; break;
            case Effect::L3: info.L3CacheKB = d.KB; break;
            case Effect::ClearL3WhenL2:
                // Depends on what came before: 0x22, 0x43, 0x40 sets L3 to 512, L2 to 512 and then
                // L3 back to 0. With 0x40 ahead of the L2 descriptor, L3 would stay 512.
                if (info.L2CacheKB != 0) info.L3CacheKB = 0;
                break;
            case Effect::CodeUnlessCyrix:
                if (!IsCyrixOrNsc(info)) info.L1CodeCacheKB = d.KB;
                break;
            case Effect::CodeDataIfCyrix:
                if (IsCyrixOrNsc(info)) {
                    info.L1CodeCacheKB = d.KB;
                    info.L1DataCacheKB = d.KB;
                }
                break;
        }
        return;
    }
}

void ReadCacheDescriptors(ProcessorSource& source, ProcessorInfoRecord& info) {
    CpuidRegisters r = source.ReadCpuid(2);
    // The low byte of EAX says how many times leaf 2 must be read to get all descriptors. Zero
    // leaves every cache size untouched.
    const unsigned calls = r.Eax & 0xFF;
    if (calls == 0) return;
    for (unsigned made = 1;; ++made) {
        // EAX bytes 1..3 (its low byte is the count), then EBX, ECX and EDX bytes 0..3.
        ApplyDescriptorsOf(r.Eax, 1, info);
        ApplyDescriptorsOf(r.Ebx, 0, info);
        ApplyDescriptorsOf(r.Ecx, 0, info);
        ApplyDescriptorsOf(r.Edx, 0, info);
        // Tested before the next read, so the first read counts too: a count of 1 ends here
        // without another CPUID.
        if (made >= calls) break;
        r = source.ReadCpuid(2);
    }
}

void ReadExtendedFeatures(ProcessorSource& source, ProcessorInfoRecord& info) {
    const CpuidRegisters r = source.ReadCpuid(ExtendedBase + 1);
    Copy(r.Edx, 29, Feature::LongMode, info.Features);
    Copy(r.Edx, 22, Feature::ExtMMX, info.Features);
    Copy(r.Edx, 30, Feature::ThreeDNowExt, info.Features);
    Copy(r.Edx, 31, Feature::ThreeDNow, info.Features);
}

// Any exception out of the guarded probe counts as missing support. SSE2 and SSE3 go together with
// SSE because they use the same registers; MMX stays.
void CheckOsXmmSupport(ProcessorSource& source, ProcessorInfoRecord& info) {
    try {
        GuardedCall(source.XmmProbe(), nullptr);
    } catch (...) {
        // The operating system has not enabled the SSE register state.
        info.Features.Remove(Feature::SSE);
        info.Features.Remove(Feature::SSE2);
        info.Features.Remove(Feature::SSE3);
    }
}

// Runs after the leaf-2 descriptors and overrides them: L2 for every vendor, L1 for all but Cyrix
// and Intel, whose descriptor values are kept.
void ReadExtendedCacheInfo(ProcessorSource& source, ProcessorInfoRecord& info) {
    const CpuidRegisters l1 = source.ReadCpuid(ExtendedBase + 5);
    if (info.VendorIndex != VendorCyrix && info.VendorIndex != VendorIntel) {
        // The top byte is the size in KB, so 0x40020140 gives 64.
        info.L1CodeCacheKB = static_cast<std::uint16_t>(l1.Edx >> 24);
        info.L1DataCacheKB = static_cast<std::uint16_t>(l1.Ecx >> 24);
    }
    const CpuidRegisters l2 = source.ReadCpuid(ExtendedBase + 6);
    // The mask drops the extended fields but keeps the stepping, so 0x630 matches and 0x631 does
    // not.
    if (info.VendorIndex == VendorAMD && (info.Signature & 0xFFF) == 0x630) {
        info.L2CacheKB = 64;  // this Duron reports its L2 wrongly
    } else if (info.VendorIndex == VendorCentaur && info.Family == 6 &&
               (info.Model == 7 || info.Model == 8)) {
        // These Centaur models hold the size in the top 8 bits; the general case below takes the
        // top 16, where 0x02006140 gives 512.
        info.L2CacheKB = static_cast<std::uint16_t>(l2.Ecx >> 24);
    } else {
        info.L2CacheKB = static_cast<std::uint16_t>(l2.Ecx >> 16);
    }
}

// The order of steps is fixed: the vendor steers the later ones, and the extended cache sizes must
// overwrite the descriptor results. Each leaf is read only if the processor reports a high enough
// maximum.
ProcessorInfoRecord DetectProcessor(ProcessorSource& source) {
    ProcessorInfoRecord info{};
    try {
        if (!source.IsCpuidAvailable()) {
            // Without CPUID the FPU is the one thing that can be found out; vendor, signature and
            // cache sizes stay zero.
            if (source.IsFpuPresent()) info.Features.Add(Feature::FPU);
            return info;
        }
        const std::uint32_t maxStandard = source.ReadCpuid(0).Eax;
        DetectVendor(source, info);
        if (maxStandard >= 1) ReadFeatures(source, info);
        if (maxStandard >= 2) ReadCacheDescriptors(source, info);

        // An answer below 0x80000001 means no extended leaves and skips both steps that use them.
        const std::uint32_t maxExtended = source.ReadCpuid(ExtendedBase).Eax;
        if (maxExtended >= ExtendedBase + 1) ReadExtendedFeatures(source, info);
        // Must follow ReadFeatures, which sets SSE, and precede ClassifyTarget, so that a target
        // is not chosen from SSE support the system has not enabled.
        if (info.Features.Has(Feature::SSE)) CheckOsXmmSupport(source, info);
        if (maxExtended >= ExtendedBase + 6) ReadExtendedCacheInfo(source, info);
    } catch (...) {
        // Detection ends quietly and keeps what it found.
    }
    return info;
}

void DetectProcessor() { ProcessorInfo = DetectProcessor(RealProcessorSource()); }

// First picks the best instruction-set target, then lets known AMD and Intel families replace it.
// Processors that match no vendor rule keep the first choice.
ProcessorTarget ClassifyTarget(const ProcessorInfoRecord& info) {
    const FeatureSet& f = info.Features;
    ProcessorTarget target = ProcessorTarget::IA32;
    if (f.Has(Feature::SSE2)) {
        target = ProcessorTarget::SSE2;
    } else if (f.Has(Feature::SSE)) {
        target = ProcessorTarget::SSE;
    } else if (f.Has(Feature::FPU) && f.Has(Feature::CMOV) && f.Has(Feature::MMX)) {
        target = ProcessorTarget::MMX;
    }
    if (info.VendorIndex == VendorAMD) {
        // Family already includes the extended part, so family 16 does not match and keeps its
        // instruction-set target.
        if (info.Family == 15) {
            // Uses the base model to ignore the extended part: models 0x23, 0x2B and 0x6B all
            // qualify here if SSE3 is present.
            target = (info.BaseModel == 11 || info.BaseModel == 3) && f.Has(Feature::SSE3)
                         ? ProcessorTarget::AMD_64X2
                         : ProcessorTarget::AMD_64;
        }
    } else if (info.VendorIndex == VendorIntel) {
        if (info.Family == 6) {
            // Model is the widened value for Intel, so 0x1D (29) is not mistaken for 13.
            if (info.Model == 13) target = ProcessorTarget::Dothan;
            if (info.Model == 14) target = ProcessorTarget::Yonah;
        } else if (info.Family == 15) {
            // Models 3, 4 and 5, and those above 6, keep the instruction-set target.
            if (info.Model < 3) target = ProcessorTarget::Northwood;
            if (info.Model == 6) target = ProcessorTarget::Presler;
        }
    }
    return target;
}

void ClassifyTarget() { DetectedTarget = ClassifyTarget(ProcessorInfo); }

// Detection has to finish first, because ClassifyTarget reads the ProcessorInfo it fills.
void InitializeVelotrixCPUID() {
    if (moduleCounter.Enter()) {
        DetectProcessor();
        ClassifyTarget();
    }
}

void FinalizeVelotrixCPUID() { moduleCounter.Leave(); }

}  // namespace casewright
