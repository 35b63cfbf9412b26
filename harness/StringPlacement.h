// A copy of a string set at a chosen place in memory: one freshly allocated block that starts
// on a 4 KiB boundary, the first string `offset` bytes into it. Where a set lies modulo 4 KiB
// against the result block decides whether loads of the source alias the candidate's stores
// into the result (the processor compares only the low 12 address bits), and that differs
// from process to process; a new placement per sample brings the difference into the figures.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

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

}  // namespace casewright
