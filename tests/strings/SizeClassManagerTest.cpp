// The size-class memory manager, called directly (so also in the sanitizer build, whose program
// starts with the C library's allocator): class sizes and the in-place rule at its edges,
// invalid pointers, large blocks, memory given back after a peak, and many threads allocating,
// resizing and freeing each other's blocks.
#include "strings/SizeClassManager.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "strings/CountedString.h"
#include "strings/MemoryManager.h"

namespace casewright {
namespace {

const MemoryManager SizeClass{&SizeClassAllocate, &SizeClassFree, &SizeClassResize};

// Every class size (header included), smallest first: steps of 8 up to 160, then 192, 224,
// 256, and four classes per doubling up to 4096.
constexpr std::size_t kClasses[] = {
    16,   24,   32,   40,   48,   56,   64,   72,   80,   88,   96,   104,  112,
    120,  128,  136,  144,  152,  160,  192,  224,  256,  320,  384,  448,  512,
    640,  768,  896,  1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096,
};

// A usable size the manager reports for a request: a multiple of 4 that holds the request and
// at least 12 bytes, with less than 4 bytes to spare.
bool UsableFits(std::size_t usable, std::int32_t size) {
    const std::size_t least = std::max<std::size_t>(12, static_cast<std::size_t>(size));
    return usable % 4 == 0 && usable >= least && usable < least + 4;
}

// Fills a block's usable bytes with a pattern of its own.
void Fill(void* block, std::size_t usable, std::uint32_t seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < usable; ++i) bytes[i] = static_cast<unsigned char>(seed * 131 + i * 7);
}

// The number of leading bytes that still hold Fill's pattern.
std::size_t Intact(const void* block, std::size_t usable, std::uint32_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < usable; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed * 131 + i * 7)) return i;
    return usable;
}

// A request of size bytes needs size + 4 with the header, at least 16: class C serves the
// requests up to C - 4, and C - 3 goes to the next class (after 4096 to a mapping of its own).
TEST(SizeClassManager, EveryClassServesRequestsUpToItsSizeLessTheHeader) {
    EXPECT_EQ(SizeClassOf(1), 16u);
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
        const auto top = static_cast<std::int32_t>(kClasses[i] - 4);
        const std::size_t next = i + 1 < std::size(kClasses) ? kClasses[i + 1] : 0;
        EXPECT_EQ(SizeClassOf(top), kClasses[i]) << "request " << top;
        EXPECT_EQ(SizeClassOf(top + 1), next) << "request " << top + 1;
    }
    EXPECT_EQ(SizeClassOf(100000), 0u);
}

TEST(SizeClassManager, ClassesAndUsableSizes) {
    struct Case {
        std::int32_t Request;
        std::size_t Class;
        std::size_t Usable;  // the request rounded up to a multiple of 4, at least 12
    };
    const Case cases[] = {
        {1, 16, 12},         {2, 16, 12},         {11, 16, 12},        {12, 16, 12},
        {13, 24, 16},        {14, 24, 16},        {17, 24, 20},        {20, 24, 20},
        {21, 32, 24},        {99, 104, 100},      {100, 104, 100},     {101, 112, 104},
        {156, 160, 156},     {157, 192, 160},     {188, 192, 188},     {189, 224, 192},
        {252, 256, 252},     {253, 320, 256},     {508, 512, 508},     {509, 640, 512},
        {1020, 1024, 1020},  {1021, 1280, 1024},  {2044, 2048, 2044},  {2045, 2560, 2048},
        {4092, 4096, 4092},  {4093, 0, 4096},     {5001, 0, 5004},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeClassOf(c.Request), c.Class) << "request " << c.Request;
        void* block = SizeClassAllocate(c.Request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(SizeClassUsableSize(block), c.Usable) << "request " << c.Request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << "request " << c.Request;
        Fill(block, c.Usable, 1);
        EXPECT_EQ(Intact(block, c.Usable, 1), c.Usable) << "request " << c.Request;
        EXPECT_EQ(SizeClassFree(block), 0);
    }
}

// A block of class C stays where it is while C / 4 <= max(16, size + 4) <= C.
TEST(SizeClassManager, ResizeStaysInPlaceWithinTheClassAndAboveAQuarterOfIt) {
    struct Case {
        std::int32_t From;   // first request
        std::int32_t To;     // resized to
        bool Stays;
        std::size_t UsableFrom, UsableTo;
    };
    const Case cases[] = {
        {12, 1, true, 12, 12},        {12, 12, true, 12, 12},       // class 16: every small size
        {12, 13, false, 12, 16},                                    // stays
        {20, 1, true, 20, 12},        {20, 21, false, 20, 24},      // class 24, quarter below 16
        {156, 156, true, 156, 156},   {156, 157, false, 156, 160},  // class 160: the top edge
        {156, 36, true, 156, 36},     {156, 35, false, 156, 36},    // 160 / 4 = 40 = 36 + 4
        {100, 22, true, 100, 24},     {100, 21, false, 100, 24},    // class 104: 26 = 22 + 4
        {4092, 4092, true, 4092, 4092}, {4092, 4093, false, 4092, 4096},  // the largest class
        {4092, 1020, true, 4092, 1020}, {4092, 1019, false, 4092, 1020},  // 4096 / 4 = 1024
        {3000, 3068, true, 3000, 3068}, {3000, 3069, false, 3000, 3072},  // class 3072
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.From << " -> " << c.To);
        void* block = SizeClassAllocate(c.From);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(SizeClassUsableSize(block), c.UsableFrom);
        Fill(block, c.UsableFrom, 7);
        void* resized = SizeClassResize(block, c.To);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized == block, c.Stays);
        EXPECT_EQ(SizeClassUsableSize(resized), c.UsableTo);
        const std::size_t kept = std::min(c.UsableFrom, c.UsableTo);
        EXPECT_EQ(Intact(resized, kept, 7), kept);
        // A moved block lands in the class of its new size and stays there for that size.
        if (resized != block && SizeClassOf(c.To) != 0) {
            EXPECT_EQ(SizeClassResize(resized, c.To), resized);
        }
        EXPECT_EQ(SizeClassFree(resized), 0);
    }
}

// The wrappers and SetStringLength take the same decision when the manager is installed.
TEST(SizeClassManager, SetStringLengthKeepsTheVariableWhileTheBlockStays) {
    ScopedMemoryManager scoped(SizeClass);
    const std::string text(100, 'x');
    StringVar s(StringFromText(("abcde" + text).c_str()));  // 8 + 105 + 1 = 114 bytes: class 120
    const CountedString before = s.Get();
    SetStringLength(s.Address(), 90);  // 99 + 4 <= 120: stays
    EXPECT_EQ(s.Get(), before);
    EXPECT_EQ(s.Length(), 90);
    EXPECT_EQ(s.Get()[90], 0);
    SetStringLength(s.Address(), 5);  // 14 + 4 < 120 / 4: moves to class 24
    EXPECT_NE(s.Get(), before);
    EXPECT_EQ(StringBytes(s.Get()), "abcde");
    EXPECT_EQ(SizeClassUsableSize(s.Get() - 8), 16u);
}

TEST(SizeClassManager, FreeOfAnAddressItDidNotHandOutAnswersNonZero) {
    void* block = SizeClassAllocate(40);
    ASSERT_NE(block, nullptr);
    Fill(block, 40, 3);
    void* large = SizeClassAllocate(100000);
    ASSERT_NE(large, nullptr);
    Fill(large, 100000, 4);
    void* foreign = std::malloc(40);
    int onStack = 0;
    // A page that is no longer mapped: the check must not read it.
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    munmap(page, 4096);
    char* bytes = static_cast<char*>(block);
    char* largeBytes = static_cast<char*>(large);
    // Bytes inside the block that look like the manager's own header in front of bytes + 8.
    std::memcpy(bytes + 4, bytes - 4, 4);
    const std::vector<void*> invalid = {nullptr,       &onStack,      foreign,
                                        bytes + 8,     bytes + 4,     bytes + 1,
                                        bytes - 48,    largeBytes + 8, largeBytes + 4096,
                                        static_cast<char*>(page) + 16, page};
    for (void* p : invalid) EXPECT_NE(SizeClassFree(p), 0) << p;
    EXPECT_EQ(Intact(block, 40, 3), 4u);
    EXPECT_EQ(Intact(large, 100000, 4), 100000u);
    std::free(foreign);

    // Through the wrapper the answer is the invalid-pointer error.
    {
        ScopedMemoryManager scoped(SizeClass);
        EXPECT_THROW(FreeMemory(bytes + 8), InvalidPointerError);
    }
    // A second free of the same block is refused too.
    EXPECT_EQ(SizeClassFree(block), 0);
    EXPECT_NE(SizeClassFree(block), 0);
    EXPECT_EQ(SizeClassFree(large), 0);
    EXPECT_NE(SizeClassFree(large), 0);
}

TEST(SizeClassManager, LargeBlocksHaveMappingsOfTheirOwnAndResizeKeepingTheirBytes) {
    const SizeClassStatistics before = ReadSizeClassStatistics();
    void* block = SizeClassAllocate(5000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SizeClassUsableSize(block), 5000u);
    EXPECT_EQ(ReadSizeClassStatistics().LargeBlocks, before.LargeBlocks + 1);
    Fill(block, 5000, 9);
    // Grows through the kernel: 8 MB, then back within a quarter of the mapping (stays).
    block = SizeClassResize(block, 8 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Intact(block, 5000, 9), 5000u);
    Fill(block, 8 << 20, 10);
    EXPECT_GE(ReadSizeClassStatistics().LargeBytes, before.LargeBytes + (8u << 20));
    void* same = SizeClassResize(block, 3 << 20);
    EXPECT_EQ(same, block);
    EXPECT_EQ(SizeClassUsableSize(same), std::size_t{3} << 20);
    // Below a quarter: a smaller mapping.
    block = SizeClassResize(block, 1 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Intact(block, 1 << 20, 10), std::size_t{1} << 20);
    EXPECT_LT(ReadSizeClassStatistics().LargeBytes, before.LargeBytes + (2u << 20));
    // Small enough for a class: moves into one.
    block = SizeClassResize(block, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Intact(block, 100, 10), 100u);
    EXPECT_EQ(ReadSizeClassStatistics().LargeBlocks, before.LargeBlocks);
    EXPECT_EQ(ReadSizeClassStatistics().LargeBytes, before.LargeBytes);
    // And out of it again.
    block = SizeClassResize(block, 70000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Intact(block, 100, 10), 100u);
    EXPECT_EQ(SizeClassFree(block), 0);
    EXPECT_EQ(ReadSizeClassStatistics().LargeBytes, before.LargeBytes);
}

TEST(SizeClassManager, MemoryGoesBackToTheSystemAfterAPeak) {
    CollectFreeSpans();
    const SizeClassStatistics before = ReadSizeClassStatistics();
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> size(1, 3000);
    std::vector<void*> blocks(200000);
    for (void*& b : blocks) {
        b = SizeClassAllocate(size(random));
        ASSERT_NE(b, nullptr);
    }
    const SizeClassStatistics peak = ReadSizeClassStatistics();
    EXPECT_GT(peak.SpanBytes, before.SpanBytes + (100u << 20));
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (void* b : blocks) ASSERT_EQ(SizeClassFree(b), 0);
    // At most one empty span per class stays for reuse.
    const SizeClassStatistics after = ReadSizeClassStatistics();
    EXPECT_LE(after.SpanBytes, before.SpanBytes + 38 * 64 * 1024) << "peak " << peak.SpanBytes;
}

// Threads allocate, resize and free at random, and hand blocks to each other, so that many
// blocks are resized and freed by another thread than the one that made them. Every live block
// carries its own pattern over its whole usable size; a block handed out twice, or overlapping
// another, breaks one of them.
TEST(SizeClassManager, ThreadsAllocatingResizingAndFreeingEachOthersBlocksKeepEveryByte) {
    struct Live {
        void* Block;
        std::int32_t Size;
        std::uint32_t Seed;
        std::size_t Usable;  // as the manager gave it
    };
    constexpr int Threads = 6;
    constexpr int Steps = 150000;
    std::mutex exchangeLock;
    std::vector<Live> exchange;  // blocks on their way to another thread
    std::atomic<int> failures{0};
    std::atomic<std::uint32_t> nextSeed{1};

    auto check = [&](const Live& l) {
        if (Intact(l.Block, l.Usable, l.Seed) != l.Usable ||
            SizeClassUsableSize(l.Block) != l.Usable)
            failures.fetch_add(1);
    };
    // Takes the usable size of a block just handed out and fills it.
    auto take = [&](Live& l) {
        l.Usable = SizeClassUsableSize(l.Block);
        if (!UsableFits(l.Usable, l.Size)) failures.fetch_add(1);
        Fill(l.Block, l.Usable, l.Seed);
    };
    auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> action(0, 99);
        // Mostly string sizes, sometimes large ones.
        auto pickSize = [&] {
            const int kind = action(random);
            if (kind < 3) return std::uniform_int_distribution<std::int32_t>(4093, 70000)(random);
            if (kind < 20) return std::uniform_int_distribution<std::int32_t>(161, 4092)(random);
            return std::uniform_int_distribution<std::int32_t>(1, 160)(random);
        };
        std::vector<Live> mine;
        for (int step = 0; step < Steps; ++step) {
            const int a = action(random);
            if (a < 30 || mine.empty()) {
                Live l{nullptr, pickSize(), nextSeed.fetch_add(1), 0};
                l.Block = SizeClassAllocate(l.Size);
                if (l.Block == nullptr) {
                    failures.fetch_add(1);
                    continue;
                }
                take(l);
                mine.push_back(l);
            } else if (a < 55) {
                Live& l = mine[random() % mine.size()];
                check(l);
                const std::int32_t size = pickSize();
                void* resized = SizeClassResize(l.Block, size);
                if (resized == nullptr) {
                    failures.fetch_add(1);
                    continue;
                }
                const std::size_t usable = SizeClassUsableSize(resized);
                const std::size_t kept = std::min(l.Usable, usable);
                if (Intact(resized, kept, l.Seed) != kept) failures.fetch_add(1);
                l = Live{resized, size, nextSeed.fetch_add(1), 0};
                take(l);
            } else if (a < 75) {
                const std::size_t i = random() % mine.size();
                check(mine[i]);
                if (SizeClassFree(mine[i].Block) != 0) failures.fetch_add(1);
                mine[i] = mine.back();
                mine.pop_back();
            } else if (a < 87) {
                const std::size_t i = random() % mine.size();
                std::lock_guard lock(exchangeLock);
                exchange.push_back(mine[i]);
                mine[i] = mine.back();
                mine.pop_back();
            } else {
                std::lock_guard lock(exchangeLock);
                if (!exchange.empty()) {
                    mine.push_back(exchange.back());
                    exchange.pop_back();
                }
            }
        }
        // What is left goes to the others (or to the main thread below).
        std::lock_guard lock(exchangeLock);
        exchange.insert(exchange.end(), mine.begin(), mine.end());
    };

    CollectFreeSpans();
    const SizeClassStatistics before = ReadSizeClassStatistics();
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) threads.emplace_back(work, 100 + t);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);

    // No two live blocks overlap.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    for (const Live& l : exchange) {
        const auto start = reinterpret_cast<std::uintptr_t>(l.Block);
        ranges.emplace_back(start, start + l.Usable);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        ASSERT_LE(ranges[i - 1].second, ranges[i].first) << "blocks overlap";

    // The blocks of the ended threads are freed here; their spans then go back to the system.
    for (const Live& l : exchange) {
        check(l);
        EXPECT_EQ(SizeClassFree(l.Block), 0);
    }
    EXPECT_EQ(failures.load(), 0);
    CollectFreeSpans();
    const SizeClassStatistics after = ReadSizeClassStatistics();
    EXPECT_LE(after.SpanBytes, before.SpanBytes + 38 * 64 * 1024);
    EXPECT_EQ(after.LargeBytes, before.LargeBytes);
}

}  // namespace
}  // namespace casewright
