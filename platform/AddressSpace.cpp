#include "platform/AddressSpace.h"

#include <malloc.h>
#include <sys/mman.h>

#include <new>

namespace casewright {

namespace {

constexpr int AllocatorArenas = 2;

}  // namespace

void KeepAddressSpaceSmall() { mallopt(M_ARENA_MAX, AllocatorArenas); }

void RequireAddressSpace(std::size_t bytes) {
    // An inaccessible mapping takes address space but no memory; it counts against the limit
    // as any other mapping does.
    void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) throw std::bad_alloc();
    ::munmap(room, bytes);
}

}  // namespace casewright
