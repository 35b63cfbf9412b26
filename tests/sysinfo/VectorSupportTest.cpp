// Which vector extensions count as present, from scripted CPUID and XGETBV answers: the
// processor's bit alone is never enough, the operating system must have enabled the registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sysinfo/FakeProcessor.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {
namespace {

using testing::FakeProcessor;
namespace ecx = testing::ecx;
namespace ebx7 = testing::leaf7ebx;
namespace xcr0 = testing::xcr0;

// Comes to 7, bits 0 to 2. A YMM register extends an XMM register, so a row with only one of the
// two states enabled must not count as AVX2.
constexpr std::uint64_t kYmmOs = xcr0::X87 | xcr0::XMM | xcr0::YMM;
// Adds the three AVX-512 states to the YMM mask: 0x07 | 0x20 | 0x40 | 0x80 = 0xE7. Rows clear one
// bit at a time to show that each of them is required.
constexpr std::uint64_t kZmmOs = kYmmOs | xcr0::OPMASK | xcr0::ZMM_HI256 | xcr0::HI16_ZMM;

struct Case {
    const char* What;
    std::uint32_t MaxLeaf;
    std::uint32_t Leaf1Ecx;
    std::uint32_t Leaf7Ebx;
    std::uint64_t Xcr0;
    bool Avx2;
    bool Avx512Bw;
    // False where detection must give up before XGETBV: no OSXSAVE, no AVX bit, or a highest leaf
    // below 7.
    bool ReadsXcr0;
};

constexpr std::uint32_t kAvxOs = ecx::OSXSAVE | ecx::AVX;
constexpr std::uint32_t kAll7 = ebx7::AVX2 | ebx7::AVX512F | ebx7::AVX512BW;

// Most rows differ from a working setup in one input, so a failing row points at the condition
// that was dropped. The last row keeps the two answers independent: AVX-512BW may be present while
// AVX2 is not.
constexpr Case kCases[] = {
    {"AVX2 processor and OS", 7, kAvxOs, ebx7::AVX2, kYmmOs, true, false, true},
    {"AVX2, the OS not enabling YMM state", 7, kAvxOs, ebx7::AVX2, xcr0::X87 | xcr0::XMM, false, false, true},
    {"AVX2, the OS enabling YMM but not XMM state", 7, kAvxOs, ebx7::AVX2, xcr0::X87 | xcr0::YMM, false, false, true},
    {"AVX2 without OSXSAVE: XGETBV never executed", 7, ecx::AVX, kAll7, kZmmOs, false, false, false},
    {"AVX2 bit without the AVX bit", 7, ecx::OSXSAVE, ebx7::AVX2, kYmmOs, false, false, false},
    {"no AVX2 bit", 7, kAvxOs, 0, kYmmOs, false, false, true},
    {"highest leaf below 7", 6, kAvxOs, kAll7, kZmmOs, false, false, false},
    {"AVX-512F without BW", 7, kAvxOs, ebx7::AVX2 | ebx7::AVX512F, kZmmOs, true, false, true},
    {"AVX-512BW without F", 7, kAvxOs, ebx7::AVX2 | ebx7::AVX512BW, kZmmOs, true, false, true},
    {"AVX-512F and BW, the OS enabling everything", 7, kAvxOs, kAll7, kZmmOs, true, true, true},
    {"AVX-512F and BW, the OS enabling YMM only", 7, kAvxOs, kAll7, kYmmOs, true, false, true},
    {"AVX-512F and BW, no opmask state", 7, kAvxOs, kAll7, kZmmOs & ~xcr0::OPMASK, true, false, true},
    {"AVX-512F and BW, no Hi16_ZMM state", 7, kAvxOs, kAll7, kZmmOs & ~xcr0::HI16_ZMM, true, false, true},
    {"AVX-512F and BW, no ZMM_Hi256 state", 7, kAvxOs, kAll7, kZmmOs & ~xcr0::ZMM_HI256, true, false, true},
    {"AVX-512 state without YMM state", 7, kAvxOs, kAll7, kZmmOs & ~xcr0::YMM, false, false, true},
    {"AVX-512BW without AVX2", 7, kAvxOs, ebx7::AVX512F | ebx7::AVX512BW, kZmmOs, false, true, true},
};

TEST(VectorSupport, ProcessorBitsCountOnlyWithTheStateTheOsEnabled) {
    for (const Case& c : kCases) {
        FakeProcessor cpu;
        // The zero is leaf 1 EDX; Leaf1 takes EDX before ECX, so swapping the arguments would hide
        // OSXSAVE and AVX.
        cpu.Vendor("GenuineIntel", c.MaxLeaf).Leaf1(0x906EA, 0, c.Leaf1Ecx);
        // Filled even when MaxLeaf is 6, so that row passes only if detection obeys the highest
        // leaf instead of reading leaf 7 anyway.
        cpu.Leaves[7].Ebx = c.Leaf7Ebx;
        cpu.Xcr0 = c.Xcr0;
        const VectorSupport support = DetectVectorSupport(cpu);
        EXPECT_EQ(support.Avx2, c.Avx2) << c.What;
        EXPECT_EQ(support.Avx512Bw, c.Avx512Bw) << c.What;
        // Only whether XCR0 was read matters, not how often. On a real processor XGETBV without
        // OSXSAVE raises an invalid-opcode exception.
        EXPECT_EQ(cpu.Xcr0Reads > 0, c.ReadsXcr0) << c.What;
    }
}

TEST(VectorSupport, NoCpuidOrAFailingLeafMeansNone) {
    FakeProcessor none;
    none.HasCpuid = false;
    none.Xcr0 = kZmmOs;
    EXPECT_EQ(DetectVectorSupport(none), VectorSupport{});
    EXPECT_EQ(none.Xcr0Reads, 0);

    // Everything here would give both extensions, as in the row where the OS enables everything,
    // but ReadCpuid throws for leaf 7. Detection has to absorb the exception and answer none.
    FakeProcessor failing;
    failing.Vendor("GenuineIntel", 7).Leaf1(0x906EA, 0, kAvxOs);
    failing.Leaves[7].Ebx = kAll7;
    failing.Xcr0 = kZmmOs;
    failing.FailingLeaf = 7;
    EXPECT_EQ(DetectVectorSupport(failing), VectorSupport{});
}

TEST(VectorSupport, TextNamesWhatIsPresent) {
    EXPECT_EQ(VectorSupportText({true, true}), "AVX2, AVX-512BW");
    EXPECT_EQ(VectorSupportText({true, false}), "AVX2");
    EXPECT_EQ(VectorSupportText({false, true}), "AVX-512BW");
    EXPECT_EQ(VectorSupportText({false, false}), "none");
}

TEST(VectorSupport, TheRealProcessorAgreesWithTheKernelsFlags) {
    // /proc/cpuinfo lists avx2 and avx512bw only where the kernel enabled their state.
    std::FILE* info = std::fopen("/proc/cpuinfo", "r");
    if (info == nullptr) GTEST_SKIP() << "no /proc/cpuinfo";
    std::string flags;
    char line[8192];
    while (std::fgets(line, sizeof line, info) != nullptr) {
        if (std::string(line).rfind("flags", 0) == 0) {
            // The leading blank and the replacement of tab, newline and colon below put a blank on
            // both sides of every flag, the last one included, so the searches match whole words
            // only.
            flags = std::string(" ") + line;
            break;
        }
    }
    std::fclose(info);
    for (char& c : flags)
        if (c == '\t' || c == '\n' || c == ':') c = ' ';
    // Without a line starting with "flags" the text stays empty, and both extensions are then
    // expected to be absent.
    const VectorSupport& real = ProcessorVectorSupport();
    EXPECT_EQ(real.Avx2, flags.find(" avx2 ") != std::string::npos);
    EXPECT_EQ(real.Avx512Bw, flags.find(" avx512bw ") != std::string::npos &&
                                 flags.find(" avx512f ") != std::string::npos);
}

}  // namespace
}  // namespace casewright
