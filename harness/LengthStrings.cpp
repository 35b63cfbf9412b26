/*
 * Builds repeatable strings of one length and sizes a timing sample over them; passes follow from
 * the set size, and calls from both.
 */
#include "harness/LengthStrings.h"

#include <algorithm>
#include <string>

#include "harness/BenchmarkStrings.h"

namespace casewright {

// The inner max avoids dividing by zero at length 0; length 3000 gives 16384 / 3000 = 5 strings.
int LengthSetSize(int length) { return std::clamp(16384 / std::max(length, 1), 1, 16); }

int LengthSamplePasses(int length) {
    const std::int64_t calls = std::max<std::int64_t>(512, (std::int64_t{1} << 18) / (1 + length / 8));
    const std::int64_t size = LengthSetSize(length);
    // Rounds up so that whole passes reach the target: length 3000 wants 697 calls, hence 140
    // passes of 5.
    return static_cast<int>((calls + size - 1) / size);
}

std::int64_t LengthSampleCalls(int length) {
    return std::int64_t{LengthSamplePasses(length)} * LengthSetSize(length);
}

CountedString MixedLengthString(int length, int variant) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const int k = i + variant;
        bytes.push_back(i % 3 == 2 ? static_cast<char>((37 * k + 11) % 256)
                                   : Bench2Seed[static_cast<std::size_t>(k) % Bench2Seed.size()]);
    }
    return StringFromBytes(bytes.data(), length);
}

LengthStrings::LengthStrings(int length) : length_(length) {
    const int size = LengthSetSize(length);
    strings_.reserve(static_cast<std::size_t>(size));
    for (int variant = 0; variant < size; ++variant) strings_.push_back(MixedLengthString(length, variant));
}

LengthStrings::~LengthStrings() {
    // A moved-from set's vector is empty, so its strings are released only once.
    for (CountedString& s : strings_) ReleaseString(&s);
}

}  // namespace casewright
