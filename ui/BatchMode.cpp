#include "ui/BatchMode.h"

#include <cctype>
#include <string_view>

namespace casewright {

namespace {

bool IsSwitch(const std::string& parameter, char letter) {
    return parameter.size() == 2 && (parameter[0] == '-' || parameter[0] == '/') &&
           std::toupper(static_cast<unsigned char>(parameter[1])) == letter;
}

}  // namespace

BatchSwitches ParseBatchSwitches(const std::vector<std::string>& parameters) {
    BatchSwitches switches;
    for (const std::string& parameter : parameters) {
        switches.Clean |= IsSwitch(parameter, 'C');
        switches.Benchmark |= IsSwitch(parameter, 'B');
        switches.Validate |= IsSwitch(parameter, 'V');
    }
    return switches;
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
