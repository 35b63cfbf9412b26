// The process-wide memory manager through which all string storage flows, the managers the
// program can start with, and the allocation wrappers the string primitives use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "strings/SizeClassManager.h"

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
// to a multiple of 4, and at least 12 (the size-class manager reports exactly that).
std::size_t DefaultBlockUsableSize(const void* block);

// The managers a user can start the program with: the program's own size-class manager (the
// C library's allocator in the sanitizer build), the C library's allocator, or mimalloc.
enum class MemoryManagerChoice { Default, Glibc, Mimalloc };
// "default", "glibc" or "mimalloc"; anything else gives nothing.
std::optional<MemoryManagerChoice> ParseMemoryManagerChoice(std::string_view name);
// Makes the chosen manager the one in force from now on and the default. Only possible before
// the first block is handed out; raises an Error otherwise, or when mimalloc cannot be loaded.
void ChooseMemoryManager(MemoryManagerChoice choice);
// The chosen manager's name ("glibc", "mimalloc") when it is not the program's default, else "".
std::string ChosenMemoryManagerName();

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

// The record in force; read through ReadMemoryManager, except by the resize below.
extern MemoryManager CurrentMemoryManager;
void* ResizeAllocatedBlockSlow(void* block, std::int32_t size);

// One ResizeBlock of a block that exists to a size > 0: the new address, or OutOfMemoryError
// with the block untouched. When the size-class manager is in force its in-place case runs
// here without a call.
inline void* ResizeAllocatedBlock(void* block, std::int32_t size) {
    if (CurrentMemoryManager.ResizeBlock == &SizeClassResize && SizeClassResizeInPlace(block, size))
        return block;
    return ResizeAllocatedBlockSlow(block, size);
}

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
