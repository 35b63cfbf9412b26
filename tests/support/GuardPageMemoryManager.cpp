// Memory manager for tests: each block in its own mapping, its usable end against a guard page.
#include "support/GuardPageMemoryManager.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "support/ForwardingChain.h"

namespace casewright::testing {

namespace {

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// The usable size the default manager guarantees: the request rounded up to a multiple of 4,
// at least 12 bytes.
std::size_t UsableSize(std::size_t requested) { return std::max<std::size_t>(12, RoundUp(requested, 4)); }

// Nested instances share the routines; each call finds its instance by the depth of the
// forwarding chain (a block the newest instance does not own is passed on to the one before).
constexpr char kKind[] = "GuardPageMemoryManager";
using Chain = ForwardingChain<GuardPageMemoryManager, kKind>;
using Dispatch = Chain::Dispatch;

// The mapping of a block: from the page holding its start up to and including the guard page,
// which begins right at the usable end.
struct Mapping {
    void* Base;
    std::size_t Length;
};

Mapping MappingOf(const GuardPageMemoryManager::Block& block) {
    auto start = reinterpret_cast<std::uintptr_t>(block.Start);
    std::uintptr_t base = start / PageSize() * PageSize();
    std::uintptr_t guard = start + block.Usable;
    return {reinterpret_cast<void*>(base), guard - base + PageSize()};
}

}  // namespace

GuardPageMemoryManager::GuardPageMemoryManager() : saved_(ReadMemoryManager()) {
    Chain::Install(this);
    InstallMemoryManager({&Allocate, &Free, &Resize});
}

GuardPageMemoryManager::~GuardPageMemoryManager() {
    InstallMemoryManager(saved_);
    for (const auto& [start, block] : blocks_) {
        Mapping mapping = MappingOf(block);
        munmap(mapping.Base, mapping.Length);
    }
    Chain::Remove(this);
}

void GuardPageMemoryManager::SetCharacterAlignment(int mod16) { SetCharacterAlignment(mod16, 16); }

void GuardPageMemoryManager::SetCharacterAlignment(int residue, int modulus) {
    modulus_ = modulus;
    alignment_ = residue >= 0 && residue < modulus ? residue : -1;
}

const GuardPageMemoryManager::Block* GuardPageMemoryManager::Find(const void* chars) const {
    auto it = blocks_.find(static_cast<const std::uint8_t*>(chars) - 8);
    return it == blocks_.end() ? nullptr : &it->second;
}

void* GuardPageMemoryManager::Place(std::size_t size) {
    std::size_t usable = UsableSize(size);
    // Bytes between the usable end and the guard page that bring the first character to the
    // wanted alignment.
    std::size_t slack = 0;
    if (alignment_ >= 0) {
        std::size_t wanted = static_cast<std::size_t>(alignment_);
        // The guard page is page aligned, so the first character's address modulo the modulus
        // is (8 - usable - slack) modulo it (unsigned wrap-around keeps that residue).
        slack = (8 - usable - wanted) & static_cast<std::size_t>(modulus_ - 1);
    }
    std::size_t dataPages = RoundUp(usable + slack, PageSize());
    std::size_t length = dataPages + PageSize();
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    auto* guard = static_cast<std::uint8_t*>(base) + dataPages;
    if (mprotect(guard, PageSize(), PROT_NONE) != 0) {
        munmap(base, length);
        return nullptr;
    }
    std::uint8_t* start = guard - usable - slack;
    std::memset(start, Fill, usable + slack);
    blocks_[start] = Block{start, size, usable + slack};
    return start;
}

bool GuardPageMemoryManager::Release(void* block) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return false;
    Mapping mapping = MappingOf(it->second);
    blocks_.erase(it);
    munmap(mapping.Base, mapping.Length);
    return true;
}

void* GuardPageMemoryManager::Allocate(std::int32_t size) {
    Dispatch dispatch;
    if (size <= 0) return nullptr;
    return dispatch.Instance()->Place(static_cast<std::size_t>(size));
}

std::int32_t GuardPageMemoryManager::Free(void* block) {
    Dispatch dispatch;
    GuardPageMemoryManager* self = dispatch.Instance();
    if (self->Release(block)) return 0;
    // Inside one of this manager's blocks but not its start: not a block address.
    auto it = self->blocks_.upper_bound(block);
    if (it != self->blocks_.begin()) {
        const Block& before = std::prev(it)->second;
        if (static_cast<std::uint8_t*>(block) < before.Start + before.Usable) return 1;
    }
    // A block handed out before this manager was installed goes back to the manager it came from.
    return self->saved_.FreeBlock(block);
}

void* GuardPageMemoryManager::Resize(void* block, std::int32_t size) {
    Dispatch dispatch;
    GuardPageMemoryManager* self = dispatch.Instance();
    if (size <= 0) return nullptr;
    auto it = self->blocks_.find(block);
    if (it == self->blocks_.end()) return self->saved_.ResizeBlock(block, size);
    // Every resize moves, so a stale pointer to the old placement faults instead of working.
    std::size_t keep = std::min(it->second.Requested, static_cast<std::size_t>(size));
    void* moved = self->Place(static_cast<std::size_t>(size));
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, keep);
    self->Release(block);
    return moved;
}

}  // namespace casewright::testing
