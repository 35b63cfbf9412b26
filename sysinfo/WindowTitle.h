// The main window's title and the result file names, which say on which processor and with
// which build the results were produced. Free of any window toolkit.
#pragma once

#include <string>
#include <string_view>

#include "sysinfo/VelotrixCPUID.h"

namespace casewright {

// "<caption>   (<compiler> with <settings>) (<target> : <description>)".
std::string FormatWindowTitle(std::string_view caption, std::string_view compilerName,
                              std::string_view compilerSettings, std::string_view targetName,
                              std::string_view description);

// "<target>_<vendor>_F<family>_M<model>" for the instruction-set targets IA32, MMX, SSE and
// SSE2; the target name alone for every other target.
std::string MachineTag(ProcessorTarget target, std::string_view vendorName, unsigned family,
                       unsigned model);

struct ResultFileNames {
    std::string Validation;  // UpperCase_<version>_Validation_<tag>.txt
    std::string Benchmark;   // UpperCase_<version>_Benchmark_<tag>.txt
    std::string Results;     // UpperCase_<version>_Results_<tag>.txt
};

ResultFileNames FormatResultFileNames(std::string_view programVersion, std::string_view machineTag);

struct MachineTexts {
    std::string Title;
    ResultFileNames FileNames;
};

// Title and names from an identification and the description texts.
MachineTexts BuildMachineTexts(std::string_view caption, const ProcessorInfoRecord& info,
                               ProcessorTarget target, std::string_view description,
                               std::string_view programVersion);

// Title and names of this machine, from ProcessorInfo, DetectedTarget and the real texts;
// the first call measures the clock (about 0.75 s) and runs one thread per logical processor.
MachineTexts BuildMachineTexts(std::string_view caption);

// This machine's tag, as in its result file names, from ProcessorInfo and DetectedTarget.
std::string ThisMachineTag();

}  // namespace casewright
