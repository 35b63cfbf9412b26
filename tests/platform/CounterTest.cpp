// The real counter: nanosecond frequency and a count that never runs backwards.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Counter.h"

namespace casewright {
namespace {

TEST(SystemCounter, ReportsNanosecondFrequency) {
    std::int64_t frequency = 0;
    ASSERT_TRUE(SystemCounter().Frequency(frequency));
    EXPECT_EQ(frequency, 1'000'000'000);
}

// The count is read between two readings of the clock and must lie between them. No scaling is
// needed, because a tick is one nanosecond.
TEST(SystemCounter, TicksFollowTheMonotonicClock) {
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const std::int64_t ticks = SystemCounter().Ticks();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const std::int64_t low = before.tv_sec * 1'000'000'000LL + before.tv_nsec;
    const std::int64_t high = after.tv_sec * 1'000'000'000LL + after.tv_nsec;
    EXPECT_LE(low, ticks);
    EXPECT_LE(ticks, high);
    std::int64_t previous = ticks;
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t now = SystemCounter().Ticks();
        // Two reads may return the same count, so only a smaller one fails. The assertion stops at
        // the first, which keeps a broken counter from reporting thousands of failures.
        ASSERT_GE(now, previous) << "counter ran backwards at read " << i;
        previous = now;
    }
}

}  // namespace
}  // namespace casewright
