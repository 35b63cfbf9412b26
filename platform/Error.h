// The error type every layer raises: it carries the message the window shows.
#pragma once

#include <stdexcept>
#include <string>

namespace casewright {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace casewright
