// The message of the Error an action raises, for tables of expected messages.
#pragma once

#include <functional>
#include <string>

#include "platform/Error.h"

namespace casewright::testing {

// The Error's message, or "(no error)" when the action raises none.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace casewright::testing
