// The process-wide memory manager, the managers the program can start with, and the allocation
// wrappers.
#include "strings/MemoryManager.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>

#include "strings/SizeClassManager.h"

#if defined(__SANITIZE_ADDRESS__)
#define CASEWRIGHT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CASEWRIGHT_ASAN 1
#endif
#endif

namespace casewright {
namespace {

// Every block is usable up to the request rounded up to a multiple of 4, and at least 12 bytes:
// candidates write whole 4-byte groups, and validation marks byte 11 of every block. The C
// library's allocator and mimalloc are asked for that much.
constexpr std::size_t UsableSize(std::int32_t size) {
    std::size_t rounded = (static_cast<std::size_t>(size) + 3) & ~std::size_t{3};
    return rounded < 12 ? 12 : rounded;
}

// Set once glibc's allocator or mimalloc has handed out a block (the size-class manager keeps
// its own record), after which the manager can no longer be changed.
bool foreignBlockHandedOut = false;

void* LibcAllocate(std::int32_t size) {
    if (size <= 0) return nullptr;
    foreignBlockHandedOut = true;
    return std::malloc(UsableSize(size));
}
std::int32_t LibcFree(void* block) {
    std::free(block);
    return 0;
}
void* LibcResize(void* block, std::int32_t size) {
    if (size <= 0) return nullptr;
    foreignBlockHandedOut = true;
    return std::realloc(block, UsableSize(size));
}

// mimalloc is loaded only when chosen, and locally: Debian's library defines malloc and free
// too, and linking it would put its allocator under the whole process.
struct MimallocFunctions {
    void* (*Malloc)(std::size_t) = nullptr;
    void* (*Realloc)(void*, std::size_t) = nullptr;
    void (*Free)(void*) = nullptr;
    std::size_t (*UsableSize)(const void*) = nullptr;
};
MimallocFunctions mimalloc;

void LoadMimalloc() {
    if (mimalloc.Malloc != nullptr) return;
    void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw Error(std::string("mimalloc cannot be loaded: ") + dlerror());
    MimallocFunctions f;
    f.Malloc = reinterpret_cast<void* (*)(std::size_t)>(dlsym(library, "mi_malloc"));
    f.Realloc = reinterpret_cast<void* (*)(void*, std::size_t)>(dlsym(library, "mi_realloc"));
    f.Free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
    f.UsableSize = reinterpret_cast<std::size_t (*)(const void*)>(dlsym(library, "mi_usable_size"));
    if (!f.Malloc || !f.Realloc || !f.Free || !f.UsableSize) {
        dlclose(library);
        throw Error("mimalloc cannot be loaded: its allocation functions are missing");
    }
    mimalloc = f;
}

void* MimallocAllocate(std::int32_t size) {
    if (size <= 0) return nullptr;
    foreignBlockHandedOut = true;
    return mimalloc.Malloc(UsableSize(size));
}
std::int32_t MimallocFree(void* block) {
    mimalloc.Free(block);
    return 0;
}
void* MimallocResize(void* block, std::int32_t size) {
    if (size <= 0) return nullptr;
    foreignBlockHandedOut = true;
    return mimalloc.Realloc(block, UsableSize(size));
}

constexpr MemoryManager LibcManager{&LibcAllocate, &LibcFree, &LibcResize};
constexpr MemoryManager MimallocManager{&MimallocAllocate, &MimallocFree, &MimallocResize};
constexpr MemoryManager SizeClassManager{&SizeClassAllocate, &SizeClassFree, &SizeClassResize};

enum class Kind { SizeClass, Libc, Mimalloc };

// Under AddressSanitizer the program starts with the C library's allocator, so the sanitizer
// sees every string block (overruns, leaks, use after free).
#ifdef CASEWRIGHT_ASAN
constexpr Kind BuiltInKind = Kind::Libc;
constexpr MemoryManager BuiltInManager = LibcManager;
#else
constexpr Kind BuiltInKind = Kind::SizeClass;
constexpr MemoryManager BuiltInManager = SizeClassManager;
#endif

Kind programKind = BuiltInKind;
MemoryManager programManager = BuiltInManager;

}  // namespace

// Constant-initialized, so strings built by other modules' static initializers find it set.
constinit MemoryManager CurrentMemoryManager = BuiltInManager;

MemoryManager ReadMemoryManager() { return CurrentMemoryManager; }

void InstallMemoryManager(const MemoryManager& manager) { CurrentMemoryManager = manager; }

MemoryManager DefaultMemoryManager() { return programManager; }

std::size_t DefaultBlockUsableSize(const void* block) {
    switch (programKind) {
    case Kind::Libc: return malloc_usable_size(const_cast<void*>(block));
    case Kind::Mimalloc: return mimalloc.UsableSize(block);
    case Kind::SizeClass: break;
    }
    return SizeClassUsableSize(block);
}

std::optional<MemoryManagerChoice> ParseMemoryManagerChoice(std::string_view name) {
    if (name == "default") return MemoryManagerChoice::Default;
    if (name == "glibc") return MemoryManagerChoice::Glibc;
    if (name == "mimalloc") return MemoryManagerChoice::Mimalloc;
    return std::nullopt;
}

void ChooseMemoryManager(MemoryManagerChoice choice) {
    const Kind kind = choice == MemoryManagerChoice::Glibc      ? Kind::Libc
                      : choice == MemoryManagerChoice::Mimalloc ? Kind::Mimalloc
                                                                : BuiltInKind;
    if (kind == programKind) return;
    if (ReadSizeClassStatistics().AnyBlockHandedOut || foreignBlockHandedOut ||
        CurrentMemoryManager.AllocateBlock != programManager.AllocateBlock)
        throw Error("The memory manager can only be chosen before the first string is made");
    MemoryManager manager = kind == Kind::Libc ? LibcManager : SizeClassManager;
    if (kind == Kind::Mimalloc) {
        LoadMimalloc();
        manager = MimallocManager;
    }
    programKind = kind;
    programManager = manager;
    CurrentMemoryManager = manager;
}

std::string ChosenMemoryManagerName() {
    if (programKind == BuiltInKind) return "";
    switch (programKind) {
    case Kind::Libc: return "glibc";
    case Kind::Mimalloc: return "mimalloc";
    case Kind::SizeClass: break;
    }
    return "default";
}

void* AllocateMemory(std::int32_t size) {
    if (size <= 0) return nullptr;
    void* block = CurrentMemoryManager.AllocateBlock(size);
    if (block == nullptr) throw OutOfMemoryError();
    return block;
}

void FreeMemory(void* block) {
    if (block == nullptr) return;
    if (CurrentMemoryManager.FreeBlock(block) != 0) throw InvalidPointerError();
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
    block = ResizeAllocatedBlock(block, size);
}

void* ResizeAllocatedBlockSlow(void* block, std::int32_t size) {
    void* moved = CurrentMemoryManager.ResizeBlock(block, size);
    if (moved == nullptr) throw OutOfMemoryError();
    return moved;
}

}  // namespace casewright
