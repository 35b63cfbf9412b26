// Turns processor faults (invalid access, illegal instruction, arithmetic fault) inside guarded
// code into a ProcessorFault error. Outside a guard a fault keeps its default action.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/Error.h"

namespace casewright {

class ProcessorFault : public Error {
public:
    ProcessorFault(const std::string& message, int signal, std::uintptr_t address)
        : Error(message), signal_(signal), address_(address) {}
    int Signal() const { return signal_; }
    std::uintptr_t Address() const { return address_; }

private:
    int signal_;
    std::uintptr_t address_;
};

// Installs the signal handlers and the calling thread's alternate signal stack; every
// guarded call does this itself, so calling it early is optional.
void InstallFaultHandlers();

// Runs routine(context) under the guard. A processor fault inside it unwinds by a jump
// straight back here and is raised as ProcessorFault; C++ exceptions pass through unchanged.
// The routine must be an opaque call (a candidate, a routine in assembly, or a function
// whose frames own no objects with destructors), because a fault skips its frames.
void GuardedCall(void (*routine)(void*), void* context);

// Convenience form for a callable; the same rule about the frames it owns applies.
template <class F>
void Guarded(F&& callable) {
    GuardedCall([](void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(); },
                const_cast<void*>(static_cast<const void*>(&callable)));
}

}  // namespace casewright
