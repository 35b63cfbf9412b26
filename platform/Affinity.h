// The CPUs of the process's affinity mask, and short bursts of threads pinned one to each.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace casewright {

// The CPU numbers in the process's affinity mask, ascending. Raises SystemError on failure.
std::vector<int> AffinityCpus();

// Runs `routine` on one new thread per entry of `cpus`, thread i pinned to cpus[i] from its
// start, and returns the value each thread's routine returned, in the order of `cpus`.
// Waits for all threads together at most `timeout`. A failing thread creation or affinity
// setting, and a wait that runs out, raise SystemError; threads already started are then
// detached (their results go to storage they share, which lives until the last one ends).
std::vector<std::uint32_t> RunPinnedThreads(const std::vector<int>& cpus,
                                            std::uint32_t (*routine)(),
                                            std::chrono::milliseconds timeout);

}  // namespace casewright
