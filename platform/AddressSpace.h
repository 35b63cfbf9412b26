// How much address space the process reserves beyond what it uses: with a limit on address
// space (ulimit -v), reservations, not use, decide when allocations start failing.
#pragma once

#include <cstddef>

namespace casewright {

// The stack of each short-lived helper thread (the pinned threads of the processor count): their
// routines need a few hundred bytes, the default would reserve 8 MiB per logical processor.
inline constexpr std::size_t HelperThreadStackBytes = 256 * 1024;

// Limits the C library allocator to a few arenas; by default it gives threads arenas of their
// own, each reserving 64 MiB. Call before any thread starts.
void KeepAddressSpaceSmall();

// Throws std::bad_alloc unless `bytes` of address space could still be reserved now. Code that
// does not survive an allocation failure of its own (the window toolkit's start-up, painting
// and thread start, which crash, abort or wait for ever instead of reporting it) is entered
// only with this much room, so memory running out meets the program's own allocations first.
void RequireAddressSpace(std::size_t bytes);

}  // namespace casewright
