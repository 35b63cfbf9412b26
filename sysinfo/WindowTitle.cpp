// Window title and result file names.
#include "sysinfo/WindowTitle.h"

#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

std::string Text(const StringVar& value) { return StringBytes(value.Get()); }

}  // namespace

std::string FormatWindowTitle(std::string_view caption, std::string_view compilerName,
                              std::string_view compilerSettings, std::string_view targetName,
                              std::string_view description) {
    std::string title(caption);
    title += "   (";
    title += compilerName;
    title += " with ";
    title += compilerSettings;
    title += ") (";
    title += targetName;
    title += " : ";
    title += description;
    title += ")";
    return title;
}

// The four targets listed cover many processors, so vendor, family and model are added: SSE with
// Intel, 6 and 8 gives "SSE_Intel_F6_M8", numbers in decimal. Every other target, the SizePenalty
// ones included, is its bare name.
std::string MachineTag(ProcessorTarget target, std::string_view vendorName, unsigned family,
                       unsigned model) {
    const std::string name(TargetName(target));
    switch (target) {
        case ProcessorTarget::IA32:
        case ProcessorTarget::MMX:
        case ProcessorTarget::SSE:
        case ProcessorTarget::SSE2:
            return std::string(name).append("_").append(vendorName).append("_F")
                .append(std::to_string(family)).append("_M").append(std::to_string(model));
        default:
            return name;
    }
}

ResultFileNames FormatResultFileNames(std::string_view programVersion,
                                      std::string_view machineTag) {
    auto name = [&](std::string_view kind) {
        std::string text("UpperCase_");
        text.append(programVersion).append("_").append(kind).append("_");
        text.append(machineTag).append(".txt");
        return text;
    };
    // Filled by position, so the order must match the members of ResultFileNames. Version 3.6.5
    // gives "UpperCase_3.6.5_Benchmark_Yonah.txt" for Yonah.
    return {name("Validation"), name("Benchmark"), name("Results")};
}

namespace {

// An index past the end of VendorNames falls back to row 0, "Unknown".
std::string TagOf(const ProcessorInfoRecord& info, ProcessorTarget target) {
    const std::string_view vendor =
        info.VendorIndex < VendorNames.size() ? VendorNames[info.VendorIndex] : VendorNames[0];
    return MachineTag(target, vendor, info.Family, info.Model);
}

}  // namespace

// The description enters only the title; the file names depend on version and tag, so a varying
// measured clock does not change them.
MachineTexts BuildMachineTexts(std::string_view caption, const ProcessorInfoRecord& info,
                               ProcessorTarget target, std::string_view description,
                               std::string_view programVersion) {
    MachineTexts texts;
    texts.Title = FormatWindowTitle(caption, Text(CompilerNameText()),
                                    Text(CompilerSettingsText()), TargetName(target),
                                    description);
    texts.FileNames = FormatResultFileNames(programVersion, TagOf(info, target));
    return texts;
}

// Reads the globals that DetectProcessor and ClassifyTarget fill, so both must have run before. It
// can block while CpuDescriptionText measures the clock, if nothing has measured it yet.
MachineTexts BuildMachineTexts(std::string_view caption) {
    return BuildMachineTexts(caption, ProcessorInfo, DetectedTarget, Text(CpuDescriptionText()),
                             Text(ProgramVersionText()));
}

// The same tag as in the file names, obtained without measuring the clock.
std::string ThisMachineTag() { return TagOf(ProcessorInfo, DetectedTarget); }

}  // namespace casewright
