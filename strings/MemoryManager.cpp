// The process-wide memory manager, its default implementation and the allocation wrappers.
#include "strings/MemoryManager.h"

#include <malloc.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define CASEWRIGHT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CASEWRIGHT_ASAN 1
#endif
#endif

// Under AddressSanitizer the default manager uses the C library's allocator, so the sanitizer
// sees every string block (overruns, leaks, use after free); otherwise mimalloc when present.
#if defined(CASEWRIGHT_HAVE_MIMALLOC) && !defined(CASEWRIGHT_ASAN)
#include <mimalloc.h>
#define CASEWRIGHT_USE_MIMALLOC 1
#endif

namespace casewright {
namespace {

// Every block is usable up to the request rounded up to a multiple of 4, and at least 12 bytes:
// candidates write whole 4-byte groups, and validation marks byte 11 of every block.
constexpr std::size_t UsableSize(std::int32_t size) {
    std::size_t rounded = (static_cast<std::size_t>(size) + 3) & ~std::size_t{3};
    return rounded < 12 ? 12 : rounded;
}

void* DefaultAllocate(std::int32_t size) {
    if (size <= 0) return nullptr;
#ifdef CASEWRIGHT_USE_MIMALLOC
    return mi_malloc(UsableSize(size));
#else
    return std::malloc(UsableSize(size));
#endif
}

std::int32_t DefaultFree(void* block) {
#ifdef CASEWRIGHT_USE_MIMALLOC
    mi_free(block);
#else
    std::free(block);
#endif
    return 0;
}

void* DefaultResize(void* block, std::int32_t size) {
    if (size <= 0) return nullptr;
#ifdef CASEWRIGHT_USE_MIMALLOC
    return mi_realloc(block, UsableSize(size));
#else
    return std::realloc(block, UsableSize(size));
#endif
}

// Constant-initialized, so strings built by other modules' static initializers find it set.
constinit MemoryManager current{&DefaultAllocate, &DefaultFree, &DefaultResize};

}  // namespace

MemoryManager ReadMemoryManager() { return current; }

void InstallMemoryManager(const MemoryManager& manager) { current = manager; }

MemoryManager DefaultMemoryManager() { return {&DefaultAllocate, &DefaultFree, &DefaultResize}; }

std::size_t DefaultBlockUsableSize(const void* block) {
#ifdef CASEWRIGHT_USE_MIMALLOC
    return mi_usable_size(block);
#else
    return malloc_usable_size(const_cast<void*>(block));
#endif
}

void* AllocateMemory(std::int32_t size) {
    if (size <= 0) return nullptr;
    void* block = current.AllocateBlock(size);
    if (block == nullptr) throw OutOfMemoryError();
    return block;
}

void FreeMemory(void* block) {
    if (block == nullptr) return;
    if (current.FreeBlock(block) != 0) throw InvalidPointerError();
}

void ResizeMemory(void*& block, std::int32_t size) {
    if (size <= 0) {
        void* old = block;
        block = nullptr;
        FreeMemory(old);
        return;
    }
    if (block == nullptr) {
        block = AllocateMemory(size);
        return;
    }
    void* moved = current.ResizeBlock(block, size);
    if (moved == nullptr) throw OutOfMemoryError();
    block = moved;
}

}  // namespace casewright
