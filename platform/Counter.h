// The high-resolution counter: CLOCK_MONOTONIC in nanoseconds, frequency 1 000 000 000.
// Code that times something takes a CounterSource so tests can hand it a fake counter.
#pragma once

#include <cstdint>

namespace casewright {

class CounterSource {
public:
    virtual ~CounterSource() = default;
    // Ticks per second; false when there is no counter.
    virtual bool Frequency(std::int64_t& frequency) = 0;
    // The current count; raises SystemError when the counter cannot be read.
    virtual std::int64_t Ticks() = 0;
};

inline constexpr std::int64_t SystemCounterFrequency = 1'000'000'000;

// The process-wide real counter.
CounterSource& SystemCounter();

}  // namespace casewright
