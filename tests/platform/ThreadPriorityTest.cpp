// Thread priority as nice values relative to the thread's normal one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Error.h"
#include "platform/ThreadPriority.h"

namespace casewright {
namespace {

int NiceOf(pid_t thread) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    EXPECT_FALSE(nice == -1 && errno != 0);
    return nice;
}

// Each case runs on its own thread, so the test process keeps its priority.
template <class F>
void OnFreshThread(F body) {
    std::thread worker(body);
    worker.join();
}

TEST(ThreadPriority, BelowNormalIsFiveAboveTheNormalNiceValue) {
    OnFreshThread([] {
        const int normal = NiceOf(gettid());
        if (normal + 5 > 19) GTEST_SKIP() << "nice " << normal << " leaves no room to lower";
        EXPECT_TRUE(SetCurrentThreadPriority(ThreadPriority::BelowNormal));
        EXPECT_EQ(NiceOf(gettid()), normal + 5);
        // A second change does not drift further.
        EXPECT_TRUE(SetCurrentThreadPriority(ThreadPriority::BelowNormal));
        EXPECT_EQ(NiceOf(gettid()), normal + 5);
    });
}

TEST(ThreadPriority, AboveNormalIsSetOrRefusedWithoutError) {
    OnFreshThread([] {
        const int normal = NiceOf(gettid());
        ASSERT_TRUE(SetCurrentThreadPriority(ThreadPriority::BelowNormal));
        bool raised = false;
        ASSERT_NO_THROW(raised = SetCurrentThreadPriority(ThreadPriority::AboveNormal));
        if (raised) {
            EXPECT_EQ(NiceOf(gettid()), normal - 5);
        } else {
            // Refused for lack of privilege: the thread keeps what it had.
            EXPECT_EQ(NiceOf(gettid()), normal + 5);
        }
    });
}

TEST(ThreadPriority, OtherFailuresRaiseTheMessage) {
    // No thread has id 0x7FFFFFF0 (above the kernel's pid limit), so setpriority fails with ESRCH.
    const pid_t missing = 0x7FFFFFF0;
    for (auto [priority, message] :
         {std::pair{ThreadPriority::BelowNormal,
                    "SetThreadPriority to THREAD_PRIORITY_BELOW_NORMAL failed"},
          std::pair{ThreadPriority::AboveNormal,
                    "SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed"}}) {
        try {
            SetThreadPriorityOf(missing, 0, priority);
            ADD_FAILURE() << "no error for " << message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace casewright
