// The program's own memory manager for string blocks: size classes with a 4-byte header of the
// manager's own in front of every block, so a resize decides from the header alone whether the
// block stays where it is.
//
// Classes (header included): 16, 24, 32 ... 160 in steps of 8, then 192, 224, 256, and four
// classes per doubling up to 4096. The usable bytes of a class are its size less the header
// (12, 20, 28 ...). Larger blocks get a mapping of their own (mmap / mremap).
//
// Header word: the low 16 bits hold the class size (0 for a free slot and for a large block),
// the high 16 bits the usable size the last request asked for (the request rounded up to a
// multiple of 4, at least 12).
//
// Small blocks live in 64 KB spans, each owned by the thread that mapped it: that thread
// allocates from its spans without a lock; a block freed by another thread goes onto the span's
// lock-free list of remote frees, which the owner takes back when it runs short. A span whose
// blocks are all free goes back to the system (one empty span per class is kept for reuse).
// The spans of a thread that ends are handed over to a locked list until their last block is
// freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace casewright {

void* SizeClassAllocate(std::int32_t size);
// 0 on success; non-zero, touching nothing, for an address this manager did not hand out (or
// handed out and already took back).
std::int32_t SizeClassFree(void* block);
void* SizeClassResize(void* block, std::int32_t size);
// The usable size of the last request: max(12, size rounded up to a multiple of 4).
std::size_t SizeClassUsableSize(const void* block);

// The class size a request of size bytes is served from (0 for a large block).
std::size_t SizeClassOf(std::int32_t size);

struct SizeClassStatistics {
    std::size_t SpanBytes;    // mapped for small blocks
    std::size_t LargeBytes;   // mapped for large blocks
    std::size_t LargeBlocks;
    bool AnyBlockHandedOut;   // since program start
};
SizeClassStatistics ReadSizeClassStatistics();
// Takes back the calling thread's remotely freed blocks and the blocks freed on spans of ended
// threads, and returns every span that is then empty to the system.
void CollectFreeSpans();

// The in-place rule of a resize, from the header alone: the block stays while the new size
// plus the header fits its class and is not below a quarter of the class size, that is
// class / 4 <= max(16, size + 4) <= class. Then the header takes the new usable size and the
// answer is true; otherwise (another class, or a large block) nothing changes.
inline bool SizeClassResizeInPlace(void* block, std::int32_t size) {
    char* header = static_cast<char*>(block) - 4;
    std::uint32_t word;
    std::memcpy(&word, header, sizeof word);
    const std::uint32_t classSize = word & 0xFFFF;
    const std::uint32_t request = static_cast<std::uint32_t>(size);
    const std::uint32_t need = request + 4 < 16 ? 16 : request + 4;
    // need <= classSize and need >= classSize / 4, in one unsigned comparison.
    if (classSize - need > classSize - classSize / 4) return false;
    const std::uint32_t usable = request < 12 ? 12 : (request + 3) & ~std::uint32_t{3};
    word = (usable << 16) | classSize;
    std::memcpy(header, &word, sizeof word);
    return true;
}

}  // namespace casewright
