// Calling one candidate under the fault guard or single-stepped.
#include "support/CandidateCalls.h"

#include "platform/FaultGuard.h"
#include "support/VectorStateProbes.h"

namespace casewright::testing {

namespace {

// Bundles a candidate's entry and its two arguments so that they pass through the fault guard as
// one untyped pointer and, separately, runs a candidate under a temporary SIGTRAP handler.
struct CallContext {
    UpperCaseFunction entry;
    CountedString source;
    CountedString* result;
};

}  // namespace

void GuardedConvert(UpperCaseFunction entry, CountedString source, CountedString* result) {
    CallContext call{entry, source, result};
    GuardedCall([](void* c) {
        auto* call = static_cast<CallContext*>(c);
        call->entry(call->source, call->result);
    }, &call);
}

void SteppedCall(TrapHandler onTrap, UpperCaseFunction entry, CountedString source,
                 CountedString* result) {
    struct sigaction action {}, saved{};
    action.sa_sigaction = onTrap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // The handler goes in before the stepped call starts, because an unhandled SIGTRAP ends the
    // process; saved keeps the former action for the last call.
    sigaction(SIGTRAP, &action, &saved);
    CallWithTrapFlag(entry, source, result);
    sigaction(SIGTRAP, &saved, nullptr);
}

}  // namespace casewright::testing
