// The process-wide memory manager through which all string storage flows, and the
// allocation wrappers the string primitives use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Error.h"

namespace casewright {

struct MemoryManager {
    void* (*AllocateBlock)(std::int32_t size);          // null when out of memory
    std::int32_t (*FreeBlock)(void* block);             // 0 on success
    void* (*ResizeBlock)(void* block, std::int32_t size);  // null when out of memory
};

MemoryManager ReadMemoryManager();
void InstallMemoryManager(const MemoryManager& manager);
// The manager in force at program start.
MemoryManager DefaultMemoryManager();
// Bytes usable in a block handed out by the default manager: at least the request rounded up
// to a multiple of 4, and at least 12.
std::size_t DefaultBlockUsableSize(const void* block);

class OutOfMemoryError : public Error {
public:
    OutOfMemoryError() : Error("Out of memory") {}
};

class InvalidPointerError : public Error {
public:
    InvalidPointerError() : Error("Invalid pointer operation") {}
};

// Wrappers: size <= 0 gives null without a call; a null answer raises OutOfMemoryError;
// a failed free raises InvalidPointerError.
void* AllocateMemory(std::int32_t size);
void FreeMemory(void* block);
// Resizes block in place of the variable: size 0 releases and leaves null, a null block is
// allocated. On failure the variable keeps its old value.
void ResizeMemory(void*& block, std::int32_t size);

// Installs a manager for the lifetime of the object and always puts the former one back.
class ScopedMemoryManager {
public:
    explicit ScopedMemoryManager(const MemoryManager& manager) : saved_(ReadMemoryManager()) {
        InstallMemoryManager(manager);
    }
    ~ScopedMemoryManager() { InstallMemoryManager(saved_); }
    ScopedMemoryManager(const ScopedMemoryManager&) = delete;
    ScopedMemoryManager& operator=(const ScopedMemoryManager&) = delete;
    const MemoryManager& Saved() const { return saved_; }

private:
    MemoryManager saved_;
};

}  // namespace casewright
