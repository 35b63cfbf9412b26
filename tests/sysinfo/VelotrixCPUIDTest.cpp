// Processor identification and target classification from tables of fake CPUID answers, and
// the start-up on the real processor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sysinfo/FakeProcessor.h"
#include "sysinfo/VelotrixCPUID.h"

namespace casewright {
namespace {

using testing::FakeProcessor;
namespace edx = testing::edx;
namespace ecx = testing::ecx;

// Intel6Basic stops short of SSE on purpose. In the tables below it classifies as MMX, and taking
// CMOV out of it is enough to drop the result to IA32, so a row can add or remove one bit and show
// what that bit decides.
constexpr std::uint32_t Intel6Basic = edx::FPU | edx::TSC | edx::CX8 | edx::CMOV | edx::MMX;
constexpr std::uint32_t WithSse2 = Intel6Basic | edx::FXSR | edx::SSE | edx::SSE2;

// Used for failure messages and the printed summary, so that a signature reads in the same form as
// in the tables, for example 0x506E3.
std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

// The loop starts at 1 because index 0 is the entry for a vendor that was not recognised. The
// second list holds near misses: a changed last letter, strings of eleven characters instead of
// twelve, and the right letters in lower case. The match must therefore be exact in length and
// case.
TEST(DetectVendor, MatchesEveryTableEntryAndNothingElse) {
    for (std::size_t index = 1; index < VendorIds.size(); ++index) {
        FakeProcessor cpu;
        cpu.Vendor(VendorIds[index], 1);
        EXPECT_EQ(DetectProcessor(cpu).VendorIndex, index) << VendorIds[index];
    }
    for (const char* other : {"GenuineIntek", "AuthenticAM", "SiS SiS SiS", "UMC UMC UMC",
                              "FooBarBazQux", "genuineintel"}) {
        FakeProcessor cpu;
        cpu.Vendor(other, 1);
        EXPECT_EQ(DetectProcessor(cpu).VendorIndex, 0) << '"' << other << '"';
    }
}

TEST(DetectProcessor, AnUnknownVendorIsClassifiedByItsFeatures) {
    FakeProcessor cpu;
    cpu.Vendor("FooBarBazQux", 1).Leaf1(0xF29, WithSse2);
    const ProcessorInfoRecord info = DetectProcessor(cpu);
    EXPECT_EQ(info.VendorIndex, 0);
    EXPECT_EQ(VendorNames[info.VendorIndex], "Unknown");
    // Family 15 model 2 would be Northwood on Intel; here only the features count.
    EXPECT_EQ(ClassifyTarget(info), ProcessorTarget::SSE2);
}

// The second argument of Vendor is the highest standard leaf. Leaves 1 and 2 are filled in all the
// same, so reading past that limit would show up: the 0x41 byte in leaf 2, for example, would give
// an L2 of 128 KB instead of 0.
TEST(DetectProcessor, HighestStandardLeafZeroGivesTheVendorOnly) {
    FakeProcessor cpu;
    cpu.Vendor("GenuineIntel", 0).Leaf1(0x6D8, WithSse2);
    cpu.Leaves[2] = {0x00224101, 0, 0, 0};
    const ProcessorInfoRecord info = DetectProcessor(cpu);
    EXPECT_EQ(info.VendorIndex, VendorIntel);
    EXPECT_EQ(info.Signature, 0u);
    EXPECT_EQ(info.Features.Bits(), 0);
    EXPECT_EQ(info.L2CacheKB, 0);
    EXPECT_EQ(ClassifyTarget(info), ProcessorTarget::IA32);
}

// The fake still holds a vendor, a signature and SSE2 bits, which must all be ignored once
// HasCpuid is false. Bits() is then 1 or 0 because FPU is member 0 of the set and comes from the
// separate probe.
TEST(DetectProcessor, WithoutCpuidOnlyTheFpuProbeCounts) {
    for (bool fpu : {true, false}) {
        FakeProcessor cpu;
        cpu.HasCpuid = false;
        cpu.HasFpu = fpu;
        cpu.Vendor("GenuineIntel", 2).Leaf1(0x673, WithSse2);
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        EXPECT_EQ(info.VendorIndex, 0);
        EXPECT_EQ(info.Signature, 0u);
        EXPECT_EQ(info.Features.Bits(), fpu ? 1 : 0) << "fpu " << fpu;
        EXPECT_EQ(ClassifyTarget(info), ProcessorTarget::IA32);
    }
}

// For Intel the rows fit one comparison: the signature, without bits 15..12 and 31..28, must be at
// least 0x633 for SEP to count. So 0x3632 and 0xF000C632 both reduce to 0x632 and lose SEP, while
// 0x10632 keeps its extended model bit and passes. The AMD rows keep SEP even below that limit.
TEST(ReadFeatures, SepAndMonitorFollowTheVendorRules) {
    struct Case {
        const char* vendor;
        std::uint32_t signature;
        bool sep;
    };
    for (const Case& c : {Case{"GenuineIntel", 0x632, false}, Case{"GenuineIntel", 0x633, true},
                          Case{"GenuineIntel", 0x1632, false}, Case{"GenuineIntel", 0x3632, false},
                          Case{"GenuineIntel", 0x2633, true}, Case{"GenuineIntel", 0x3633, true},
                          Case{"GenuineIntel", 0x5FF, false}, Case{"GenuineIntel", 0x10632, true},
                          Case{"GenuineIntel", 0xF000C632, false},
                          Case{"AuthenticAMD", 0x632, true}, Case{"AuthenticAMD", 0x400, true}}) {
        FakeProcessor cpu;
        // Each row reports both SEP and MONITOR, so a missing member is the work of the vendor
        // rule and not of the input. MONITOR survives for Intel alone among the vendors tried
        // here.
        cpu.Vendor(c.vendor, 1).Leaf1(c.signature, edx::SEP, ecx::MONITOR);
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        EXPECT_EQ(info.Features.Has(Feature::SEP), c.sep) << c.vendor << " " << Hex(c.signature);
        EXPECT_EQ(info.Features.Has(Feature::MONITOR), info.VendorIndex == VendorIntel)
            << c.vendor;
    }
}

// One input bit is set per row and the whole set is compared, so a member that is missing fails
// and so does an extra one. It also shows that a member does not depend on others: SSE3 is kept
// without SSE or SSE2.
TEST(ReadFeatures, EveryMemberComesFromItsBit) {
    struct Case {
        std::uint32_t edx, ecx, extEdx;
        Feature feature;
    };
    const Case cases[] = {
        {edx::FPU, 0, 0, Feature::FPU},    {edx::TSC, 0, 0, Feature::TSC},
        {edx::CX8, 0, 0, Feature::CX8},    {edx::SEP, 0, 0, Feature::SEP},
        {edx::CMOV, 0, 0, Feature::CMOV},  {edx::MMX, 0, 0, Feature::MMX},
        {edx::FXSR, 0, 0, Feature::FXSR},  {edx::SSE, 0, 0, Feature::SSE},
        {edx::SSE2, 0, 0, Feature::SSE2},  {0, ecx::SSE3, 0, Feature::SSE3},
        {0, ecx::MONITOR, 0, Feature::MONITOR}, {0, ecx::CX16, 0, Feature::CX16},
        {0, 0, 1u << 29, Feature::LongMode}, {0, 0, 1u << 22, Feature::ExtMMX},
        {0, 0, 1u << 30, Feature::ThreeDNowExt}, {0, 0, 1u << 31, Feature::ThreeDNow},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu;
        // Intel with signature 0x6F6 is chosen so that the vendor rules for SEP and MONITOR let
        // both bits through. The extended limit of 0x80000001 is just high enough for the last
        // four rows.
        cpu.Vendor("GenuineIntel", 1).Leaf1(0x6F6, c.edx, c.ecx).MaxExtended(0x80000001);
        cpu.Leaves[0x80000001].Edx = c.extEdx;
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        // The numeric value of a Feature is its bit position in Bits(), so reordering the
        // enumeration moves the bits, but this check follows along.
        EXPECT_EQ(info.Features.Bits(), 1u << static_cast<unsigned>(c.feature))
            << "member " << static_cast<int>(c.feature);
    }
}

// 0x80000000 is one below the leaf needed, and 6 and 0 are answers outside the extended range. In
// all three cases the leaf must not be read.
TEST(ReadExtendedFeatures, NeedsTheExtendedLeaf) {
    for (std::uint32_t maxExtended : {0x80000000u, 0x00000006u, 0u}) {
        FakeProcessor cpu;
        cpu.Vendor("AuthenticAMD", 1).Leaf1(0xF48, 0).MaxExtended(maxExtended);
        // Bits 31, 30, 29 and 22 are among those set here, which are the four extended members.
        // With leaf 1 reporting no features, a single one of them getting through would make the
        // set non-empty.
        cpu.Leaves[0x80000001].Edx = 0xF0400000;
        EXPECT_EQ(DetectProcessor(cpu).Features.Bits(), 0) << Hex(maxExtended);
    }
}

TEST(ReadFeatures, FamilyAndModelTakeTheExtendedBitsWhereTheyBelong) {
    struct Case {
        const char* vendor;
        std::uint32_t signature;
        unsigned family, model, baseModel;
    };
    // The signature holds the stepping in bits 3..0, base model in 7..4, base family in 11..8,
    // extended model in 19..16 and extended family in 27..20. For 0x00A20F12 the family is 15 + 10
    // = 25 and the model is 2 * 16 + 1 = 0x21, while BaseModel stays 1.
    for (const Case& c : {
             Case{"GenuineIntel", 0x673, 6, 7, 7},
             Case{"GenuineIntel", 0x506E3, 6, 0x5E, 0xE},    // extended model for Intel family 6
             Case{"GenuineIntel", 0x306D4, 6, 0x3D, 0xD},
             Case{"GenuineIntel", 0x00020F32, 15, 0x23, 3},  // extended model for family 15
             Case{"AuthenticAMD", 0x00100F22, 16, 2, 2},     // extended family, model 0x02
             Case{"AuthenticAMD", 0x00A20F12, 25, 0x21, 1},
             Case{"AuthenticAMD", 0x106A0, 6, 0xA, 0xA},     // AMD family 6 keeps its base model
             Case{"GenuineIntel", 0x00100532, 5, 3, 3},      // extended family only for family 15
         }) {
        FakeProcessor cpu;
        cpu.Vendor(c.vendor, 1).Leaf1(c.signature);
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        EXPECT_EQ(info.Signature, c.signature);
        EXPECT_EQ(info.Family, c.family) << c.vendor << " " << Hex(c.signature);
        EXPECT_EQ(info.Model, c.model) << c.vendor << " " << Hex(c.signature);
        EXPECT_EQ(info.BaseModel, c.baseModel) << c.vendor << " " << Hex(c.signature);
    }
}

// A rule for vendor, family and model goes first, and the features decide where none applies.
// Intel 0xF41 has no target of its own, so it becomes SSE2, or SSE once the SSE2 bit is gone. AMD
// 0xF48 is AMD_64 even with no features at all, and 0xFB1 needs SSE3 to become AMD_64X2.
TEST(ClassifyTarget, VendorRulesAndFeatureRules) {
    struct Case {
        const char* vendor;
        std::uint32_t signature, edx, ecx;
        ProcessorTarget target;
    };
    // The rows with this name model processors without SSE; one row adds SSE and another removes
    // CMOV to reach the neighbouring targets.
    const std::uint32_t pentium2 = Intel6Basic;
    const Case cases[] = {
        {"GenuineIntel", 0xF07, WithSse2, 0, ProcessorTarget::Northwood},
        {"GenuineIntel", 0xF12, WithSse2, 0, ProcessorTarget::Northwood},
        {"GenuineIntel", 0xF29, WithSse2, 0, ProcessorTarget::Northwood},
        {"GenuineIntel", 0xF65, WithSse2, ecx::SSE3, ProcessorTarget::Presler},
        {"GenuineIntel", 0xF41, WithSse2, ecx::SSE3, ProcessorTarget::SSE2},
        {"GenuineIntel", 0xF33, WithSse2, ecx::SSE3, ProcessorTarget::SSE2},
        {"GenuineIntel", 0xF41, WithSse2 & ~edx::SSE2, 0, ProcessorTarget::SSE},
        {"GenuineIntel", 0x00010F21, WithSse2, 0, ProcessorTarget::SSE2},  // model 0x12
        {"GenuineIntel", 0x6D8, WithSse2, 0, ProcessorTarget::Dothan},
        {"GenuineIntel", 0x6E8, WithSse2, ecx::SSE3, ProcessorTarget::Yonah},
        {"GenuineIntel", 0x506E3, WithSse2, ecx::SSE3, ProcessorTarget::SSE2},  // model 0x5E
        {"GenuineIntel", 0x306D4, WithSse2, ecx::SSE3, ProcessorTarget::SSE2},  // model 0x3D
        {"GenuineIntel", 0x652, pentium2, 0, ProcessorTarget::MMX},
        {"GenuineIntel", 0x652, pentium2 & ~edx::CMOV, 0, ProcessorTarget::IA32},
        {"GenuineIntel", 0x543, edx::FPU | edx::MMX, 0, ProcessorTarget::IA32},
        {"GenuineIntel", 0x673, pentium2 | edx::SSE, 0, ProcessorTarget::SSE},
        {"GenuineIntel", 0x00100F21, WithSse2, 0, ProcessorTarget::SSE2},  // family 0x1F
        {"AuthenticAMD", 0xFB1, WithSse2, ecx::SSE3, ProcessorTarget::AMD_64X2},
        {"AuthenticAMD", 0xFB1, WithSse2, 0, ProcessorTarget::AMD_64},
        {"AuthenticAMD", 0x20F32, WithSse2, ecx::SSE3, ProcessorTarget::AMD_64X2},
        {"AuthenticAMD", 0xF51, WithSse2, ecx::SSE3, ProcessorTarget::AMD_64},
        {"AuthenticAMD", 0xF48, 0, 0, ProcessorTarget::AMD_64},
        {"AuthenticAMD", 0x00100F22, WithSse2, ecx::SSE3, ProcessorTarget::SSE2},
        {"AuthenticAMD", 0x6A0, pentium2 | edx::SSE, 0, ProcessorTarget::SSE},
        {"CentaurHauls", 0x6D0, WithSse2, 0, ProcessorTarget::SSE2},
        {"CyrixInstead", 0x6D0, pentium2, 0, ProcessorTarget::MMX},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu;
        cpu.Vendor(c.vendor, 1).Leaf1(c.signature, c.edx, c.ecx);
        const ProcessorTarget target = ClassifyTarget(DetectProcessor(cpu));
        // The names are compared instead of the enumeration values so that a failure prints
        // readable targets.
        EXPECT_EQ(TargetName(target), TargetName(c.target))
            << c.vendor << " signature " << Hex(c.signature) << " edx " << Hex(c.edx);
    }
}

// Leaf 2 with the given answers, on a processor of the given vendor.
ProcessorInfoRecord WithDescriptors(const char* vendor, std::vector<CpuidRegisters> answers) {
    FakeProcessor cpu;
    // The highest leaf must be 2, or the descriptors would not be read at all. No extended leaf is
    // set up, so the cache sizes the callers check come from the descriptor bytes.
    cpu.Vendor(vendor, 2).Leaf1(0x6D8);
    cpu.Leaf2Answers = std::move(answers);
    return DetectProcessor(cpu);
}

// Descriptor 0x40 clears an L3 size found earlier, but just when an L2 has been seen before it.
// The low byte of EAX is the call count, so the first value is read as 0x22 (L3 512), 0x41 (L2
// 128), 0x40 (L3 back to 0).
TEST(ReadCacheDescriptors, TheNoL3DescriptorCountsOnlyAfterAnL2) {
    // Bytes in order: EAX bytes 1..3 first.
    const ProcessorInfoRecord after = WithDescriptors("GenuineIntel", {{0x40412201, 0, 0, 0}});
    EXPECT_EQ(after.L2CacheKB, 128);
    EXPECT_EQ(after.L3CacheKB, 0);
    // Here the order is 0x22, 0x40, 0x41. No L2 is known yet when 0x40 is reached, so it changes
    // nothing and the L3 of 512 stays.
    const ProcessorInfoRecord before = WithDescriptors("GenuineIntel", {{0x41402201, 0, 0, 0}});
    EXPECT_EQ(before.L2CacheKB, 128);
    EXPECT_EQ(before.L3CacheKB, 512);
}

TEST(ReadCacheDescriptors, ReadsEveryByteOfEveryCallInOrder) {
    // Two calls; the second's L2 overwrites the first's; bit 31 of a register is not consulted.
    const ProcessorInfoRecord info = WithDescriptors(
        "GenuineIntel", {{0x00300602, 0x8000002C, 0x00000041, 0x00250000}, {0x7D000002, 0, 0, 0}});
    // A later descriptor for the same cache replaces the earlier one. Both come from EAX of the
    // first call, 0x00300602, whose low byte 2 is the number of calls and whose next bytes are
    // 0x06 and 0x30.
    EXPECT_EQ(info.L1CodeCacheKB, 32);  // 0x06 then 0x30
    // EBX is 0x8000002C, so this size is found although the top bit of its register is set.
    EXPECT_EQ(info.L1DataCacheKB, 32);  // 0x2C
    EXPECT_EQ(info.L2CacheKB, 2048);    // 0x41, then 0x7D of the second call
    EXPECT_EQ(info.L3CacheKB, 2048);    // 0x25
    // A count of 0 reads nothing, even where the registers hold descriptors.
    const ProcessorInfoRecord none = WithDescriptors("GenuineIntel", {{0x41222200, 0x2C, 0, 0}});
    // Had the count been ignored, the bytes 0x22 and 0x41 in EAX and 0x2C in EBX would have given
    // an L3 of 512, an L2 of 128 and an L1 data cache of 32.
    EXPECT_EQ(none.L2CacheKB, 0);
    EXPECT_EQ(none.L3CacheKB, 0);
    EXPECT_EQ(none.L1DataCacheKB, 0);
}

TEST(ReadCacheDescriptors, CallsTheLeafAsOftenAsItsCountSays) {
    FakeProcessor cpu;
    cpu.Vendor("GenuineIntel", 2).Leaf1(0x6D8);
    // All three answers carry the count 3, and the one descriptor, 0x7B for an L2 of 512, sits in
    // the last. Stopping early would leave the L2 at 0, and Leaf2Calls would reveal a call too
    // many.
    cpu.Leaf2Answers = {{0x00000003, 0, 0, 0}, {0x00000003, 0, 0, 0}, {0x7B000003, 0, 0, 0}};
    const ProcessorInfoRecord info = DetectProcessor(cpu);
    EXPECT_EQ(cpu.Leaf2Calls, 3);
    EXPECT_EQ(info.L2CacheKB, 512);
}

// The same byte means different things by vendor. Descriptor 0x70 is a 12 KB code cache for Intel
// but is ignored for Cyrix and National Semiconductor; 0x80 is 8 KB each of code and data for
// those two and is ignored for Intel and Centaur.
TEST(ReadCacheDescriptors, CyrixAndNationalSemiconductorRules) {
    struct Case {
        const char* vendor;
        std::uint32_t eax;
        unsigned code, data;
    };
    for (const Case& c : {Case{"GenuineIntel", 0x00007001, 12, 0},
                          Case{"CyrixInstead", 0x00007001, 0, 0},
                          Case{"Geode by NSC", 0x00007001, 0, 0},
                          Case{"CyrixInstead", 0x00008001, 8, 8},
                          Case{"Geode by NSC", 0x00008001, 8, 8},
                          Case{"GenuineIntel", 0x00008001, 0, 0},
                          Case{"CentaurHauls", 0x00008001, 0, 0}}) {
        const ProcessorInfoRecord info = WithDescriptors(c.vendor, {{c.eax, 0, 0, 0}});
        EXPECT_EQ(info.L1CodeCacheKB, c.code) << c.vendor << " " << Hex(c.eax);
        EXPECT_EQ(info.L1DataCacheKB, c.data) << c.vendor << " " << Hex(c.eax);
    }
}

// The extended leaves are applied on top of the descriptors, so the L2 of 512 is replaced in every
// row. The L1 sizes are replaced for AMD and Centaur, while Intel and Cyrix hold on to 16 and 8.
TEST(ReadExtendedCacheInfo, VendorRulesForTheFirstAndSecondLevel) {
    struct Case {
        const char* vendor;
        std::uint32_t signature;
        unsigned code, data, l2;
    };
    // Leaf 2 gives code 16, data 8, L2 512; leaf 0x80000005 code 64, data 32;
    // leaf 0x80000006 ECX 0x0100xxxx (256 in bits 31..16, 1 in bits 31..24).
    for (const Case& c : {
             Case{"AuthenticAMD", 0x630, 64, 32, 64},   // this Duron's L2 is 64 whatever it says
             Case{"AuthenticAMD", 0x631, 64, 32, 256},
             Case{"AuthenticAMD", 0x1630, 64, 32, 64},  // bits above 0xFFF do not matter
             Case{"CentaurHauls", 0x670, 64, 32, 1},    // Centaur family 6 model 7 and 8: ECX 31..24
             Case{"CentaurHauls", 0x682, 64, 32, 1},
             Case{"CentaurHauls", 0x690, 64, 32, 256},
             Case{"GenuineIntel", 0x673, 16, 8, 256},   // Intel and Cyrix keep the descriptors' L1
             Case{"CyrixInstead", 0x673, 16, 8, 256},
         }) {
        FakeProcessor cpu;
        cpu.Vendor(c.vendor, 2).Leaf1(c.signature).MaxExtended(0x80000006);
        // Count 1, then 0x66 for data 8 and 0x43 for L2 512; the 0x08 in EBX gives code 16. These
        // differ from the extended sizes, so the source of each result can be told.
        cpu.Leaves[2] = {0x00436601, 0x08, 0, 0};
        // The size is the top byte of each register: ECX 0x20 is 32 KB of data and EDX 0x40 is 64
        // KB of code.
        cpu.Leaves[0x80000005] = {0, 0, 0x20000000, 0x40000000};
        cpu.Leaves[0x80000006] = {0, 0, 0x01000040, 0};
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        EXPECT_EQ(info.L1CodeCacheKB, c.code) << c.vendor << " " << Hex(c.signature);
        EXPECT_EQ(info.L1DataCacheKB, c.data) << c.vendor << " " << Hex(c.signature);
        EXPECT_EQ(info.L2CacheKB, c.l2) << c.vendor << " " << Hex(c.signature);
    }
}

// Signature 0x6B1 has no target of its own, so the outcome depends on the features. Without the
// SSE members, MMX together with CMOV gives MMX, and MMX alone falls to IA32.
TEST(CheckOsXmmSupport, AFaultingProbeClearsTheSseMembers) {
    struct Case {
        std::uint32_t edx;
        ProcessorTarget fallback;
    };
    for (const Case& c : {Case{WithSse2, ProcessorTarget::MMX},
                          Case{WithSse2 & ~edx::CMOV, ProcessorTarget::IA32}}) {
        FakeProcessor cpu;
        cpu.Vendor("GenuineIntel", 1).Leaf1(0x6B1, c.edx, ecx::SSE3 | ecx::CX16);
        const ProcessorInfoRecord kept = DetectProcessor(cpu);
        EXPECT_TRUE(kept.Features.Has(Feature::SSE3));
        EXPECT_EQ(ClassifyTarget(kept), ProcessorTarget::SSE2);

        // The same fake is detected a second time with nothing but the probe changed, so every
        // difference from the first result comes from the fault. CX16 and MMX have to survive it.
        cpu.Probe = testing::IllegalInstruction;
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        EXPECT_FALSE(info.Features.Has(Feature::SSE));
        EXPECT_FALSE(info.Features.Has(Feature::SSE2));
        EXPECT_FALSE(info.Features.Has(Feature::SSE3));
        EXPECT_TRUE(info.Features.Has(Feature::CX16));
        EXPECT_TRUE(info.Features.Has(Feature::MMX));
        EXPECT_EQ(TargetName(ClassifyTarget(info)), TargetName(c.fallback));
    }
}

// The exception must not leave DetectProcessor; the caller gets the record as far as it was
// filled. Vendor, signature and features are read before leaf 2 and therefore remain.
TEST(DetectProcessor, AnExceptionEndsDetectionWithWhatWasFound) {
    FakeProcessor cpu;
    cpu.Vendor("GenuineIntel", 2).Leaf1(0x6D8, WithSse2).MaxExtended(0x80000006);
    // The upper half of ECX, 0x0800, would be an L2 of 2048 KB. The check for 0 below thus proves
    // that this leaf was not reached.
    cpu.Leaves[0x80000006] = {0, 0, 0x08000000, 0};
    cpu.FailingLeaf = 2;
    const ProcessorInfoRecord info = DetectProcessor(cpu);
    EXPECT_EQ(info.VendorIndex, VendorIntel);
    EXPECT_EQ(info.Signature, 0x6D8u);
    EXPECT_TRUE(info.Features.Has(Feature::SSE2));
    EXPECT_EQ(info.L2CacheKB, 0);  // the steps after the failing one did not run
}

// A field of /proc/cpuinfo's first processor, or empty.
std::string CpuinfoField(const std::string& name) {
    // If the file cannot be opened, the loop does not run and the result is empty, which callers
    // take as nothing to compare with.
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name, 0) == 0) {
            const auto colon = line.find(':');
            // A matching start is not enough, since "model" also begins the line "model name". The
            // key without its trailing blanks and tabs must have the length of the name: 10 for
            // "model name" against 5 for "model", so that line is passed over.
            if (colon != std::string::npos && line.substr(0, colon).find_last_not_of(" \t") + 1 ==
                                                  name.size()) {
                return line.substr(colon + 2);
            }
        }
    }
    return {};
}

TEST(InitializeVelotrixCPUID, IdentifiesThisProcessorOnce) {
    InitializeVelotrixCPUID();
    // Copies are taken between the two calls, because a second run of the detection would write to
    // the same globals and could not be noticed otherwise.
    const ProcessorInfoRecord first = ProcessorInfo;
    const ProcessorTarget target = DetectedTarget;
    InitializeVelotrixCPUID();  // counted, not run again
    EXPECT_EQ(ProcessorInfo.Signature, first.Signature);
    EXPECT_EQ(DetectedTarget, ClassifyTarget(first));
    EXPECT_EQ(target, ClassifyTarget(first));
    // Initialization is counted, so each of the two calls above gets its own finalize.
    FinalizeVelotrixCPUID();
    FinalizeVelotrixCPUID();

    // x86-64 always has these; the operating system has enabled SSE.
    for (Feature f : {Feature::FPU, Feature::TSC, Feature::CX8, Feature::CMOV, Feature::MMX,
                      Feature::FXSR, Feature::SSE, Feature::SSE2, Feature::LongMode}) {
        EXPECT_TRUE(first.Features.Has(f)) << "member " << static_cast<int>(f);
    }
    const std::string vendorId = CpuinfoField("vendor_id");
    if (!vendorId.empty()) {
        EXPECT_EQ(VendorIds[first.VendorIndex], vendorId);
    }
    const std::string family = CpuinfoField("cpu family");
    if (!family.empty()) {
        EXPECT_EQ(std::to_string(first.Family), family);
    }
    const std::string model = CpuinfoField("model");
    // The model is compared where Model includes the extended bits. Elsewhere, as on AMD family 6,
    // it is the base model alone and may differ from the number the kernel reports.
    const bool widened = first.Family >= 15 || (first.VendorIndex == VendorIntel && first.Family == 6);
    if (!model.empty() && widened) {
        EXPECT_EQ(std::to_string(first.Model), model);
    }
    // This summary is for the reader of the log and checks nothing. The conversions to int make
    // family and model print as numbers even if their type is a character type.
    std::cout << "Vendor " << VendorNames[first.VendorIndex] << ", family " << int(first.Family)
              << ", model " << int(first.Model) << ", target " << TargetName(target) << ", L1 "
              << first.L1CodeCacheKB << "/" << first.L1DataCacheKB << " KB, L2 " << first.L2CacheKB
              << " KB, L3 " << first.L3CacheKB << " KB, features " << Hex(first.Features.Bits())
              << "\n";
}

}  // namespace
}  // namespace casewright
