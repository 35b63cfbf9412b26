#include "ui/BatchMode.h"

#include <cctype>
#include <string_view>

namespace casewright {

namespace {

bool IsSwitch(const std::string& parameter, char letter) {
    return parameter.size() == 2 && (parameter[0] == '-' || parameter[0] == '/') &&
           std::toupper(static_cast<unsigned char>(parameter[1])) == letter;
}

constexpr const char* SwitchList = "switches: -v runs Validate All, -b runs Benchmark All, -c deletes the result files first";

}  // namespace

BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters) {
    BatchSwitches switches;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& parameter = parameters[i];
        if (parameter == ChartOption && i + 1 < parameters.size()) switches.ChartFile = parameters[++i];
        switches.Clean |= IsSwitch(parameter, 'C');
        switches.Benchmark |= IsSwitch(parameter, 'B');
        switches.Validate |= IsSwitch(parameter, 'V');
    }
    return switches;
}

HeadlessEnding EndingWithoutRun(const std::vector<std::string>& parameters,
                                const std::vector<std::string>& remainingFiles) {
    if (ParseBatchSwitches(parameters).Clean) {
        std::string message = "casewright: ";
        if (remainingFiles.empty()) {
            message += "the result files were deleted";
        } else {
            message += "could not delete";
            for (const std::string& file : remainingFiles) message += " " + file;
        }
        return {message + "; no run switch given and no display, so the program ends", 0};
    }
    std::string message = "casewright: no run switch given";
    if (!parameters.empty()) {
        message += " (";
        for (std::size_t i = 0; i < parameters.size(); ++i) message += (i > 0 ? " " : "") + parameters[i];
        message += parameters.size() == 1 ? " is no switch)" : " are no switches)";
    }
    return {message + " and no display for the window; " + SwitchList, 2};
}

std::optional<std::string> TakeMemoryManagerOption(std::vector<std::string>& parameters) {
    static constexpr std::string_view Prefix = "--memory-manager=";
    std::optional<std::string> name;
    std::erase_if(parameters, [&](const std::string& parameter) {
        if (!parameter.starts_with(Prefix)) return false;
        name = parameter.substr(Prefix.size());
        return true;
    });
    return name;
}

}  // namespace casewright
