// Description texts, processor counts and the clock measurement from fake answers, and the
// real texts of this machine.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <set>

#include "platform/SystemError.h"
#include "sysinfo/FakeProcessor.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {
namespace {

using testing::FakeProcessor;
namespace edx = testing::edx;

// Feeds the functions that describe the processor, the system, the program version and the
// compiler with made-up answers and compares whole texts or counts. The processor tests fill a
// fake's leaf tables first and then hand the fake to the function under test, once for the bare
// counts and again on a new fake for the description. The clock tests share two globals, because
// the time-stamp routine takes no argument, so these must be set before a measurement starts. The
// last tests query the machine itself and compare with what the kernel reports.
std::string Text(const StringVar& v) { return StringBytes(v.Get()); }

// Passing the clock rate in keeps the MHz part of the text fixed, so a test can compare the
// complete string. The processor is not const because its reads count calls and log requests.
std::string Description(FakeProcessor& cpu, double hz) {
    return Text(CpuDescriptionText(cpu, hz));
}

// The rows differ in signature, brand and highest leaf. The fake keeps its default of one logical
// processor, so these texts end at "MHz" with no count part behind it.
TEST(CpuDescriptionText, SignatureBrandAndNameForms) {
    struct Case {
        const char* name;
        const char* vendor;
        std::uint32_t maxStandard, signature;
        const char* brand;  // nullptr: no brand string leaves
        double hz;
        const char* expected;
    };
    // Signature 0xF29 splits into stepping 9, model 2, family F; with family F the extended digits
    // are written in front, giving "00F" and "02". 0x20F32 has extended model 2, hence "23", and
    // 0x100F22 has extended family 1, hence "01F", a joining of digits and not a sum. Leading
    // blanks and control characters of a brand go, trailing blanks stay, and a brand of blanks
    // still gives the form with parentheses. 99.96 MHz rounds to "100.0".
    const Case cases[] = {
        {"Pentium III without brand string", "GenuineIntel", 2, 0x673, nullptr, 500.04e6,
         "Intel Pentium III [Katmai] (GenuineIntel, type 0, family 6, model 7, stepping 3), "
         "500.0 MHz"},
        {"family 15 widening", "GenuineIntel", 2, 0xF29, nullptr, 2.4e9,
         "Intel Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), "
         "2400.0 MHz"},
        {"extended model", "GenuineIntel", 5, 0x20F32, nullptr, 3e9,
         "GenuineIntel, type 0, family 00F, model 23, stepping 2, 3000.0 MHz"},
        {"extended family", "AuthenticAMD", 5, 0x100F22, nullptr, 2e9,
         "AuthenticAMD, type 0, family 01F, model 02, stepping 2, 2000.0 MHz"},
        {"upper-case hex", "GenuineIntel", 10, 0x6F6, nullptr, 2.13e9,
         "Intel Core 2 Duo [Conroe] (GenuineIntel, type 0, family 6, model F, stepping 6), "
         "2130.0 MHz"},
        {"type bits", "GenuineIntel", 2, 0x1632, nullptr, 333.3e6,
         "Intel Pentium II [Klamath] (GenuineIntel, type 1, family 6, model 3, stepping 2), "
         "333.3 MHz"},
        {"brand with leading blanks", "GenuineIntel", 2, 0xF29,
         "     Intel(R) Pentium(R) 4 CPU 2.40GHz  ", 2.4e9,
         "Intel(R) Pentium(R) 4 CPU 2.40GHz   (GenuineIntel, type 0, family 00F, model 02, "
         "stepping 9), 2400.0 MHz"},
        {"brand with leading controls", "AuthenticAMD", 1, 0x6A0, "\x01\x1F AMD Athlon(tm)",
         1.8e9, "AMD Athlon(tm) (AuthenticAMD, type 0, family 6, model A, stepping 0), 1800.0 MHz"},
        {"brand of blanks only", "GenuineIntel", 1, 0x6D8, "    ", 1.6e9,
         " (GenuineIntel, type 0, family 6, model D, stepping 8), 1600.0 MHz"},
        {"no table name", "CyrixInstead", 1, 0x520, nullptr, 100e6,
         "CyrixInstead, type 0, family 5, model 2, stepping 0, 100.0 MHz"},
        {"no leaf 1", "GenuineIntel", 0, 0x673, nullptr, 99.96e6, ", 100.0 MHz"},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu;
        // The signature is stored even when the highest leaf is 0, so the "no leaf 1" row shows
        // that the limit is obeyed and not just a zero answer read.
        cpu.Vendor(c.vendor, c.maxStandard).Leaf1(c.signature);
        if (c.brand) {
            // The brand fills three leaves of 16 bytes, so the highest extended leaf has to reach
            // 0x80000004 for the text to be used.
            cpu.MaxExtended(0x80000004).Brand(c.brand);
        } else {
            // 0x80000001 lies below the brand leaves, which leaves the built-in name table, or the
            // vendor text alone where the table has no entry.
            cpu.MaxExtended(0x80000001);
        }
        EXPECT_EQ(Description(cpu, c.hz), c.expected) << c.name;
    }
}

// Inputs come first, then the expected results. One layout serves both vendor rules, since the
// cores field is written to both leaves that can hold it.
struct CountCase {
    const char* name;
    const char* vendor;
    // The last value lands in bits 23..16 of leaf 1 EBX, so it must stay within 255.
    std::uint32_t maxStandard, logical, leaf1Edx, logicalPerPackage;
    // Holds the number of cores minus 1: 7 stands for 8 cores.
    std::uint32_t coresField;  // leaf 4 EAX bits 31..26, or leaf 0x80000008 ECX bits 7..0
    // The parity of these IDs matters: with an odd one present the threads per core can be 2,
    // while even IDs alone give 1, as {0, 1} against {0, 2} shows in the hyper-threading rows.
    std::vector<std::uint32_t> apicIds;
    std::uint32_t threads, cores;
    // Begins with its own comma and is empty for a single logical processor. The core number in it
    // is the total over all packages, unlike the per-package field above.
    const char* text;  // the count part of the description
};

// Builds the same processor afresh at each call, so the count check and the description check
// start from equal, unread state.
FakeProcessor CountingProcessor(const CountCase& c) {
    FakeProcessor cpu;
    cpu.Vendor(c.vendor, c.maxStandard).Leaf1(0x6F6, c.leaf1Edx, 0, c.logicalPerPackage << 16);
    cpu.Logical = c.logical;
    cpu.ApicIds = c.apicIds;
    // The constant stays below bit 26 and leaves the cores field as given. The field has 6 bits,
    // so 63 is the largest value that fits.
    cpu.Leaves[4].Eax = (c.coresField << 26) | 0x121;
    // Without this the highest extended leaf would read as 0 and the cores value stored in leaf
    // 0x80000008 would lie out of range.
    cpu.MaxExtended(0x80000008);
    cpu.Leaves[0x80000008].Ecx = c.coresField;
    return cpu;
}

// For "AMD 2 cores x 2 threads", field 1 means 2 cores, 4 logical processors per package over 2
// cores make 2 threads, and 4 / (2 * 2) is 1 package. With even IDs the same processor drops to 1
// thread per core, so 4 / (1 * 2) gives 2 packages and 4 cores in total. In "two of a package's
// threads" the leaves promise 8 cores, but 2 logical processors at 2 threads each leave 1.
TEST(ProcessorCounts, CountTextsOfAmdAndOtherProcessors) {
    const CountCase cases[] = {
        {"AMD dual core", "AuthenticAMD", 1, 2, edx::HTT, 2, 1, {0, 1}, 1, 2,
         ", 2 CPU cores, 1 physical CPUs"},
        {"AMD 2 cores x 2 threads", "AuthenticAMD", 1, 4, edx::HTT, 4, 1, {0, 1, 2, 3}, 2, 2,
         ", 4 logical CPUs, 2 CPU cores, 1 physical CPUs"},
        {"AMD even APIC IDs", "AuthenticAMD", 1, 4, edx::HTT, 4, 1, {0, 2, 4, 6}, 1, 2,
         ", 4 CPU cores, 2 physical CPUs"},
        {"AMD more cores than IDs", "AuthenticAMD", 1, 4, edx::HTT, 1, 3, {}, 1, 4,
         ", 4 CPU cores, 1 physical CPUs"},
        {"AMD single core", "AuthenticAMD", 1, 2, 0, 2, 1, {}, 1, 1, ", 2 physical CPUs"},
        {"one logical CPU", "AuthenticAMD", 1, 1, edx::HTT, 2, 1, {1}, 1, 2, ""},
        {"one logical CPU, other vendor", "GenuineIntel", 4, 1, edx::HTT, 2, 0, {1}, 1, 1, ""},
        {"hyper-threading", "GenuineIntel", 2, 2, edx::HTT, 2, 0, {0, 1}, 2, 1,
         ", 2 logical CPUs, 1 physical CPUs"},
        {"even APIC IDs fall back", "GenuineIntel", 2, 2, edx::HTT, 2, 0, {0, 2}, 1, 1,
         ", 2 physical CPUs"},
        {"no multi-threading flag", "GenuineIntel", 4, 4, 0, 16, 7, {1, 3, 5, 7}, 1, 1,
         ", 4 physical CPUs"},
        {"4 cores reserving 16 IDs and 8 cores", "GenuineIntel", 11, 4, edx::HTT, 16, 7,
         {0, 2, 4, 6}, 1, 4, ", 4 CPU cores, 1 physical CPUs"},
        {"8 cores x 2 threads", "GenuineIntel", 11, 16, edx::HTT, 16, 7,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2, 8,
         ", 16 logical CPUs, 8 CPU cores, 1 physical CPUs"},
        {"two packages of 8 x 2", "GenuineIntel", 11, 32, edx::HTT, 16, 7, {0, 1}, 2, 8,
         ", 32 logical CPUs, 16 CPU cores, 2 physical CPUs"},
        {"two of a package's threads", "GenuineIntel", 11, 2, edx::HTT, 16, 7, {0, 1}, 2, 1,
         ", 2 logical CPUs, 1 physical CPUs"},
        {"leaf 4 missing", "GenuineIntel", 3, 4, edx::HTT, 2, 7, {0, 1, 2, 3}, 2, 1,
         ", 4 logical CPUs, 2 physical CPUs"},
        {"no logical count", "CentaurHauls", 4, 2, edx::HTT, 0, 1, {1}, 1, 1, ", 2 physical CPUs"},
    };
    for (const CountCase& c : cases) {
        FakeProcessor cpu = CountingProcessor(c);
        const bool amd = std::strcmp(c.vendor, "AuthenticAMD") == 0;
        // The count functions are called directly, so the test picks the vendor's rule itself; the
        // description below has to make the same choice from leaf 0.
        const ProcessorCounts counts = amd ? CountProcessorsAmd(cpu) : CountProcessorsOther(cpu);
        EXPECT_EQ(counts.LogicalCpus, c.logical) << c.name;
        EXPECT_EQ(counts.ThreadsPerCore, c.threads) << c.name;
        EXPECT_EQ(counts.CoresPerPackage, c.cores) << c.name;
        // Checks the requests that were made; a rule that settles the counts without APIC IDs
        // leaves the list empty and passes.
        for (std::uint32_t requested : cpu.ApicRequests) EXPECT_EQ(requested, c.logical) << c.name;

        // A new fake, so that nothing the first count read or logged can influence the
        // description.
        FakeProcessor described = CountingProcessor(c);
        const std::string text = Description(described, 1e9);
        // What 1e9 Hz is printed as. The count part follows the clock, so this text marks where it
        // begins.
        const std::string clock = ", 1000.0 MHz";
        const std::size_t at = text.find(clock);
        // Has to stop the test here: npos plus the marker's 12 characters would wrap to 11 and
        // compare an unrelated piece of the text.
        ASSERT_NE(at, std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(text.substr(at + clock.size()), c.text) << c.name;
    }
}

// An AMD processor that reports its topology: leaf 0x80000008 counts the package's logical
// processors, leaf 0x8000001E EBX bits 15..8 a core's threads minus 1; the topology flag
// (leaf 0x80000001 ECX bit 22) and the highest extended leaf say whether leaf 0x8000001E is there.
struct AmdTopology {
    // Both are stored minus 1 in their leaves, so neither may be 0.
    std::uint32_t packageLogical, threadsPerCore;
    bool flag = true;
    // A smaller value hides leaf 0x8000001E although its data is still in the table.
    std::uint32_t maxExtended = 0x8000001E;
};

// The second argument is the number of processors the program may use, which can be smaller or
// larger than one package holds.
FakeProcessor AmdProcessor(const AmdTopology& t, std::uint32_t logical) {
    FakeProcessor cpu;
    // The leaf 1 field has 8 bits. A package of 256 would carry into bit 24, so the value is
    // capped at 255.
    cpu.Vendor("AuthenticAMD", 16)
        .Leaf1(0x870F10, edx::HTT, 0, std::min(t.packageLogical, 255u) << 16);
    cpu.Logical = logical;
    // Linux numbers the first threads of all cores before their second threads.
    for (std::uint32_t i = 0; i < logical; ++i) cpu.ApicIds.push_back(i);
    cpu.MaxExtended(t.maxExtended);
    cpu.Leaves[0x80000001].Ecx = t.flag ? 1u << 22 : 0;
    // For 16 logical processors this stores 15; 256 becomes 255 and still fits the 8-bit field.
    cpu.Leaves[0x80000008].Ecx = t.packageLogical - 1;
    // Two threads give 0x0103. The low byte lies outside bits 15..8 and must not change the thread
    // count.
    cpu.Leaves[0x8000001E].Ebx = ((t.threadsPerCore - 1) << 8) | 0x03;
    return cpu;
}

// The expected counts shrink with the affinity mask: 16 logical processors at 2 threads each are 8
// cores, but 4 usable ones are counted as 2 cores, and a single one as 1 thread on 1 core. In the
// other direction, 12 processors over packages of 6 cores make 2 packages.
TEST(ProcessorCounts, AmdProcessorsWithTopologyLeavesCountThreadsAndCores) {
    const AmdTopology eightBySixteen{16, 2};
    const AmdTopology sixBySix{6, 1};
    struct Case {
        const char* name;
        AmdTopology topology;
        std::uint32_t logical;  // the CPUs of the affinity mask
        std::uint32_t threads, cores;
        const char* text;
    } cases[] = {
        {"8 cores, 16 threads", eightBySixteen, 16, 2, 8,
         ", 16 logical CPUs, 8 CPU cores, 1 physical CPUs"},
        {"8 cores, 16 threads, 4 CPUs in the mask", eightBySixteen, 4, 2, 2,
         ", 4 logical CPUs, 2 CPU cores, 1 physical CPUs"},
        {"8 cores, 16 threads, 1 CPU in the mask", eightBySixteen, 1, 1, 1, ""},
        {"6 cores, 6 threads", sixBySix, 6, 1, 6, ", 6 CPU cores, 1 physical CPUs"},
        {"6 cores, 6 threads, 2 CPUs in the mask", sixBySix, 2, 1, 2,
         ", 2 CPU cores, 1 physical CPUs"},
        {"two packages of 6 cores", sixBySix, 12, 1, 6, ", 12 CPU cores, 2 physical CPUs"},
        // Without the topology flag or the leaf, the older rule: leaf 0x80000008 counts the
        // cores, and 16 logical processors per package over 16 cores make one thread each.
        {"no topology flag", {16, 2, false}, 16, 1, 16, ", 16 CPU cores, 1 physical CPUs"},
        {"leaf 0x8000001E missing", {16, 2, true, 0x8000001D}, 16, 1, 16,
         ", 16 CPU cores, 1 physical CPUs"},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu = AmdProcessor(c.topology, c.logical);
        const ProcessorCounts counts = CountProcessorsAmd(cpu);
        EXPECT_EQ(counts.LogicalCpus, c.logical) << c.name;
        EXPECT_EQ(counts.ThreadsPerCore, c.threads) << c.name;
        EXPECT_EQ(counts.CoresPerPackage, c.cores) << c.name;

        // The description is taken from an identical new processor, and the text after the clock
        // is compared as in the count test above.
        FakeProcessor described = AmdProcessor(c.topology, c.logical);
        const std::string text = Description(described, 1e9);
        const std::string clock = ", 1000.0 MHz";
        const std::size_t at = text.find(clock);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(text.substr(at + clock.size()), c.text) << c.name;
    }
}

// Mixes values that contradict each other, such as 256 threads per core in a package of 1, because
// leaf answers and the affinity mask need not agree.
TEST(ProcessorCounts, AmdTopologyLeavesNeverGiveImpossibleCounts) {
    for (std::uint32_t logical : {1u, 2u, 3u, 4u, 6u, 12u, 15u, 64u}) {
        for (std::uint32_t packageLogical : {1u, 2u, 6u, 16u, 64u, 256u}) {
            for (std::uint32_t threads : {1u, 2u, 4u, 256u}) {
                FakeProcessor cpu = AmdProcessor({packageLogical, threads}, logical);
                const ProcessorCounts counts = CountProcessorsAmd(cpu);
                const std::string where = "logical " + std::to_string(logical) + ", package " +
                                          std::to_string(packageLogical) + ", threads " +
                                          std::to_string(threads);
                ASSERT_GE(counts.ThreadsPerCore, 1u) << where;
                ASSERT_GE(counts.CoresPerPackage, 1u) << where;
                // A larger product would mean less than one full package. With 3 usable processors
                // and 2 threads per core, for instance, the cores must come down to 1.
                ASSERT_LE(counts.ThreadsPerCore * counts.CoresPerPackage, logical) << where;
            }
        }
    }
}

TEST(ProcessorCounts, OtherVendorsNeverGiveImpossibleCounts) {
    // Every combination of leaf values and APIC parity: at least one thread, core and package,
    // and never more threads and cores per package than logical processors.
    for (std::uint32_t logical : {1u, 2u, 3u, 4u, 6u, 12u, 15u, 64u}) {
        // 0 and 1 are the hard values: divided by the number of cores they round down to 0
        // threads, which has to be raised to 1.
        for (std::uint32_t perPackage : {0u, 1u, 2u, 3u, 16u, 255u}) {
            for (std::uint32_t coresField : {0u, 1u, 3u, 7u, 63u}) {
                for (bool odd : {false, true}) {
                    // The zeros and the empty text fill the expected fields, which building the
                    // processor does not read.
                    CountCase c{"", "GenuineIntel", 11, logical, edx::HTT, perPackage, coresField,
                                {0, odd ? 1u : 2u}, 0, 0, ""};
                    FakeProcessor cpu = CountingProcessor(c);
                    const ProcessorCounts counts = CountProcessorsOther(cpu);
                    const std::string where = "logical " + std::to_string(logical) + ", IDs " +
                                              std::to_string(perPackage) + ", cores field " +
                                              std::to_string(coresField) + ", odd " +
                                              std::to_string(odd);
                    // These are fatal checks, so a broken rule reports its first bad combination
                    // and not hundreds of them.
                    ASSERT_GE(counts.ThreadsPerCore, 1u) << where;
                    ASSERT_GE(counts.CoresPerPackage, 1u) << where;
                    ASSERT_LE(counts.ThreadsPerCore * counts.CoresPerPackage, logical) << where;
                }
            }
        }
    }
}

// An unlisted family or model, or a vendor without a table, gives an empty name. Family and model
// come in with their extended digits joined on, so 0x1F and 0x12 must not be cut to their low
// digit: family 15 has a model 2, and a cut 0x12 would wrongly find it.
TEST(ProcessorName, LooksUpVendorFamilyAndModel) {
    struct Case {
        const char* vendor;
        std::uint32_t family, model;
        const char* name;
    };
    for (const Case& c : {Case{"GenuineIntel", 4, 1, "Intel 486 DX"},
                          Case{"GenuineIntel", 5, 2, "Intel Pentium"},
                          Case{"GenuineIntel", 15, 4, "Intel Pentium 4 [Prescott]"},
                          Case{"GenuineIntel", 6, 12, ""}, Case{"GenuineIntel", 15, 0x12, ""},
                          Case{"GenuineIntel", 0x1F, 2, ""}, Case{"AuthenticAMD", 5, 13,
                                                                 "AMD K6-2+ / K6-III+"},
                          Case{"AuthenticAMD", 15, 7, "AMD Athlon 64"},
                          Case{"AuthenticAMD", 15, 11, "AMD Athlon 64 X2 [Manchester]"},
                          Case{"AuthenticAMD", 4, 0, ""}, Case{"CyrixInstead", 5, 2, ""}}) {
        EXPECT_EQ(ProcessorName(c.vendor, c.family, c.model), c.name)
            << c.vendor << " " << c.family << " " << c.model;
    }
}

// A counter that advances `Step` ticks per read and a time-stamp counter at `tscPerTick` per
// counter tick; an optional jump of the counter at one read simulates a descheduled process.
class SteppingCounter final : public CounterSource {
public:
    std::int64_t Freq = 1000;
    std::int64_t Step = 1;
    bool Available = true;
    // Starts away from 0, so a measurement that forgot to subtract its first reading would give a
    // wrong rate.
    std::int64_t Now = 5000;
    // The default is an index no run reaches, which means no jump.
    std::size_t JumpAtRead = SIZE_MAX;
    std::int64_t JumpBy = 0;
    // Keeps the returned values in order; its size is also the index of the read in progress.
    std::vector<std::int64_t> Reads;

    bool Frequency(std::int64_t& f) override {
        f = Freq;
        return Available;
    }
    std::int64_t Ticks() override {
        Now += Step;
        // Compared before the value is stored, so the index counts from 0. The jump is added to
        // Now itself and stays in all later readings.
        if (Reads.size() == JumpAtRead) Now += JumpBy;
        Reads.push_back(Now);
        return Now;
    }
};

// The measurement takes the time-stamp routine as a plain function, so the counter reaches it
// through this pointer. It must point to a live counter whenever FakeTsc runs.
SteppingCounter* activeCounter = nullptr;
std::uint64_t tscPerTick = 0;
// Derives the time stamp from the counter's present value without moving it, so the ratio of the
// two differences is exactly tscPerTick, however many reads lie between.
std::uint64_t FakeTsc() { return static_cast<std::uint64_t>(activeCounter->Now) * tscPerTick; }

// The expected rate is frequency times time-stamp ticks per counter tick: 1000 * 3,000,000 is 3e9.
// In the jump row about 3e10 time-stamp ticks times a frequency of 1e9 is 3e19, above the 64-bit
// limit of about 1.8e19.
TEST(CpuClockHz, MeasuresTimeStampTicksPerCounterSecond) {
    struct Case {
        std::int64_t frequency, step;
        std::uint64_t perTick;
        std::int64_t jumpBy;
        double hz;
    };
    for (const Case& c : {Case{1000, 1, 3'000'000, 0, 3e9}, Case{3'579'545, 3579, 1000, 0, 3.579545e9},
                          // Ten seconds lost inside the measured quarter second: the product of
                          // time-stamp ticks and counter frequency needs more than 64 bits.
                          Case{1'000'000'000, 1'000'000, 3, 10'000'000'000, 3e9}}) {
        SteppingCounter counter;
        counter.Freq = c.frequency;
        counter.Step = c.step;
        // Read 0 is Q0, the wait reads up to half a second, the next read is Q1.
        const std::size_t lastWaitRead =
            static_cast<std::size_t>((c.frequency / 2 + c.step - 1) / c.step);
        // The wait length is half a second divided by the step, rounded up: 500 reads for 1000 and
        // 1, and 501 for 3,579,545 and 3579, as 500 steps reach just 1,789,500 of 1,789,772.
        if (c.jumpBy) {
            // Q1 is read lastWaitRead + 1, so this is the first read after it and the loss falls
            // inside the measured span. One read earlier it would fall before Q1 and cancel out.
            counter.JumpAtRead = lastWaitRead + 2;
            counter.JumpBy = c.jumpBy;
        }
        activeCounter = &counter;
        tscPerTick = c.perTick;
        EXPECT_DOUBLE_EQ(MeasureCpuClockHz(counter, FakeTsc), c.hz) << "frequency " << c.frequency;
        const std::vector<std::int64_t>& reads = counter.Reads;
        // Guards the indexing below, which needs Q1 and at least one read after it.
        ASSERT_GT(reads.size(), lastWaitRead + 2);
        const std::int64_t q0 = reads[0], q1 = reads[lastWaitRead + 1];
        // This pair pins the end of the wait: the read before is still short of half a second and
        // this one has reached it.
        EXPECT_GE(reads[lastWaitRead], q0 + c.frequency / 2);
        EXPECT_LT(reads[lastWaitRead - 1], q0 + c.frequency / 2);
        // The same check for the measured quarter second. In the jump row the last read but one is
        // Q1 itself, so the difference there is 0.
        EXPECT_GE(reads.back() - q1, c.frequency / 4);
        EXPECT_LT(reads[reads.size() - 2] - q1, c.frequency / 4);
    }
    // The counter was local to the loop, so the pointer would dangle past this test.
    activeCounter = nullptr;
}

TEST(CpuClockHz, AMissingCounterRaisesTheSystemError) {
    SteppingCounter counter;
    counter.Available = false;
    // Set although an error is expected, so that a time-stamp read ahead of the frequency check
    // would not follow a null pointer.
    activeCounter = &counter;
    EXPECT_THROW(MeasureCpuClockHz(counter, FakeTsc), SystemError);
    activeCounter = nullptr;
}

// Uses the real clock. Exact equality of two doubles is asked for because the second call has to
// return the stored value; a second measurement would hardly give the same bits.
TEST(CpuClockHz, IsMeasuredOnceAndCached) {
    const double first = CpuClockHz();
    const double second = CpuClockHz();
    EXPECT_EQ(first, second);
    EXPECT_GT(first, 1e8);
}

// Platform 2 gives the NT form, 1 the 9x form and 3 the Linux form, which shows the release string
// in place of the three numbers. An unlisted version such as 6.1 leaves the name empty but keeps
// the blank before the parenthesis, and an empty last field keeps the blank after it. The last
// field ends at a zero byte, so "SP\0hidden" shows as "SP", and at 128 characters.
TEST(OsVersionText, NtNineXAndLinuxForms) {
    struct Case {
        OsVersionInfo version;
        std::string expected;
    };
    // Longer than the 128 characters that are kept, so the cut is visible.
    const std::string longExtra(200, 'x');
    const Case cases[] = {
        {{2, 5, 1, 2600, "", "Service Pack 2"}, "Windows XP (NT.5.1.2600) Service Pack 2"},
        {{2, 3, 51, 1057, "", "Service Pack 5"}, "Windows NT 3.51 (NT.3.51.1057) Service Pack 5"},
        {{2, 4, 0, 1381, "", ""}, "Windows NT 4.0 (NT.4.0.1381) "},
        {{2, 5, 0, 2195, "", ""}, "Windows 2000 (NT.5.0.2195) "},
        {{2, 5, 2, 3790, "", "Service Pack 1"}, "Windows Server 2003 (NT.5.2.3790) Service Pack 1"},
        {{2, 6, 0, 6002, "", "Service Pack 2"}, "Windows Vista (NT.6.0.6002) Service Pack 2"},
        {{2, 6, 1, 7601, "", "Service Pack 1"}, " (NT.6.1.7601) Service Pack 1"},
        {{1, 4, 0, 67109814, "", " C"}, "Windows 95 (9x.4.0.67109814)  C"},
        {{1, 4, 10, 67766446, "", " A "}, "Windows 98 (9x.4.10.67766446)  A "},
        {{1, 4, 90, 73010104, "", " "}, "Windows Me (9x.4.90.73010104)  "},
        {{1, 4, 3, 1, "", ""}, " (9x.4.3.1) "},
        {{1, 5, 0, 1, "", ""}, " (9x.5.0.1) "},
        {{0, 1, 2, 3, "", "Win32s"}, "1.2.3) Win32s"},
        {{2, 5, 1, 2600, "", std::string("SP\0hidden", 9)}, "Windows XP (NT.5.1.2600) SP"},
        {{2, 5, 1, 2600, "", longExtra}, "Windows XP (NT.5.1.2600) " + longExtra.substr(0, 128)},
        {{3, 6, 1, 0, "6.1.0-21-amd64", "Debian GNU/Linux 12 (bookworm)"},
         "Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOsVersion(c.version), c.expected);
    }
}

TEST(OsVersionText, NamesThisKernel) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const std::string text = Text(OsVersionText());
    // A search limited to position 0 tests for a prefix. What follows depends on the installed
    // distribution and is just printed.
    EXPECT_EQ(text.rfind("Linux (" + std::string(names.release) + ") ", 0), 0u) << text;
    std::cout << "OS: " << text << "\n";
}

// Lays out an ELF note by hand: three header words, the padded name, then four words and the name
// again as the description. The result has 12 + 12 + 16 + 12 = 52 bytes.
std::vector<unsigned char> VersionNote(std::uint32_t ms, std::uint32_t ls) {
    std::vector<unsigned char> bytes;
    // Appends the low byte first, as x86 stores a word: 9 becomes 09 00 00 00.
    auto word = [&](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<unsigned char>(v >> s));
    };
    word(9);
    // Four words and the 9-byte name with its closing zero. The 3 padding bytes behind it are not
    // counted, though they are present.
    word(16 + 9);
    word(1);
    // The explicit length keeps the zeros; without it the string would end at the first one and
    // the words after it would move out of place.
    for (char ch : std::string("Velotrix\0\0\0\0", 12)) bytes.push_back(static_cast<unsigned char>(ch));
    // The high half holds the first version number and the low half the second; the next word
    // holds the third and fourth in the same way.
    word(ms);
    word(ls);
    word(1u << 16);
    word(0);
    for (char ch : std::string("Velotrix\0\0\0\0", 12)) bytes.push_back(static_cast<unsigned char>(ch));
    return bytes;
}

TEST(ProgramVersionText, ShowsThreeNumbersOfTheFileVersion) {
    // Reads the note linked into the test program, so this text has to change together with that
    // version.
    EXPECT_EQ(Text(ProgramVersionText()), "3.6.5");  // this program's own note

    const std::vector<unsigned char> ours = VersionNote((3u << 16) | 6, (5u << 16) | 129);
    const std::vector<unsigned char> other = VersionNote((10u << 16) | 20, (30u << 16) | 40);
    // A well-formed note of another owner, with a 4-byte name and 4 bytes of data. The search has
    // to step over it to reach the program's note, and must not take its data for a version.
    const std::vector<unsigned char> foreign = {4, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 'G', 'N', 'U',
                                                0, 1, 2, 3, 4};
    const NoteSegment withOurs[] = {{foreign, 4}, {ours, 4}};
    const NoteSegment withOther[] = {{other, 4}};
    const NoteSegment without[] = {{foreign, 4}};
    EXPECT_EQ(Text(ProgramVersionText(withOurs)), "3.6.5");
    EXPECT_EQ(Text(ProgramVersionText(withOther)), "10.20.30");
    EXPECT_EQ(Text(ProgramVersionText(without)), "Unknown");
    // No segments at all gives the same answer as segments without a matching note.
    EXPECT_EQ(Text(ProgramVersionText(std::span<const NoteSegment>())), "Unknown");
}

TEST(CompilerTexts, NameTheCompilerAndTheFixedSettings) {
    // The expected text comes from the macros of this translation unit, so the unit under test
    // must be built with the same compiler. Clang is asked for first because it defines the GNU
    // macros too.
    const std::string name = Text(CompilerNameText());
#if defined(__clang__)
    EXPECT_EQ(name, "Clang " + std::to_string(__clang_major__) + "." +
                        std::to_string(__clang_minor__) + "." +
                        std::to_string(__clang_patchlevel__));
#else
    EXPECT_EQ(name, "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) +
                        "." + std::to_string(__GNUC_PATCHLEVEL__));
#endif
    EXPECT_EQ(Text(CompilerSettingsText()), "O+,Q-,R-");
}

TEST(RealProcessor, EveryPinnedThreadSeesItsOwnApicId) {
    ProcessorSource& real = RealProcessorSource();
    const std::uint32_t logical = real.LogicalProcessorCount();
    ASSERT_GE(logical, 1u);
    const std::vector<std::uint32_t> ids = real.InitialApicIds(logical);
    // Must hold before the uniqueness check, which compares the IDs with each other and would not
    // notice a short list.
    ASSERT_EQ(ids.size(), logical);
    // Initial APIC IDs are unique per logical processor (8 bits of them: up to 256).
    if (logical <= 256) {
        // A set drops duplicates, so a smaller size means that two threads read the same
        // processor, as happens when pinning has no effect.
        EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), ids.size());
    }
    // The IDs the kernel saw for the CPUs of the affinity mask.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::set<std::uint32_t> kernelIds;
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("initial apicid", 0) == 0) {
            // The number follows the colon; stoul skips the blank in front of it.
            kernelIds.insert(static_cast<std::uint32_t>(std::stoul(line.substr(line.find(':') + 1))));
        }
    }
    // The set stays empty where the file or its "initial apicid" lines are absent, and the
    // comparison is then left out.
    if (!kernelIds.empty()) {
        for (std::uint32_t id : ids) EXPECT_TRUE(kernelIds.count(id & 0xFF) || id > 0xFF) << id;
    }
}

// The expected parts are read from the kernel at run time, so the test is not tied to one machine.
// A value the kernel does not give is not checked.
TEST(RealProcessor, DescriptionNamesThisProcessor) {
    const std::string text = Text(CpuDescriptionText());
    std::cout << "Description: " << text << "\n";
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, modelName, vendor;
    while (std::getline(cpuinfo, line)) {
        // Skips the colon and the blank behind it. It reads the current line at the time of the
        // call.
        auto value = [&] { return line.substr(line.find(':') + 2); };
        // Takes the first processor's entry; the test for empty keeps later ones from replacing
        // it.
        if (modelName.empty() && line.rfind("model name", 0) == 0) modelName = value();
        if (vendor.empty() && line.rfind("vendor_id", 0) == 0) vendor = value();
    }
    if (!modelName.empty()) {
        EXPECT_NE(text.find(modelName), std::string::npos) << modelName;
    }
    if (!vendor.empty()) {
        // The opening parenthesis occurs in the form with a brand or table name before it, so this
        // also checks that the processor got one.
        EXPECT_NE(text.find("(" + vendor + ", type "), std::string::npos);
    }
    EXPECT_NE(text.find(" MHz"), std::string::npos);
}

}  // namespace
}  // namespace casewright
