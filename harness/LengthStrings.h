// The strings of a length profile: for one length, a small set of heap strings of that many
// bytes from the string layer, letters of both cases mixed with other bytes (digits,
// punctuation, bytes from 0x80 up, zero), the same in every process.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "strings/CountedString.h"

namespace casewright {

// Strings of one set: as many as fit in 16 KiB, from 1 to 16, so that a pass over the set stays
// in level-1 cache at every length, as the workloads' sets do.
int LengthSetSize(int length);

// Calls of one sample at a length: about 2^18 calls at length 0, falling with the length so that
// a sample of a fast candidate lasts a few tenths of a millisecond, and at least 512. A multiple
// of the set's size.
std::int64_t LengthSampleCalls(int length);
// Passes over the set of one sample: LengthSampleCalls / LengthSetSize.
int LengthSamplePasses(int length);

// String `variant` of a set: byte i is, for i mod 3 of 0 or 1, a letter of the workloads' seed
// (Bench2Seed) taken from position i + variant, and for i mod 3 of 2 the byte (37 (i + variant)
// + 11) mod 256; so about two thirds are letters, half of them lower case. Null for length 0.
CountedString MixedLengthString(int length, int variant);

// A set of LengthSetSize(length) strings, variants 0, 1, ..., owned and released here.
class LengthStrings {
public:
    explicit LengthStrings(int length);
    ~LengthStrings();
    LengthStrings(const LengthStrings&) = delete;
    LengthStrings& operator=(const LengthStrings&) = delete;
    LengthStrings(LengthStrings&& other) noexcept : strings_(std::move(other.strings_)), length_(other.length_) {}

    std::span<const CountedString> Strings() const { return strings_; }
    int Length() const { return length_; }

private:
    std::vector<CountedString> strings_;
    int length_ = 0;
};

}  // namespace casewright
