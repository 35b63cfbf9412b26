// Test memory manager: every block in its own mapping, its usable end (the request rounded up
// to a multiple of 4, at least 12) placed against an inaccessible page, so any access beyond
// faults. Every byte of a new block is Fill, so tests can check afterwards which bytes changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "strings/MemoryManager.h"

namespace casewright::testing {

class GuardPageMemoryManager {
public:
    static constexpr std::uint8_t Fill = 0xA5;

    struct Block {
        std::uint8_t* Start;      // block start (RefCount field)
        std::size_t Requested;    // size asked for
        std::size_t Usable;       // bytes from Start up to the guard page
    };

    GuardPageMemoryManager();   // installs itself
    ~GuardPageMemoryManager();  // puts the former manager back; frees what is left
    GuardPageMemoryManager(const GuardPageMemoryManager&) = delete;
    GuardPageMemoryManager& operator=(const GuardPageMemoryManager&) = delete;

    // -1 (the default): usable end flush with the guard page. 0..15: the next blocks are
    // placed so that their first character (Start + 8) has this address modulo 16; the few
    // bytes between usable end and guard page are then Fill too and count as usable.
    void SetCharacterAlignment(int mod16);
    // The same for any power-of-two modulus up to 4096 (64: every start offset of a cache line).
    void SetCharacterAlignment(int residue, int modulus);

    // The block whose characters start at chars, or null.
    const Block* Find(const void* chars) const;
    int LiveBlocks() const { return static_cast<int>(blocks_.size()); }

private:
    static void* Allocate(std::int32_t size);
    static std::int32_t Free(void* block);
    static void* Resize(void* block, std::int32_t size);
    void* Place(std::size_t size);
    bool Release(void* block);

    MemoryManager saved_;
    int alignment_ = -1;
    int modulus_ = 16;
    std::map<const void*, Block> blocks_;  // by block start
};

}  // namespace casewright::testing
