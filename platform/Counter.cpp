// The real counter on clock_gettime(CLOCK_MONOTONIC).
#include "platform/Counter.h"

#include <cerrno>
#include <ctime>

#include "platform/SystemError.h"

namespace casewright {

namespace {

class MonotonicCounter final : public CounterSource {
public:
    bool Frequency(std::int64_t& frequency) override {
        frequency = SystemCounterFrequency;
        return true;
    }

    std::int64_t Ticks() override {
        timespec now{};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) throw SystemError(errno);
        // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
        // 2,000,000,005 ticks.
        return static_cast<std::int64_t>(now.tv_sec) * SystemCounterFrequency + now.tv_nsec;
    }
};

}  // namespace

CounterSource& SystemCounter() {
    // Built on the first call, which the language makes thread-safe; callers share this one object
    // and must not delete it.
    static MonotonicCounter counter;
    return counter;
}

}  // namespace casewright
