// A candidate's own error is handed to the step's handler; running out of memory of either kind
// leaves the step untouched, and a step that ends normally calls no handler.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Error.h"
#include "platform/FaultGuard.h"
#include "strings/CandidateStep.h"
#include "strings/MemoryManager.h"

namespace casewright::testing {
namespace {

// The two kinds of running out of memory have their own values, so a test can tell which exception
// came through and that neither was turned into the other.
enum class Outcome { Returned, Handled, OutOfMemory, BadAlloc, Other };

struct StepResult {
    Outcome outcome;
    std::string handled;  // the message the handler was given
};

// Runs work through CandidateStep and turns each way out into a value, so that one table can hold
// all cases. CandidateStep returns true when work ended normally and false when it called the
// handler; what it lets pass ends in one of the catch clauses.
StepResult RunStep(const std::function<void()>& work) {
    StepResult result{Outcome::Returned, ""};
    try {
        const bool ended = CandidateStep(work, [&](const std::exception& failure) {
            // The message is written only here, so an empty handled in the result means that the
            // handler was not given one.
            result.handled = ErrorMessage(failure);
        });
        result.outcome = ended ? Outcome::Returned : Outcome::Handled;
    } catch (const OutOfMemoryError&) {
        result.outcome = Outcome::OutOfMemory;
    } catch (const std::bad_alloc&) {
        result.outcome = Outcome::BadAlloc;
    } catch (...) {
        result.outcome = Outcome::Other;
    }
    return result;
}

TEST(CandidateStep, HandsTheCandidatesErrorsToTheHandlerAndLetsOutOfMemoryPass) {
    // std::bad_array_new_length derives from std::bad_alloc, so it is expected as BadAlloc. The
    // thrown int is no std::exception and can't be given to the handler; it passes through and is
    // caught as Other.
    const struct {
        const char* name;
        std::function<void()> work;
        Outcome outcome;
        const char* handled;
    } cases[] = {
        {"ends normally", [] {}, Outcome::Returned, ""},
        {"the system's error", [] { throw Error("Invalid Function Number"); }, Outcome::Handled,
         "Invalid Function Number"},
        {"a processor fault", [] { throw ProcessorFault("Access violation at address 0000000000000010", SIGSEGV, 0x10); },
         Outcome::Handled, "Access violation at address 0000000000000010"},
        {"a library error", [] { throw std::out_of_range("index 7"); }, Outcome::Handled, "index 7"},
        {"OutOfMemoryError", [] { throw OutOfMemoryError(); }, Outcome::OutOfMemory, ""},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, Outcome::BadAlloc, ""},
        {"std::bad_array_new_length", [] { throw std::bad_array_new_length(); }, Outcome::BadAlloc, ""},
        {"no std::exception", [] { throw 7; }, Outcome::Other, ""},
    };
    for (const auto& c : cases) {
        // The trace adds the case's name to a failure, as the two checks are shared by all cases.
        SCOPED_TRACE(c.name);
        const StepResult result = RunStep(c.work);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.handled, c.handled);
    }
}

}  // namespace
}  // namespace casewright::testing
