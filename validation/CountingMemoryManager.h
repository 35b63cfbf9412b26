// The forwarding memory manager of the reference-count test: it adds a weight per call to
// AllocatorCallCount (allocate 3, free 5, resize 8, so one resize and one allocate-plus-free
// both add 8) and forwards to SavedMemoryManager.
#pragma once

#include <cstdint>

#include "strings/MemoryManager.h"

namespace casewright {

// The manager that was current before a validation hook was installed; both hooks (counting
// and marking) forward to it.
extern MemoryManager SavedMemoryManager;

extern bool CountingInstalled;
extern std::int32_t AllocatorCallCount;

extern const MemoryManager CountingMemoryManager;

// Installs the counting manager when it is not installed (saving the current one), otherwise
// puts SavedMemoryManager back.
void ToggleCountingMemoryManager();

// Installs the counting manager for the lifetime of the object and always removes it again.
class CountingMemoryManagerScope {
public:
    CountingMemoryManagerScope() {
        if (!CountingInstalled) ToggleCountingMemoryManager();
    }
    ~CountingMemoryManagerScope() {
        if (CountingInstalled) ToggleCountingMemoryManager();
    }
    CountingMemoryManagerScope(const CountingMemoryManagerScope&) = delete;
    CountingMemoryManagerScope& operator=(const CountingMemoryManagerScope&) = delete;
};

}  // namespace casewright
