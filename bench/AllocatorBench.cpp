// Compares the size-class manager with the C library's allocator and mimalloc, each through its
// memory-manager record as the string layer calls it: the result block of the two workloads
// (resized from each length of the string set to the next), a unique string resized between
// random lengths of 1..110 characters, allocating + freeing 10..110 byte blocks; and the string
// primitives on each.
//
//   taskset -c 3 bench_AllocatorBench --benchmark_repetitions=7 --benchmark_enable_random_interleaving
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "harness/BenchmarkStrings.h"
#include "strings/CountedString.h"
#include "strings/MemoryManager.h"
#include "strings/SizeClassManager.h"

namespace {

using casewright::MemoryManager;

// The records of the three managers. mimalloc's comes from choosing it, which the string layer
// allows only before the first block; so it is chosen first and the default put back.
struct Managers {
    MemoryManager SizeClass{&casewright::SizeClassAllocate, &casewright::SizeClassFree,
                            &casewright::SizeClassResize};
    MemoryManager Glibc{};
    MemoryManager Mimalloc{};
    bool HaveMimalloc = false;
};

Managers LookUpManagers() {
    Managers m;
    try {
        casewright::ChooseMemoryManager(casewright::MemoryManagerChoice::Mimalloc);
        m.Mimalloc = casewright::ReadMemoryManager();
        m.HaveMimalloc = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mimalloc left out: %s\n", e.what());
    }
    casewright::ChooseMemoryManager(casewright::MemoryManagerChoice::Glibc);
    m.Glibc = casewright::ReadMemoryManager();
    casewright::ChooseMemoryManager(casewright::MemoryManagerChoice::Default);
    return m;
}

const Managers managers = LookUpManagers();

const MemoryManager& ManagerOf(int which) {
    return which == 0 ? managers.SizeClass : which == 1 ? managers.Glibc : managers.Mimalloc;
}

// A fixed pseudo-random sequence of values in [low, high], the same for every allocator.
std::vector<std::int32_t> Sequence(std::int32_t low, std::int32_t high) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int32_t> pick(low, high);
    std::vector<std::int32_t> values(4096);
    for (auto& v : values) v = pick(random);
    return values;
}

// A unique string's block resized from one length of 1..110 characters to the next
// (9 + length bytes, as SetStringLength asks for it), through the record's indirect call.
void ResizeUniqueString(benchmark::State& state, int which) {
    const MemoryManager m = ManagerOf(which);
    const auto lengths = Sequence(1, 110);
    void* block = m.AllocateBlock(9 + 1);
    std::size_t i = 0;
    for (auto _ : state) {
        block = m.ResizeBlock(block, 9 + lengths[i]);
        benchmark::DoNotOptimize(block);
        i = (i + 1) & (lengths.size() - 1);
    }
    m.FreeBlock(block);
    state.SetItemsProcessed(state.iterations());
}

// The lengths the workloads size their result to, in their order: Bench 1's 75 strings, Bench
// 2's first 1499.
const std::vector<std::int32_t>& WorkloadLengths(int workload) {
    static const auto lengths = [] {
        casewright::BuildBench1Strings();
        casewright::BuildBench2Strings();
        std::array<std::vector<std::int32_t>, 2> all;
        for (casewright::CountedString s : casewright::Bench1Strings) all[0].push_back(StringLength(s));
        for (int i = 0; i < casewright::Bench2StringCount - 1; ++i)
            all[1].push_back(StringLength(casewright::Bench2Strings[i]));
        return all;
    }();
    return lengths[workload - 1];
}

// The result variable's block as SetStringLength treats it over one pass of a workload: resized
// to 9 + length, released for length 0 and allocated again (9 + length rounded up to even).
void ResizeLikeTheWorkloads(benchmark::State& state, int which, int workload) {
    const MemoryManager m = ManagerOf(which);
    const auto& lengths = WorkloadLengths(workload);
    void* block = nullptr;
    for (auto _ : state) {
        for (std::int32_t length : lengths) {
            if (length == 0) {
                if (block != nullptr) m.FreeBlock(block);
                block = nullptr;
            } else if (block == nullptr) {
                block = m.AllocateBlock((9 + length + 1) & ~1);
            } else {
                block = m.ResizeBlock(block, 9 + length);
            }
            benchmark::DoNotOptimize(block);
        }
    }
    if (block != nullptr) m.FreeBlock(block);
    const double calls = static_cast<double>(state.iterations()) * static_cast<double>(lengths.size());
    state.counters["ns_per_call"] =
        benchmark::Counter(calls * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block of 10..110 bytes allocated and freed again.
void AllocateFree(benchmark::State& state, int which) {
    const MemoryManager m = ManagerOf(which);
    const auto sizes = Sequence(10, 110);
    std::size_t i = 0;
    for (auto _ : state) {
        void* block = m.AllocateBlock(sizes[i]);
        benchmark::DoNotOptimize(block);
        m.FreeBlock(block);
        i = (i + 1) & (sizes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// 256 blocks of 10..110 bytes alive at once, freed in allocation order (a string set built
// and released).
void AllocateFreeBatch(benchmark::State& state, int which) {
    const MemoryManager m = ManagerOf(which);
    const auto sizes = Sequence(10, 110);
    std::vector<void*> blocks(256);
    std::size_t offset = 0;
    for (auto _ : state) {
        for (std::size_t j = 0; j < blocks.size(); ++j) blocks[j] = m.AllocateBlock(sizes[(offset + j) & 4095]);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks) m.FreeBlock(block);
        offset = (offset + blocks.size()) & 4095;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

// The string primitives on one manager, as the harness uses them.
void SetStringLengthOfUniqueString(benchmark::State& state, int which) {
    casewright::ScopedMemoryManager scoped(ManagerOf(which));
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

void NewAndReleaseString(benchmark::State& state, int which) {
    casewright::ScopedMemoryManager scoped(ManagerOf(which));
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

int RegisterAll() {
    const char* names[] = {"SizeClass", "Glibc", "Mimalloc"};
    for (int which = 0; which < 3; ++which) {
        if (which == 2 && !managers.HaveMimalloc) continue;
        const std::string suffix = std::string("/") + names[which];
        benchmark::RegisterBenchmark(("ResizeLikeBench1" + suffix).c_str(), ResizeLikeTheWorkloads, which, 1);
        benchmark::RegisterBenchmark(("ResizeLikeBench2" + suffix).c_str(), ResizeLikeTheWorkloads, which, 2);
        benchmark::RegisterBenchmark(("ResizeUniqueString" + suffix).c_str(), ResizeUniqueString, which);
        benchmark::RegisterBenchmark(("AllocateFree" + suffix).c_str(), AllocateFree, which);
        benchmark::RegisterBenchmark(("AllocateFreeBatch" + suffix).c_str(), AllocateFreeBatch, which);
        benchmark::RegisterBenchmark(("SetStringLengthOfUniqueString" + suffix).c_str(),
                                     SetStringLengthOfUniqueString, which);
        benchmark::RegisterBenchmark(("NewAndReleaseString" + suffix).c_str(), NewAndReleaseString, which);
    }
    return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
