// Where a sample's data lie in memory modulo 4 KiB: a copy of a string set at a chosen offset
// in a freshly allocated block, and a sample timed at a chosen depth of the stack. The
// processor tells a load from an earlier store by the low 12 address bits first, so a load of
// the source or of the result variable (on the stack) that matches a store's low bits may wait
// for it; moving both per round brings what such matches cost into the spread of the rounds
// instead of into the difference between two runs. (What set each worker process's own speed
// was the timing loop's shared call, not these addresses: docs/DESIGN.md.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "candidates/UpperCaseFunction.h"
#include "strings/CountedString.h"

namespace casewright {

// Placements are multiples of this, below 4 KiB.
inline constexpr std::size_t PlacementStep = 16;
inline constexpr std::size_t PlacementSpan = 4096;

class PlacedStrings {
public:
    // Copies every string (header, characters and zero) in set order, each at the same address
    // modulo 16 as its original, so that the candidates see the alignments they see in the
    // workloads; null strings stay null. `offset` is taken modulo 4 KiB and rounded down to a
    // multiple of PlacementStep. The copies carry their originals' reference counts and are
    // never released one by one: the block goes as a whole.
    PlacedStrings(std::span<const CountedString> strings, std::size_t offset);

    std::span<const CountedString> Strings() const { return strings_; }
    // The first string's distance from the block's 4 KiB boundary.
    std::size_t Offset() const { return offset_; }

private:
    struct FreeBlock {
        void operator()(unsigned char* block) const { std::free(block); }
    };
    std::unique_ptr<unsigned char, FreeBlock> block_;
    std::vector<CountedString> strings_;
    std::size_t offset_ = 0;
};

// TimeStringsInLoop with its frame, and so the result variable, `stackBytes` (taken modulo 4 KiB,
// rounded down to a multiple of 16) deeper on the stack than it would be.
std::vector<std::int64_t> TimeStringsAtDepth(std::size_t stackBytes, std::size_t loop, UpperCaseFunction candidate,
                                             std::span<const CountedString> strings, int passes,
                                             int repetitions);

}  // namespace casewright
