// Message text of an operating-system error code.
#include "platform/SystemError.h"

#include <cstring>

namespace casewright {

std::string SystemErrorMessage(int code) {
    char buffer[256];
    // strerror_r in its GNU form returns the text, which may or may not be in buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return "System Error.  Code: " + std::to_string(code) + ".\n" + text;
}

SystemError::SystemError(int code) : Error(SystemErrorMessage(code)), code_(code) {}

}  // namespace casewright
