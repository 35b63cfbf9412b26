// Description texts of processor, operating system, program version and compiler.
#include "sysinfo/SystemInfoUnit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/SystemError.h"

namespace casewright {

namespace {

constexpr std::uint32_t ExtendedBase = 0x80000000;

StringVar TextValue(std::string_view text) {
    return StringVar(StringFromBytes(text.data(), static_cast<std::int32_t>(text.size())));
}

template <class... Args>
std::string Format(const char* pattern, Args... args) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, 255)));
}

std::string RegisterText(std::initializer_list<std::uint32_t> registers) {
    std::string text;
    for (std::uint32_t value : registers) {
        for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>(value >> shift));
    }
    return text;
}

// The 48 bytes of the brand string up to the first zero, without leading blanks and controls.
std::string BrandString(ProcessorSource& source) {
    std::string brand;
    for (std::uint32_t leaf = ExtendedBase + 2; leaf <= ExtendedBase + 4; ++leaf) {
        const CpuidRegisters r = source.ReadCpuid(leaf);
        brand += RegisterText({r.Eax, r.Ebx, r.Ecx, r.Edx});
    }
    brand.resize(std::strlen(brand.c_str()));
    std::size_t start = 0;
    while (start < brand.size() && static_cast<unsigned char>(brand[start]) <= 0x20) ++start;
    return brand.substr(start);
}

struct NameRow {
    std::string_view Vendor;
    std::uint32_t Family;
    std::uint16_t Models;  // bit m set: model m
    std::string_view Name;
};

constexpr std::string_view Intel = "GenuineIntel";
constexpr std::string_view Amd = "AuthenticAMD";

constexpr std::uint16_t M(unsigned model) { return static_cast<std::uint16_t>(1u << model); }

constexpr NameRow NameRows[] = {
    {Intel, 4, M(0) | M(1), "Intel 486 DX"},
    {Intel, 4, M(2), "Intel 486 SX"},
    {Intel, 4, M(3), "Intel 486 DX/2"},
    {Intel, 4, M(4), "Intel 486 SL"},
    {Intel, 4, M(5), "Intel 486 SX/2"},
    {Intel, 4, M(7), "Intel 486 DX/2-WB"},
    {Intel, 4, M(8), "Intel 486 DX/4"},
    {Intel, 4, M(9), "Intel 486 DX/4-WB"},
    {Intel, 5, M(0) | M(1) | M(2), "Intel Pentium"},
    {Intel, 5, M(4), "Intel Pentium MMX"},
    {Intel, 5, M(7), "Intel Mobile Pentium"},
    {Intel, 5, M(8), "Intel Mobile Pentium MMX"},
    {Intel, 6, M(1), "Intel Pentium Pro"},
    {Intel, 6, M(3), "Intel Pentium II [Klamath]"},
    {Intel, 6, M(5), "Intel Pentium II [Deschutes]"},
    {Intel, 6, M(6), "Intel Celeron [Mendocino]"},
    {Intel, 6, M(7), "Intel Pentium III [Katmai]"},
    {Intel, 6, M(8), "Intel Pentium III [Coppermine]"},
    {Intel, 6, M(9), "Intel Pentium M [Banias]"},
    {Intel, 6, M(10), "Intel Pentium III Xeon"},
    {Intel, 6, M(11), "Intel Pentium III"},
    {Intel, 6, M(13), "Intel Pentium M [Dothan]"},
    {Intel, 6, M(14), "Intel Pentium M Core Duo [Yonah]"},
    {Intel, 6, M(15), "Intel Core 2 Duo [Conroe]"},
    {Intel, 15, M(0) | M(1), "Intel Pentium 4 [Willamette]"},
    {Intel, 15, M(2), "Intel Pentium 4 [Northwood]"},
    {Intel, 15, M(3) | M(4), "Intel Pentium 4 [Prescott]"},
    {Intel, 15, M(6), "Intel Pentium D [Presler]"},
    {Amd, 4, M(3), "AMD 486 DX/2"},
    {Amd, 4, M(7), "AMD 486 DX/2-WB"},
    {Amd, 4, M(8), "AMD 486 DX/4"},
    {Amd, 4, M(9), "AMD 486 DX/4-WB"},
    {Amd, 4, M(14), "AMD Am5x86-WT"},
    {Amd, 4, M(15), "AMD Am5x86-WB"},
    {Amd, 5, M(0), "AMD K5/SSA5"},
    {Amd, 5, M(1) | M(2) | M(3), "AMD K5"},
    {Amd, 5, M(6) | M(7), "AMD K6"},
    {Amd, 5, M(8), "AMD K6-2"},
    {Amd, 5, M(9), "AMD K6-3"},
    {Amd, 5, M(13), "AMD K6-2+ / K6-III+"},
    {Amd, 6, M(0) | M(1) | M(2), "AMD Athlon"},
    {Amd, 6, M(3), "AMD Duron"},
    {Amd, 6, M(4), "AMD Athlon [Thunderbird]"},
    {Amd, 6, M(6), "AMD Athlon [Palamino]"},
    {Amd, 6, M(7), "AMD Duron [Morgan]"},
    {Amd, 6, M(8), "AMD Athlon [Thoroughbred]"},
    {Amd, 6, M(10), "AMD Athlon [Barton]"},
    {Amd, 15, M(3), "AMD Athlon 64 X2 [Toledo]"},
    {Amd, 15, M(4) | M(7), "AMD Athlon 64"},
    {Amd, 15, M(5), "AMD Athlon 64 FX / Opteron"},
    {Amd, 15, M(11), "AMD Athlon 64 X2 [Manchester]"},
    {Amd, 15, M(12), "AMD Sempron [Albany]"},
};

// The count text: logical CPUs when a core runs several threads, cores when a package holds
// several, and the packages; nothing for a single logical processor.
std::string CountText(const ProcessorCounts& c) {
    std::string text;
    if (c.LogicalCpus <= 1) return text;
    if (c.ThreadsPerCore > 1) text += Format(", %u logical CPUs", c.LogicalCpus);
    if (c.CoresPerPackage > 1) text += Format(", %u CPU cores", c.LogicalCpus / c.ThreadsPerCore);
    text += Format(", %u physical CPUs", c.LogicalCpus / (c.ThreadsPerCore * c.CoresPerPackage));
    return text;
}

bool clockMeasured = false;
double clockHz = 0.0;

}  // namespace

StringVar CompilerNameText() {
#define CASEWRIGHT_TEXT(x) CASEWRIGHT_TEXT_(x)
#define CASEWRIGHT_TEXT_(x) #x
#if defined(__clang__)
    return TextValue("Clang " CASEWRIGHT_TEXT(__clang_major__) "." CASEWRIGHT_TEXT(
        __clang_minor__) "." CASEWRIGHT_TEXT(__clang_patchlevel__));
#elif defined(__GNUC__)
    return TextValue("GCC " CASEWRIGHT_TEXT(__GNUC__) "." CASEWRIGHT_TEXT(
        __GNUC_MINOR__) "." CASEWRIGHT_TEXT(__GNUC_PATCHLEVEL__));
#else
    return TextValue("C++ compiler");
#endif
#undef CASEWRIGHT_TEXT
#undef CASEWRIGHT_TEXT_
}

StringVar CompilerSettingsText() { return TextValue("O+,Q-,R-"); }

double MeasureCpuClockHz(CounterSource& counter, std::uint64_t (*readTimeStampCounter)()) {
    std::int64_t frequency = 0;
    if (!counter.Frequency(frequency)) throw SystemError(ENODEV);
    const std::int64_t q0 = counter.Ticks();
    while (counter.Ticks() < q0 + frequency / 2) {
    }
    const std::int64_t q1 = counter.Ticks();
    const std::uint64_t t1 = readTimeStampCounter();
    std::int64_t q2;
    do {
        q2 = counter.Ticks();
    } while (q2 < q1 + frequency / 4);
    const std::uint64_t t2 = readTimeStampCounter();
    // A 128-bit product: with a nanosecond counter, 64 bits overflow after about three
    // seconds of measurement at 3 GHz, which a descheduled process can reach.
    const unsigned __int128 product =
        static_cast<unsigned __int128>(t2 - t1) * static_cast<unsigned __int128>(frequency);
    return static_cast<double>(product) / static_cast<double>(q2 - q1);
}

double CpuClockHz() {
    if (!clockMeasured) {
        clockHz = MeasureCpuClockHz(SystemCounter(), ReadTimeStampCounter);
        clockMeasured = true;
    }
    return clockHz;
}

std::string_view ProcessorName(std::string_view vendor, std::uint32_t family,
                               std::uint32_t model) {
    for (const NameRow& row : NameRows) {
        if (row.Vendor == vendor && row.Family == family && model < 16 &&
            ((row.Models >> model) & 1) != 0) {
            return row.Name;
        }
    }
    return {};
}

bool AnyOddApicId(ProcessorSource& source, std::uint32_t logicalCpus) {
    const std::vector<std::uint32_t> ids = source.InitialApicIds(logicalCpus);
    return std::any_of(ids.begin(), ids.end(), [](std::uint32_t id) { return (id & 1) != 0; });
}

// Processors with the topology extensions (leaf 0x80000001 ECX bit 22, leaf 0x8000001E
// present) count the package's logical processors in leaf 0x80000008 and a core's threads
// in leaf 0x8000001E EBX bits 15..8, plus 1. The cores of a package are the first divided by
// the second, and the same bounds as for other vendors keep the counts possible under any
// affinity mask. Older processors have one thread per core unless some initial APIC ID is
// odd, and leaf 0x80000008 counts their cores.
ProcessorCounts CountProcessorsAmd(ProcessorSource& source) {
    ProcessorCounts counts;
    counts.LogicalCpus = source.LogicalProcessorCount();
    if (source.ReadCpuid(0).Eax < 1) return counts;
    const CpuidRegisters leaf1 = source.ReadCpuid(1);
    const std::uint32_t logicalPerPackage = (leaf1.Ebx >> 16) & 0xFF;
    if (!((leaf1.Edx >> 28) & 1) || logicalPerPackage == 0) return counts;
    const std::uint32_t maxExtended = source.ReadCpuid(ExtendedBase).Eax;
    if (maxExtended < ExtendedBase + 8) return counts;
    const std::uint32_t packageCount = (source.ReadCpuid(ExtendedBase + 8).Ecx & 0xFF) + 1;
    if (maxExtended >= ExtendedBase + 0x1E && ((source.ReadCpuid(ExtendedBase + 1).Ecx >> 22) & 1)) {
        const std::uint32_t logical = std::max(counts.LogicalCpus, 1u);
        const std::uint32_t threads = ((source.ReadCpuid(ExtendedBase + 0x1E).Ebx >> 8) & 0xFF) + 1;
        counts.ThreadsPerCore = std::min(threads, logical);
        counts.CoresPerPackage =
            std::clamp(packageCount / threads, 1u, std::max(logical / counts.ThreadsPerCore, 1u));
        return counts;
    }
    counts.CoresPerPackage = packageCount;
    // At least 1, so the description never divides by zero.
    counts.ThreadsPerCore = std::max(logicalPerPackage / counts.CoresPerPackage, 1u);
    if (counts.ThreadsPerCore > 1 && !AnyOddApicId(source, counts.LogicalCpus)) {
        counts.ThreadsPerCore = 1;
    }
    return counts;
}

// Leaf 1 gives L, the logical processor IDs a package reserves, and leaf 4 C, the core IDs
// it reserves; both are powers of two at least as large as the real numbers, and the
// threads of one core share all but the low bits of the APIC ID. So:
//   - without the multi-threading flag or with L = 0 a package is one single-threaded core;
//   - CoresPerPackage = C (1 without leaf 4), ThreadsPerCore = L / C, at least 1;
//   - more than one thread per core only when some logical processor has an odd initial
//     APIC ID, as a second thread of a core has;
//   - a package cannot hold more than the system's logical processors: ThreadsPerCore is at
//     most LogicalCpus and CoresPerPackage at most LogicalCpus / ThreadsPerCore, so the
//     number of packages, LogicalCpus / (ThreadsPerCore x CoresPerPackage), is at least 1.
// A 4-core processor without multi-threading that reserves 16 IDs and 8 cores then reads
// ThreadsPerCore 1 (APIC IDs 0, 2, 4, 6) and CoresPerPackage 4: 4 cores, 1 package.
ProcessorCounts CountProcessorsOther(ProcessorSource& source) {
    ProcessorCounts counts;
    counts.LogicalCpus = source.LogicalProcessorCount();
    const std::uint32_t logical = std::max(counts.LogicalCpus, 1u);
    const std::uint32_t maxStandard = source.ReadCpuid(0).Eax;
    if (maxStandard < 1) return counts;
    const CpuidRegisters leaf1 = source.ReadCpuid(1);
    const std::uint32_t logicalPerPackage = (leaf1.Ebx >> 16) & 0xFF;
    if (!((leaf1.Edx >> 28) & 1) || logicalPerPackage == 0) return counts;
    std::uint32_t cores = 1;
    if (maxStandard >= 4) cores = (source.ReadCpuid(4).Eax >> 26) + 1;
    std::uint32_t threads = std::max(logicalPerPackage / cores, 1u);
    threads = std::min(threads, logical);
    if (threads > 1 && !AnyOddApicId(source, counts.LogicalCpus)) threads = 1;
    counts.ThreadsPerCore = threads;
    counts.CoresPerPackage = std::clamp(cores, 1u, std::max(logical / threads, 1u));
    return counts;
}

StringVar CpuDescriptionText(ProcessorSource& source, double hz) {
    const CpuidRegisters leaf0 = source.ReadCpuid(0);
    const std::uint32_t maxStandard = leaf0.Eax;
    const std::string vendor = RegisterText({leaf0.Ebx, leaf0.Edx, leaf0.Ecx});
    const double mhz = hz / 1'000'000.0;
    std::string text;
    if (maxStandard >= 1) {
        const std::uint32_t s = source.ReadCpuid(1).Eax;
        const std::uint32_t type = (s >> 12) & 3;
        std::uint32_t family = (s >> 8) & 0xF;
        std::uint32_t model = (s >> 4) & 0xF;
        const std::uint32_t stepping = s & 0xF;
        if (family == 15) {
            family += (s >> 16) & 0xFF0;
            model += (s >> 12) & 0xF0;
            text = vendor + Format(", type %.1X, family %.3X, model %.2X, stepping %.1X", type,
                                   family, model, stepping);
        } else {
            text = vendor + Format(", type %.1X, family %.1X, model %.1X, stepping %.1X", type,
                                   family, model, stepping);
        }
        if (source.ReadCpuid(ExtendedBase).Eax >= ExtendedBase + 4) {
            text = BrandString(source) + " (" + text + ")";
        } else if (const std::string_view name = ProcessorName(vendor, family, model);
                   !name.empty()) {
            text = std::string(name) + " (" + text + ")";
        }
    }
    const ProcessorCounts counts =
        vendor == Amd ? CountProcessorsAmd(source) : CountProcessorsOther(source);
    return TextValue(text + Format(", %.1f MHz", mhz) + CountText(counts));
}

StringVar CpuDescriptionText() { return CpuDescriptionText(RealProcessorSource(), CpuClockHz()); }

std::string FormatOsVersion(const OsVersionInfo& v) {
    // The extra text up to its first zero byte, at most 128 characters.
    std::string_view extra(v.ExtraText);
    extra = extra.substr(0, std::min<std::size_t>(extra.find('\0'), 128));
    if (v.PlatformId == PlatformLinux) {
        return "Linux (" + v.Release + ") " + std::string(extra);
    }
    std::string text;
    if (v.PlatformId == PlatformWin32NT) {
        struct NtName {
            std::uint32_t Major, Minor;
            const char* Name;
        };
        static constexpr NtName names[] = {
            {3, 51, "Windows NT 3.51"}, {4, 0, "Windows NT 4.0"},      {5, 0, "Windows 2000"},
            {5, 1, "Windows XP"},       {5, 2, "Windows Server 2003"}, {6, 0, "Windows Vista"},
        };
        for (const NtName& n : names) {
            if (n.Major == v.MajorVersion && n.Minor == v.MinorVersion) text = n.Name;
        }
        text += " (NT.";
    } else if (v.PlatformId == PlatformWin32Windows) {
        if (v.MajorVersion == 4) {
            if (v.MinorVersion == 0) text = "Windows 95";
            if (v.MinorVersion == 10) text = "Windows 98";
            if (v.MinorVersion == 90) text = "Windows Me";
        }
        text += " (9x.";
    }
    text += Format("%d.%d.%d", static_cast<int>(v.MajorVersion), static_cast<int>(v.MinorVersion),
                   static_cast<int>(v.BuildNumber));
    text += ") ";
    text += extra;
    return text;
}

StringVar OsVersionText() { return TextValue(FormatOsVersion(QueryOsVersion())); }

StringVar ProgramVersionText(std::span<const NoteSegment> segments) {
    const std::optional<ProgramVersionInfo> info = FindVersionNote(segments);
    if (!info) return TextValue("Unknown");
    return TextValue(Format("%d.%d.%d", static_cast<int>(info->FileVersionMS >> 16),
                            static_cast<int>(info->FileVersionMS & 0xFFFF),
                            static_cast<int>(info->FileVersionLS >> 16)));
}

StringVar ProgramVersionText() {
    const std::vector<NoteSegment> segments = ProgramNoteSegments();
    return ProgramVersionText(segments);
}

}  // namespace casewright
