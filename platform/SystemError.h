// The operating-system error: an Error whose message holds the error code and the system's text.
#pragma once

#include <string>

#include "platform/Error.h"

namespace casewright {

class SystemError : public Error {
public:
    explicit SystemError(int code);
    int Code() const { return code_; }

private:
    int code_;
};

// "System Error.  Code: 1.\nOperation not permitted" for errno 1.
std::string SystemErrorMessage(int code);

}  // namespace casewright
