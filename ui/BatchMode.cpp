#include "ui/BatchMode.h"

#include <cctype>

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

}  // namespace casewright
