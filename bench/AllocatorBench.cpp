// Compares mimalloc and the C library's allocator on the string layer's pattern: resizing a
// unique 1..110 character string to another length, and allocating + freeing 10..110 byte
// blocks; and measures the string primitives on the default memory manager.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#define BENCH_HAVE_MIMALLOC 1
#endif

#include "strings/CountedString.h"
#include "strings/MemoryManager.h"

namespace {

// The size the default manager asks its allocator for.
std::size_t Rounded(std::int32_t size) {
    return std::max<std::size_t>(12, (static_cast<std::size_t>(size) + 3) & ~std::size_t{3});
}

// glibc's own allocator. Linking the mimalloc shared library replaces malloc, realloc and free
// (and their __libc_ aliases) for the whole process, so the C library's functions are looked up
// in the C library itself.
struct LibcFunctions {
    void* (*Malloc)(std::size_t);
    void* (*Realloc)(void*, std::size_t);
    void (*Free)(void*);
};

LibcFunctions LookUpLibc() {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (libc == nullptr) {
        std::fprintf(stderr, "libc.so.6 not found: %s\n", dlerror());
        std::exit(1);
    }
    LibcFunctions f{reinterpret_cast<void* (*)(std::size_t)>(dlsym(libc, "malloc")),
                    reinterpret_cast<void* (*)(void*, std::size_t)>(dlsym(libc, "realloc")),
                    reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"))};
    if (!f.Malloc || !f.Realloc || !f.Free) {
        std::fprintf(stderr, "glibc's allocator not found\n");
        std::exit(1);
    }
    return f;
}

const LibcFunctions libcFunctions = LookUpLibc();

struct Glibc {
    static void* Allocate(std::int32_t size) { return libcFunctions.Malloc(Rounded(size)); }
    static void* Resize(void* block, std::int32_t size) { return libcFunctions.Realloc(block, Rounded(size)); }
    static void Free(void* block) { libcFunctions.Free(block); }
};

#ifdef BENCH_HAVE_MIMALLOC
struct Mimalloc {
    static void* Allocate(std::int32_t size) { return mi_malloc(Rounded(size)); }
    static void* Resize(void* block, std::int32_t size) { return mi_realloc(block, Rounded(size)); }
    static void Free(void* block) { mi_free(block); }
};
#endif

// A fixed pseudo-random sequence of values in [low, high], the same for every allocator.
std::vector<std::int32_t> Sequence(std::int32_t low, std::int32_t high) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int32_t> pick(low, high);
    std::vector<std::int32_t> values(4096);
    for (auto& v : values) v = pick(random);
    return values;
}

// A unique string's block resized from one length of 1..110 characters to the next
// (9 + length bytes, as SetStringLength asks for it).
template <class A>
void ResizeUniqueString(benchmark::State& state) {
    const auto lengths = Sequence(1, 110);
    void* block = A::Allocate(9 + 1);
    std::size_t i = 0;
    for (auto _ : state) {
        block = A::Resize(block, 9 + lengths[i]);
        benchmark::DoNotOptimize(block);
        i = (i + 1) & (lengths.size() - 1);
    }
    A::Free(block);
    state.SetItemsProcessed(state.iterations());
}

// One block of 10..110 bytes allocated and freed again.
template <class A>
void AllocateFree(benchmark::State& state) {
    const auto sizes = Sequence(10, 110);
    std::size_t i = 0;
    for (auto _ : state) {
        void* block = A::Allocate(sizes[i]);
        benchmark::DoNotOptimize(block);
        A::Free(block);
        i = (i + 1) & (sizes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// 256 blocks of 10..110 bytes alive at once, freed in allocation order (a string set built
// and released).
template <class A>
void AllocateFreeBatch(benchmark::State& state) {
    const auto sizes = Sequence(10, 110);
    std::vector<void*> blocks(256);
    std::size_t offset = 0;
    for (auto _ : state) {
        for (std::size_t j = 0; j < blocks.size(); ++j) blocks[j] = A::Allocate(sizes[(offset + j) & 4095]);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks) A::Free(block);
        offset = (offset + blocks.size()) & 4095;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

BENCHMARK_TEMPLATE(ResizeUniqueString, Glibc);
BENCHMARK_TEMPLATE(AllocateFree, Glibc);
BENCHMARK_TEMPLATE(AllocateFreeBatch, Glibc);
#ifdef BENCH_HAVE_MIMALLOC
BENCHMARK_TEMPLATE(ResizeUniqueString, Mimalloc);
BENCHMARK_TEMPLATE(AllocateFree, Mimalloc);
BENCHMARK_TEMPLATE(AllocateFreeBatch, Mimalloc);
#endif

// The string primitives on the default memory manager, as the harness uses them.
void SetStringLengthOfUniqueString(benchmark::State& state) {
    const auto lengths = Sequence(1, 110);
    casewright::StringVar s(casewright::NewString(1));
    std::size_t i = 0;
    for (auto _ : state) {
        SetStringLength(s.Address(), lengths[i]);
        benchmark::DoNotOptimize(s.Get());
        i = (i + 1) & (lengths.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetStringLengthOfUniqueString);

void NewAndReleaseString(benchmark::State& state) {
    const auto lengths = Sequence(1, 101);
    std::size_t i = 0;
    for (auto _ : state) {
        casewright::CountedString s = casewright::NewString(lengths[i]);
        benchmark::DoNotOptimize(s);
        ReleaseString(&s);
        i = (i + 1) & (lengths.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewAndReleaseString);

}  // namespace

BENCHMARK_MAIN();
