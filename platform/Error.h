// The error type every layer raises: it carries the message the window shows.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace casewright {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The message shown for any error: its own text, and "Out of memory" when an allocation of the
// language's own (operator new, containers) failed.
inline std::string ErrorMessage(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "Out of memory";
    return error.what();
}

}  // namespace casewright
