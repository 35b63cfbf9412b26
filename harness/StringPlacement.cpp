#include "harness/StringPlacement.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "harness/Workloads.h"

namespace casewright {

namespace {

std::size_t AddressMod16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16; }

// The first position at or after `at` whose characters, after their header, lie at `mod16`.
std::size_t PositionFor(std::size_t at, std::size_t mod16) {
    std::size_t characters = at + sizeof(StringHeader);
    characters += (mod16 + 16 - characters % 16) % 16;
    return characters - sizeof(StringHeader);
}

std::size_t BlockBytes(const CountedString s) {
    return sizeof(StringHeader) + static_cast<std::size_t>(StringLength(s)) + 1;
}

}  // namespace

PlacedStrings::PlacedStrings(std::span<const CountedString> strings, std::size_t offset)
    : offset_(offset % PlacementSpan / PlacementStep * PlacementStep) {
    // First the layout, then one block that holds it, rounded up to whole pages.
    std::vector<std::size_t> positions(strings.size(), 0);
    std::size_t at = offset_;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!strings[i]) continue;
        positions[i] = PositionFor(at, AddressMod16(strings[i]));
        at = positions[i] + BlockBytes(strings[i]);
    }
    const std::size_t size = (at + PlacementSpan - 1) / PlacementSpan * PlacementSpan;
    block_.reset(static_cast<unsigned char*>(std::aligned_alloc(PlacementSpan, size == 0 ? PlacementSpan : size)));
    if (!block_) throw std::bad_alloc();
    strings_.assign(strings.size(), nullptr);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!strings[i]) continue;
        unsigned char* const copy = block_.get() + positions[i];
        std::memcpy(copy, strings[i] - sizeof(StringHeader), BlockBytes(strings[i]));
        strings_[i] = reinterpret_cast<CountedString>(copy + sizeof(StringHeader));
    }
}

// Not inlined, so that the space it takes lies between its caller's frame and TimeStrings'.
__attribute__((noinline)) std::vector<std::int64_t> TimeStringsAtDepth(
    std::size_t stackBytes, std::size_t loop, UpperCaseFunction candidate, std::span<const CountedString> strings,
    int passes, int repetitions) {
    const std::size_t bytes = stackBytes % PlacementSpan / PlacementStep * PlacementStep;
    // Written once so that the space is neither left out nor merged with the call's frame.
    volatile unsigned char* const space = static_cast<unsigned char*>(__builtin_alloca(bytes + PlacementStep));
    space[0] = 0;
    return TimeStringsInLoop(loop, candidate, strings, passes, repetitions);
}

}  // namespace casewright
