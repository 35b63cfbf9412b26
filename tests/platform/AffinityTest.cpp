// The affinity mask and the threads pinned one to each of its CPUs.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/AddressSpace.h"
#include "platform/Affinity.h"
#include "platform/SystemError.h"
#include "support/ProcessHelpers.h"

namespace casewright {
namespace {

using namespace std::chrono_literals;

std::uint32_t CurrentCpu() { return static_cast<std::uint32_t>(sched_getcpu()); }

TEST(Affinity, ListsTheCpusOfTheMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> expected;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) expected.push_back(cpu);
    }
    EXPECT_EQ(AffinityCpus(), expected);
}

TEST(Affinity, EveryThreadRunsOnItsOwnCpu) {
    const std::vector<int> cpus = AffinityCpus();
    ASSERT_FALSE(cpus.empty());
    const std::vector<std::uint32_t> ran = RunPinnedThreads(cpus, CurrentCpu, 1000ms);
    ASSERT_EQ(ran.size(), cpus.size());
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        EXPECT_EQ(ran[i], static_cast<std::uint32_t>(cpus[i])) << "thread " << i;
    }
}

// The stack size the calling thread was created with, in KiB.
std::uint32_t StackKiB() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    std::size_t bytes = 0;
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
    return static_cast<std::uint32_t>(bytes / 1024);
}

// One thread per logical processor: with the default stack of 8 MiB, a machine with many
// processors would reserve gigabytes of address space for a few hundred bytes of work.
TEST(Affinity, PinnedThreadsHaveSmallStacks) {
    const std::vector<std::uint32_t> sizes = RunPinnedThreads(AffinityCpus(), StackKiB, 1000ms);
    for (std::uint32_t size : sizes) {
        EXPECT_GE(size, 64u);
        EXPECT_LE(size, HelperThreadStackBytes / 1024);
    }
}

std::atomic<bool> releaseSlowThreads{false};

std::uint32_t WaitForRelease() {
    while (!releaseSlowThreads.load()) std::this_thread::sleep_for(1ms);
    return 7;
}

// The threads of this process.
std::ptrdiff_t ThreadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

TEST(Affinity, AWaitThatRunsOutRaisesTheSystemError) {
    const std::vector<int> cpus = AffinityCpus();
    const std::ptrdiff_t threads = ThreadCount();
    releaseSlowThreads = false;
    try {
        RunPinnedThreads({cpus.front()}, WaitForRelease, 20ms);
        ADD_FAILURE() << "no error after the time-out";
    } catch (const SystemError& e) {
        EXPECT_EQ(e.Code(), ETIMEDOUT);
        EXPECT_NE(std::string(e.what()).find("Code: " + std::to_string(ETIMEDOUT)),
                  std::string::npos)
            << e.what();
    }
    // The detached thread still has its storage; let it end before the test does.
    releaseSlowThreads = true;
    EXPECT_TRUE(testing::PollUntil([&] { return ThreadCount() == threads; }, 10s)) << "the timed-out thread did not end";
}

TEST(Affinity, ACpuOutsideTheSystemRaisesTheSystemError) {
    const std::vector<int> cpus = AffinityCpus();
    // The first thread starts, the second cannot: the error still reaches the caller.
    EXPECT_THROW(RunPinnedThreads({cpus.front(), 65000}, CurrentCpu, 1000ms), SystemError);
}

}  // namespace
}  // namespace casewright
