// The texts that describe the machine and the build: processor description with measured
// clock and processor counts, operating-system version, program version, compiler texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Counter.h"
#include "platform/OsVersion.h"
#include "platform/ProgramVersion.h"
#include "strings/CountedString.h"
#include "sysinfo/ProcessorSource.h"

namespace casewright {

struct ProcessorCounts {
    std::uint32_t LogicalCpus = 0;
    std::uint32_t ThreadsPerCore = 1;
    std::uint32_t CoresPerPackage = 1;
};

// "GCC 12.2.0" or "Clang 14.0.6": the compiler that built the program.
StringVar CompilerNameText();
// "O+,Q-,R-".
StringVar CompilerSettingsText();

// The processor description of the real machine; the first call measures the clock (0.75 s).
StringVar CpuDescriptionText();
// The description from any source, with the given clock frequency.
StringVar CpuDescriptionText(ProcessorSource& source, double clockHz);

// The operating-system text of this machine, and the formatter for any version fields.
StringVar OsVersionText();
std::string FormatOsVersion(const OsVersionInfo& version);

// "3.6.5" from the running program's version note, "Unknown" without one; and the same
// from given note segments.
StringVar ProgramVersionText();
StringVar ProgramVersionText(std::span<const NoteSegment> segments);

// The processor clock in Hz, measured once against the counter and then cached.
double CpuClockHz();
// One measurement: half a second of waiting, then a quarter second of counting.
double MeasureCpuClockHz(CounterSource& counter, std::uint64_t (*readTimeStampCounter)());

// Processor counts for AMD processors and for all others.
ProcessorCounts CountProcessorsAmd(ProcessorSource& source);
ProcessorCounts CountProcessorsOther(ProcessorSource& source);
// True when any of the first `logicalCpus` processors has an odd initial APIC ID.
bool AnyOddApicId(ProcessorSource& source, std::uint32_t logicalCpus);

// The name of an old processor without a brand string; empty when the table has none.
std::string_view ProcessorName(std::string_view vendor, std::uint32_t family,
                               std::uint32_t model);

}  // namespace casewright
