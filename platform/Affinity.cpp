// Affinity mask and pinned threads on sched_getaffinity and pthreads, with dynamically sized
// CPU sets so that any number of CPUs works.
#include "platform/Affinity.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/AddressSpace.h"
#include "platform/SystemError.h"

namespace casewright {

namespace {

// One dynamically sized CPU set.
class CpuSet {
public:
    // CPU_ALLOC_SIZE rounds up to whole mask words, so the set can hold more CPUs than asked for:
    // a count of 4 gives 64 bits on a 64-bit system. CPU_ALLOC does not clear the memory, hence
    // the zeroing.
    explicit CpuSet(int cpuCount)
        : count_(cpuCount), set_(CPU_ALLOC(cpuCount)), size_(CPU_ALLOC_SIZE(cpuCount)) {
        if (set_ == nullptr) throw SystemError(ENOMEM);
        CPU_ZERO_S(size_, set_);
    }
    ~CpuSet() { CPU_FREE(set_); }
    CpuSet(const CpuSet&) = delete;
    CpuSet& operator=(const CpuSet&) = delete;

    cpu_set_t* Get() { return set_; }
    std::size_t Size() const { return size_; }
    int Count() const { return count_; }
    bool Has(int cpu) const { return CPU_ISSET_S(static_cast<std::size_t>(cpu), size_, set_); }
    void Add(int cpu) { CPU_SET_S(static_cast<std::size_t>(cpu), size_, set_); }

private:
    int count_;
    cpu_set_t* set_;
    std::size_t size_;
};

// What the threads of one burst share with the caller.
struct Burst {
    // One result slot per thread, sized up front so that the vector never reallocates while
    // threads write to it.
    explicit Burst(std::size_t n) : Results(n, 0) {}
    std::vector<std::uint32_t> Results;
    std::mutex Lock;
    std::condition_variable Done;
    std::size_t Finished = 0;
};

struct Ticket {
    // Shared ownership keeps the burst alive for a thread that outlasts a caller who timed out.
    std::shared_ptr<Burst> Shared;
    std::size_t Index;
    std::uint32_t (*Routine)();
};

void* ThreadMain(void* argument) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(argument));
    // Runs outside the lock, so the routines of one burst can overlap.
    const std::uint32_t value = ticket->Routine();
    Burst& burst = *ticket->Shared;
    {
        std::lock_guard<std::mutex> guard(burst.Lock);
        burst.Results[ticket->Index] = value;
        ++burst.Finished;
    }
    // The ticket still holds its reference here, so the condition variable exists even if the
    // caller has already returned.
    burst.Done.notify_all();
    return nullptr;
}

// Owns the thread attribute of one creation.
class ThreadAttributes {
public:
    ThreadAttributes() {
        const int error = pthread_attr_init(&attr_);
        if (error != 0) throw SystemError(error);
    }
    ~ThreadAttributes() { pthread_attr_destroy(&attr_); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    pthread_attr_t* Get() { return &attr_; }

private:
    pthread_attr_t attr_;
};

// The started threads of one burst; any not joined are detached when it ends.
class ThreadHandles {
public:
    ~ThreadHandles() {
        // Reached with threads still listed when a later creation fails or the wait times out;
        // after JoinAll the list is empty.
        for (pthread_t thread : threads_) pthread_detach(thread);
    }
    void Add(pthread_t thread) { threads_.push_back(thread); }
    void JoinAll() {
        for (pthread_t thread : threads_) pthread_join(thread, nullptr);
        threads_.clear();
    }

private:
    std::vector<pthread_t> threads_;
};

}  // namespace

std::vector<int> AffinityCpus() {
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    int count = configured > 0 ? static_cast<int>(configured) : 1;
    for (;;) {
        CpuSet set(count);
        if (sched_getaffinity(0, set.Size(), set.Get()) == 0) {
            std::vector<int> cpus;
            // Scans the whole rounded-up set rather than count bits, since CPU numbers can have
            // gaps and exceed the configured count.
            const int bits = static_cast<int>(set.Size() * 8);
            for (int cpu = 0; cpu < bits; ++cpu) {
                if (set.Has(cpu)) cpus.push_back(cpu);
            }
            return cpus;
        }
        // The kernel's mask is wider than the set: try a larger one.
        if (errno != EINVAL || count >= (1 << 22)) throw SystemError(errno);
        // Doubling may not enlarge the set at once: 8, 16, 32 and 64 all take one 64-bit word, and
        // 128 is the first to take two.
        count *= 2;
    }
}

std::vector<std::uint32_t> RunPinnedThreads(const std::vector<int>& cpus,
                                            std::uint32_t (*routine)(),
                                            std::chrono::milliseconds timeout) {
    auto burst = std::make_shared<Burst>(cpus.size());
    ThreadHandles handles;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        ThreadAttributes attributes;
        // The set must reach the CPU's own number: CPU 70 needs a count of 71, however few CPUs
        // are listed.
        CpuSet set(cpus[i] + 1);
        set.Add(cpus[i]);
        // Set before creation, so the thread starts on its CPU instead of being moved there later.
        int error = pthread_attr_setaffinity_np(attributes.Get(), set.Size(), set.Get());
        if (error != 0) throw SystemError(error);
        error = pthread_attr_setstacksize(attributes.Get(), HelperThreadStackBytes);
        if (error != 0) throw SystemError(error);
        auto ticket = std::make_unique<Ticket>(Ticket{burst, i, routine});
        pthread_t thread;
        error = pthread_create(&thread, attributes.Get(), ThreadMain, ticket.get());
        if (error != 0) throw SystemError(error);
        ticket.release();  // the thread owns it now
        handles.Add(thread);
    }
    {
        std::unique_lock<std::mutex> lock(burst->Lock);
        // The timeout covers the whole burst, not each thread. The predicate also catches threads
        // that finished before the wait began, and an empty CPU list passes at once.
        const bool all = burst->Done.wait_for(lock, timeout,
                                              [&] { return burst->Finished == cpus.size(); });
        if (!all) throw SystemError(ETIMEDOUT);
    }
    // Every thread has already counted itself finished, so joining waits just for their exits. It
    // comes after the lock's scope, and the results, in the order of cpus, can then be read
    // without locking.
    handles.JoinAll();
    return burst->Results;
}

}  // namespace casewright
