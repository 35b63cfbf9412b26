// The counting memory manager and its toggle.
#include "validation/CountingMemoryManager.h"

namespace casewright {

MemoryManager SavedMemoryManager{};
bool CountingInstalled = false;
// Keeps growing across toggles, so a test zeroes it just before the call it measures. A sum of 8
// can only be 3 + 5 or a single 8.
std::int32_t AllocatorCallCount = 0;

namespace {

void* CountingAllocate(std::int32_t size) {
    AllocatorCallCount += 3;
    return SavedMemoryManager.AllocateBlock(size);
}

std::int32_t CountingFree(void* block) {
    AllocatorCallCount += 5;
    return SavedMemoryManager.FreeBlock(block);
}

void* CountingResize(void* block, std::int32_t size) {
    AllocatorCallCount += 8;
    return SavedMemoryManager.ResizeBlock(block, size);
}

}  // namespace

const MemoryManager CountingMemoryManager{&CountingAllocate, &CountingFree, &CountingResize};

void ToggleCountingMemoryManager() {
    if (!CountingInstalled) {
        CountingInstalled = true;
        // Must come before the install: read afterwards, the counting manager would be saved as
        // its own target and each forwarded call would recurse without end.
        SavedMemoryManager = ReadMemoryManager();
        InstallMemoryManager(CountingMemoryManager);
    } else {
        CountingInstalled = false;
        InstallMemoryManager(SavedMemoryManager);
    }
}

}  // namespace casewright
