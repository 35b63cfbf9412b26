// The size-class memory manager: spans of fixed-size slots per thread, remote frees through a
// lock-free list per span, large blocks in mappings of their own.
#include "strings/SizeClassManager.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace casewright {
namespace {

constexpr std::uintptr_t SpanSize = 64 * 1024;
constexpr std::uint32_t MaxClassSize = 4096;
constexpr std::uint32_t HeaderSize = 4;
// Spans are 64 KB aligned, so their first bytes would all compete for the same few cache
// sets; each span's record and first slot are therefore shifted by its colour (span number
// modulo 16) times 64 bytes.
constexpr std::uintptr_t ColourStep = 64;
constexpr std::uintptr_t Colours = 16;
// The first slot starts 4 bytes before a multiple of 16, so the first block (behind its
// header) is 8 bytes past one and its characters (behind the string header) on one; every
// block is 8-byte aligned.
constexpr std::uintptr_t SlotArea = 1088;
inline std::uintptr_t ColourOf(std::uintptr_t base) { return (base / (64 * 1024)) % Colours * ColourStep; }
constexpr std::uint64_t SpanMagic = 0x4E41505353414C43;  // "CLASSPAN"
// Header word of a large block: class bits 0, so the in-place rule never keeps it.
constexpr std::uint32_t LargeMark = 0x4C470000;
constexpr std::uintptr_t LargeOffset = 16;  // block start within its mapping
constexpr std::uintptr_t PageSize = 4096;

constexpr auto ClassSizes = [] {
    std::array<std::uint32_t, 38> sizes{};
    std::size_t n = 0;
    for (std::uint32_t s = 16; s <= 160; s += 8) sizes[n++] = s;
    for (std::uint32_t s = 192; s <= 256; s += 32) sizes[n++] = s;
    for (std::uint32_t base = 256; base < MaxClassSize; base *= 2)
        for (std::uint32_t k = 1; k <= 4; ++k) sizes[n++] = base + k * base / 4;
    return sizes;
}();
constexpr std::size_t ClassCount = ClassSizes.size();
static_assert(ClassSizes[ClassCount - 1] == MaxClassSize);

// Class index for a need above 160 bytes, by need rounded up to 32 (all those classes are
// multiples of 32).
constexpr auto WideClassIndex = [] {
    std::array<std::uint8_t, MaxClassSize / 32 + 1> index{};
    for (std::uint32_t k = 0; k < index.size(); ++k) {
        std::size_t c = 0;
        while (ClassSizes[c] < k * 32) ++c;
        index[k] = static_cast<std::uint8_t>(c);
    }
    return index;
}();

// need: the request plus the header, at least 16, at most MaxClassSize.
inline std::size_t ClassIndex(std::uint32_t need) {
    if (need <= 160) return (need + 7) / 8 - 2;
    return WideClassIndex[(need + 31) / 32];
}

inline std::uint32_t UsableOf(std::uint32_t request) {
    return request < 12 ? 12 : (request + 3) & ~std::uint32_t{3};
}

inline std::uint32_t LoadWord(const char* at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline void StoreWord(char* at, std::uint32_t v) { std::memcpy(at, &v, sizeof v); }

struct FreeNode {
    FreeNode* Next;
};

struct ThreadHeap;

// The record at the start of every span (shifted by its colour); the slots follow.
struct Span {
    std::uint64_t Magic;
    char* First;              // the first slot
    std::uint32_t ClassSize;
    std::uint32_t ClassNumber;
    std::uint32_t Capacity;   // slots
    std::uint32_t Used;       // slots handed out and not yet taken back (owner only)
    std::uint64_t Reciprocal; // 2^32 / ClassSize rounded up: slot number = offset * r >> 32
    std::atomic<ThreadHeap*> Owner;  // null once the owning thread has ended
    std::atomic<FreeNode*> Remote;   // freed by other threads, not yet taken back
    FreeNode* Local;          // free slots (owner only)
    char* Fresh;              // next never-used slot
    char* End;                // end of the last slot
    Span* Prev;
    Span* Next;
    bool Full;                // in the heap's full list instead of its partial list
};
static_assert(sizeof(Span) + (Colours - 1) * ColourStep <= SlotArea);

inline Span* SpanAt(std::uintptr_t base) { return reinterpret_cast<Span*>(base + ColourOf(base)); }
inline std::uintptr_t BaseOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~(SpanSize - 1); }

struct ClassLists {
    Span* Partial = nullptr;  // spans that may have a free slot; the head serves allocations
    Span* Full = nullptr;
};

struct ThreadHeap {
    std::array<ClassLists, ClassCount> Classes{};
    ThreadHeap* NextFree = nullptr;  // in the pool of heaps of ended threads
};

// ---- Address map: one bit per 64 KB span of the 47-bit user address space, in leaves of
// 2^20 bits (128 KB, mapped when first needed; only touched pages take memory).
constexpr unsigned LeafBits = 20;
constexpr std::size_t LeafWords = (std::size_t{1} << LeafBits) / 64;
constexpr std::size_t TopEntries = std::size_t{1} << (47 - 16 - LeafBits);
std::atomic<std::atomic<std::uint64_t>*> spanMap[TopEntries];

std::atomic<std::uint64_t>* MapLeaf(std::uintptr_t spanNumber, bool create) {
    const std::size_t top = spanNumber >> LeafBits;
    if (top >= TopEntries) return nullptr;
    auto* leaf = spanMap[top].load(std::memory_order_acquire);
    if (leaf != nullptr || !create) return leaf;
    void* fresh = mmap(nullptr, LeafWords * 8, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return nullptr;
    auto* mine = static_cast<std::atomic<std::uint64_t>*>(fresh);
    if (spanMap[top].compare_exchange_strong(leaf, mine, std::memory_order_acq_rel)) return mine;
    munmap(fresh, LeafWords * 8);
    return leaf;
}

bool MarkSpan(std::uintptr_t base, bool present) {
    const std::uintptr_t number = base / SpanSize;
    auto* leaf = MapLeaf(number, present);
    if (leaf == nullptr) return false;
    const std::size_t bit = number & ((std::size_t{1} << LeafBits) - 1);
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (present) {
        leaf[bit / 64].fetch_or(mask, std::memory_order_release);
    } else {
        leaf[bit / 64].fetch_and(~mask, std::memory_order_release);
    }
    return true;
}

bool IsSpan(std::uintptr_t base) {
    const std::uintptr_t number = base / SpanSize;
    auto* leaf = MapLeaf(number, false);
    if (leaf == nullptr) return false;
    const std::size_t bit = number & ((std::size_t{1} << LeafBits) - 1);
    return (leaf[bit / 64].load(std::memory_order_acquire) >> (bit % 64)) & 1;
}

// ---- Statistics and the shared state of ended threads.
std::atomic<std::size_t> spanBytes{0};
std::atomic<std::size_t> largeBytes{0};
std::atomic<std::size_t> largeBlocks{0};
std::atomic<bool> anyHandedOut{false};

std::mutex sharedLock;            // guards the orphan list, the heap pool, the large-block set
Span* orphans = nullptr;          // spans of ended threads with blocks still in use
ThreadHeap* heapPool = nullptr;
std::unordered_set<const void*>* largeSet = nullptr;

// ---- Spans.
Span* MapSpan(std::size_t classNumber) {
    // Usually the kernel places a mapping next to the last one, so a plain 64 KB mapping is
    // often aligned already; otherwise map twice the size and cut it down.
    void* p = mmap(nullptr, SpanSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(p);
    if (base % SpanSize != 0) {
        munmap(p, SpanSize);
        p = mmap(nullptr, 2 * SpanSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        base = (start + SpanSize - 1) & ~(SpanSize - 1);
        if (base > start) munmap(p, base - start);
        if (start + 2 * SpanSize > base + SpanSize)
            munmap(reinterpret_cast<void*>(base + SpanSize), start + SpanSize - base);
    }
    if (!MarkSpan(base, true)) {
        munmap(reinterpret_cast<void*>(base), SpanSize);
        return nullptr;
    }
    Span* span = SpanAt(base);
    const std::uint32_t size = ClassSizes[classNumber];
    const std::uintptr_t first = SlotArea + ColourOf(base) + HeaderSize;
    span->Magic = SpanMagic;
    span->First = reinterpret_cast<char*>(base + first);
    span->ClassSize = size;
    span->ClassNumber = static_cast<std::uint32_t>(classNumber);
    span->Capacity = static_cast<std::uint32_t>((SpanSize - first) / size);
    span->Used = 0;
    span->Reciprocal = ((std::uint64_t{1} << 32) + size - 1) / size;
    span->Owner.store(nullptr, std::memory_order_relaxed);
    span->Remote.store(nullptr, std::memory_order_relaxed);
    span->Local = nullptr;
    span->Fresh = span->First;
    span->End = span->Fresh + std::size_t{span->Capacity} * size;
    span->Prev = span->Next = nullptr;
    span->Full = false;
    spanBytes.fetch_add(SpanSize, std::memory_order_relaxed);
    return span;
}

void UnmapSpan(Span* span) {
    const std::uintptr_t base = BaseOf(span);
    span->Magic = 0;
    MarkSpan(base, false);
    munmap(reinterpret_cast<void*>(base), SpanSize);
    spanBytes.fetch_sub(SpanSize, std::memory_order_relaxed);
}

// Takes back the remote frees of a span; the caller owns its local state.
void TakeBackRemote(Span* span) {
    FreeNode* node = span->Remote.exchange(nullptr, std::memory_order_acquire);
    while (node != nullptr) {
        FreeNode* next = node->Next;
        node->Next = span->Local;
        span->Local = node;
        --span->Used;
        node = next;
    }
}

void Unlink(Span*& head, Span* span) {
    if (span->Prev != nullptr) {
        span->Prev->Next = span->Next;
    } else {
        head = span->Next;
    }
    if (span->Next != nullptr) span->Next->Prev = span->Prev;
    span->Prev = span->Next = nullptr;
}

void PushFront(Span*& head, Span* span) {
    span->Prev = nullptr;
    span->Next = head;
    if (head != nullptr) head->Prev = span;
    head = span;
}

// ---- Orphans: spans whose thread ended. Guarded by sharedLock.
void SweepOrphansLocked() {
    Span* span = orphans;
    while (span != nullptr) {
        Span* next = span->Next;
        TakeBackRemote(span);
        if (span->Used == 0) {
            Unlink(orphans, span);
            UnmapSpan(span);
        }
        span = next;
    }
}

// ---- The calling thread's heap.
constinit thread_local ThreadHeap* threadHeap = nullptr;
pthread_key_t heapKey;
std::once_flag heapKeyOnce;

// Hands the heap's spans over when its thread ends: empty ones go back to the system, the
// rest to the orphan list; the heap itself waits in the pool for the next thread.
void AbandonHeap(void* p) {
    auto* heap = static_cast<ThreadHeap*>(p);
    std::lock_guard lock(sharedLock);
    for (ClassLists& lists : heap->Classes) {
        for (Span* head : {lists.Partial, lists.Full}) {
            for (Span* span = head; span != nullptr;) {
                Span* next = span->Next;
                // Ownership ends first, so a remote free that comes after the take-back below
                // sees no owner and takes the lock (or waits for the next sweep).
                span->Owner.store(nullptr, std::memory_order_seq_cst);
                TakeBackRemote(span);
                if (span->Used == 0) {
                    UnmapSpan(span);
                } else {
                    span->Prev = nullptr;
                    span->Next = orphans;
                    if (orphans != nullptr) orphans->Prev = span;
                    orphans = span;
                    span->Full = false;
                }
                span = next;
            }
        }
        lists = ClassLists{};
    }
    heap->NextFree = heapPool;
    heapPool = heap;
    threadHeap = nullptr;
}

ThreadHeap* NewHeap() {
    std::call_once(heapKeyOnce, [] { pthread_key_create(&heapKey, &AbandonHeap); });
    ThreadHeap* heap;
    {
        std::lock_guard lock(sharedLock);
        heap = heapPool;
        if (heap != nullptr) heapPool = heap->NextFree;
    }
    if (heap == nullptr) heap = new ThreadHeap;
    heap->NextFree = nullptr;
    pthread_setspecific(heapKey, heap);
    threadHeap = heap;
    return heap;
}

inline ThreadHeap* CurrentHeap() {
    ThreadHeap* heap = threadHeap;
    return heap != nullptr ? heap : NewHeap();
}

inline void* HandOut(Span* span, char* slot, std::uint32_t request) {
    ++span->Used;
    StoreWord(slot, (UsableOf(request) << 16) | span->ClassSize);
    return slot + HeaderSize;
}

// A block of the span: a freed slot first, else one never handed out; null when it has none.
inline void* TakeSlot(Span* span, std::uint32_t request) {
    if (FreeNode* node = span->Local) {
        span->Local = node->Next;
        return HandOut(span, reinterpret_cast<char*>(node) - HeaderSize, request);
    }
    if (span->Fresh < span->End) {
        char* slot = span->Fresh;
        span->Fresh += span->ClassSize;
        return HandOut(span, slot, request);
    }
    return nullptr;
}

// The slow path of an allocation: the head span of the class is exhausted.
__attribute__((noinline)) void* AllocateSlow(ThreadHeap* heap, std::size_t classNumber,
                                             std::uint32_t request) {
    ClassLists& lists = heap->Classes[classNumber];
    // A partial span whose free slots came back from other threads.
    while (Span* span = lists.Partial) {
        TakeBackRemote(span);
        if (void* block = TakeSlot(span, request)) return block;
        Unlink(lists.Partial, span);
        span->Full = true;
        PushFront(lists.Full, span);
    }
    // A full span that has had blocks freed by other threads meanwhile.
    for (Span* span = lists.Full; span != nullptr; span = span->Next) {
        if (span->Remote.load(std::memory_order_relaxed) == nullptr) continue;
        TakeBackRemote(span);
        Unlink(lists.Full, span);
        span->Full = false;
        PushFront(lists.Partial, span);
        return TakeSlot(span, request);
    }
    {
        std::unique_lock lock(sharedLock, std::try_to_lock);
        if (lock.owns_lock()) SweepOrphansLocked();
    }
    Span* span = MapSpan(classNumber);
    if (span == nullptr) return nullptr;
    span->Owner.store(heap, std::memory_order_relaxed);
    anyHandedOut.store(true, std::memory_order_relaxed);
    PushFront(lists.Partial, span);
    return TakeSlot(span, request);
}

void* AllocateSmall(std::uint32_t request) {
    const std::uint32_t need = request + HeaderSize < 16 ? 16 : request + HeaderSize;
    const std::size_t classNumber = ClassIndex(need);
    ThreadHeap* heap = CurrentHeap();
    Span* span = heap->Classes[classNumber].Partial;
    if (span != nullptr) {
        if (void* block = TakeSlot(span, request)) return block;
    }
    return AllocateSlow(heap, classNumber, request);
}

// Frees a slot known to be handed out. The owner frees locally (and returns a span that became
// empty, unless it is the class's only one); another thread pushes it onto the span's remote
// list; a span without owner is freed under the lock.
void FreeSmall(Span* span, char* block) {
    StoreWord(block - HeaderSize, 0);
    auto* node = reinterpret_cast<FreeNode*>(block);
    ThreadHeap* owner = span->Owner.load(std::memory_order_seq_cst);
    if (owner != nullptr && owner == threadHeap) {
        node->Next = span->Local;
        span->Local = node;
        --span->Used;
        ClassLists& lists = owner->Classes[span->ClassNumber];
        if (span->Full) {
            Unlink(lists.Full, span);
            span->Full = false;
            PushFront(lists.Partial, span);
        } else if (span->Used == 0 && (span->Prev != nullptr || span->Next != nullptr)) {
            TakeBackRemote(span);
            if (span->Used == 0) {
                Unlink(lists.Partial, span);
                UnmapSpan(span);
            }
        }
        return;
    }
    if (owner != nullptr) {
        FreeNode* head = span->Remote.load(std::memory_order_relaxed);
        do {
            node->Next = head;
        } while (!span->Remote.compare_exchange_weak(head, node, std::memory_order_seq_cst,
                                                     std::memory_order_relaxed));
        return;
    }
    std::lock_guard lock(sharedLock);
    node->Next = span->Local;
    span->Local = node;
    --span->Used;
    TakeBackRemote(span);
    if (span->Used == 0) {
        Unlink(orphans, span);
        UnmapSpan(span);
    }
}

// The span of a small block this manager handed out, or null.
Span* SpanOfHandedOut(const char* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address % 8 != 0) return nullptr;
    const std::uintptr_t base = address & ~(SpanSize - 1);
    if (!IsSpan(base)) return nullptr;
    Span* span = SpanAt(base);
    if (span->Magic != SpanMagic) return nullptr;
    const char* slotStart = block - HeaderSize;
    if (slotStart < span->First) return nullptr;
    const std::uint64_t slotOffset = static_cast<std::uint64_t>(slotStart - span->First);
    const std::uint64_t slot = (slotOffset * span->Reciprocal) >> 32;
    if (slot * span->ClassSize != slotOffset || slot >= span->Capacity) return nullptr;
    if ((LoadWord(block - HeaderSize) & 0xFFFF) != span->ClassSize) return nullptr;
    return span;
}

// ---- Large blocks: a mapping each, [mapping size: 8][usable: 4][LargeMark: 4][block ...].
std::size_t MappingFor(std::uint64_t request) {
    return (request + LargeOffset + PageSize - 1) & ~(PageSize - 1);
}

void SetLargeFields(char* mapping, std::size_t mappingSize, std::uint32_t request) {
    const std::uint64_t size = mappingSize;
    std::memcpy(mapping, &size, sizeof size);
    StoreWord(mapping + 8, UsableOf(request));
    StoreWord(mapping + 12, LargeMark);
}

std::size_t MappingSizeOf(const char* block) {
    std::uint64_t size;
    std::memcpy(&size, block - LargeOffset, sizeof size);
    return size;
}

void* AllocateLarge(std::uint32_t request) {
    const std::size_t size = MappingFor(request);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* mapping = static_cast<char*>(p);
    SetLargeFields(mapping, size, request);
    char* block = mapping + LargeOffset;
    try {
        std::lock_guard lock(sharedLock);
        if (largeSet == nullptr) largeSet = new std::unordered_set<const void*>;
        largeSet->insert(block);
    } catch (...) {
        munmap(p, size);
        return nullptr;
    }
    largeBytes.fetch_add(size, std::memory_order_relaxed);
    largeBlocks.fetch_add(1, std::memory_order_relaxed);
    anyHandedOut.store(true, std::memory_order_relaxed);
    return block;
}

bool ForgetLarge(const void* block) {
    std::lock_guard lock(sharedLock);
    return largeSet != nullptr && largeSet->erase(block) == 1;
}

void UnmapLarge(char* block) {
    const std::size_t size = MappingSizeOf(block);
    munmap(block - LargeOffset, size);
    largeBytes.fetch_sub(size, std::memory_order_relaxed);
    largeBlocks.fetch_sub(1, std::memory_order_relaxed);
}

// Large blocks follow the same rule as the classes: the mapping stays while the new size fits
// it and is not below a quarter of it; a size that fits a class moves into one; otherwise the
// mapping is resized by the kernel, which moves pages instead of copying them.
void* ResizeLarge(char* block, std::uint32_t request) {
    const std::size_t size = MappingSizeOf(block);
    const std::uint64_t need = std::uint64_t{request} + LargeOffset;
    if (need <= size && need * 4 >= size) {
        StoreWord(block - 8, UsableOf(request));
        return block;
    }
    if (request + HeaderSize <= MaxClassSize) {
        void* moved = AllocateSmall(request);
        if (moved == nullptr) return nullptr;
        std::memcpy(moved, block, std::min(UsableOf(request), LoadWord(block - 8)));
        ForgetLarge(block);
        UnmapLarge(block);
        return moved;
    }
    const std::size_t newSize = MappingFor(request);
    {
        std::lock_guard lock(sharedLock);
        try {
            largeSet->reserve(largeSet->size() + 1);
        } catch (...) {
            return nullptr;
        }
        void* p = mremap(block - LargeOffset, size, newSize, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) return nullptr;
        auto* mapping = static_cast<char*>(p);
        SetLargeFields(mapping, newSize, request);
        largeSet->erase(block);
        block = mapping + LargeOffset;
        largeSet->insert(block);
    }
    if (newSize > size) {
        largeBytes.fetch_add(newSize - size, std::memory_order_relaxed);
    } else {
        largeBytes.fetch_sub(size - newSize, std::memory_order_relaxed);
    }
    return block;
}

}  // namespace

void* SizeClassAllocate(std::int32_t size) {
    if (size <= 0) return nullptr;
    const auto request = static_cast<std::uint32_t>(size);
    if (request + HeaderSize <= MaxClassSize) return AllocateSmall(request);
    return AllocateLarge(request);
}

std::int32_t SizeClassFree(void* block) {
    if (block == nullptr) return 1;
    char* bytes = static_cast<char*>(block);
    if (Span* span = SpanOfHandedOut(bytes)) {
        FreeSmall(span, bytes);
        return 0;
    }
    if (reinterpret_cast<std::uintptr_t>(bytes) % PageSize == LargeOffset && ForgetLarge(bytes)) {
        UnmapLarge(bytes);
        return 0;
    }
    return 1;
}

void* SizeClassResize(void* block, std::int32_t size) {
    if (size <= 0) return nullptr;
    if (SizeClassResizeInPlace(block, size)) return block;
    char* bytes = static_cast<char*>(block);
    const std::uint32_t word = LoadWord(bytes - HeaderSize);
    const auto request = static_cast<std::uint32_t>(size);
    if (word == LargeMark) return ResizeLarge(bytes, request);
    void* moved = SizeClassAllocate(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(UsableOf(request), word >> 16));
    FreeSmall(SpanAt(BaseOf(block)), bytes);
    return moved;
}

std::size_t SizeClassUsableSize(const void* block) {
    const char* bytes = static_cast<const char*>(block);
    const std::uint32_t word = LoadWord(bytes - HeaderSize);
    if (word == LargeMark) return LoadWord(bytes - 8);
    return word >> 16;
}

std::size_t SizeClassOf(std::int32_t size) {
    if (size <= 0) return 0;
    const auto request = static_cast<std::uint32_t>(size);
    if (request + HeaderSize > MaxClassSize) return 0;
    return ClassSizes[ClassIndex(request + HeaderSize < 16 ? 16 : request + HeaderSize)];
}

SizeClassStatistics ReadSizeClassStatistics() {
    return {spanBytes.load(), largeBytes.load(), largeBlocks.load(), anyHandedOut.load()};
}

void CollectFreeSpans() {
    if (ThreadHeap* heap = threadHeap) {
        for (ClassLists& lists : heap->Classes) {
            for (Span* span = lists.Full; span != nullptr;) {
                Span* next = span->Next;
                if (span->Remote.load(std::memory_order_relaxed) != nullptr) {
                    TakeBackRemote(span);
                    Unlink(lists.Full, span);
                    span->Full = false;
                    PushFront(lists.Partial, span);
                }
                span = next;
            }
            for (Span* span = lists.Partial; span != nullptr;) {
                Span* next = span->Next;
                TakeBackRemote(span);
                if (span->Used == 0 && (span->Prev != nullptr || span->Next != nullptr)) {
                    Unlink(lists.Partial, span);
                    UnmapSpan(span);
                }
                span = next;
            }
        }
    }
    std::lock_guard lock(sharedLock);
    SweepOrphansLocked();
}

}  // namespace casewright
