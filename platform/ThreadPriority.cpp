// Thread priority through setpriority on the thread id.
#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Error.h"

namespace casewright {

const char* ThreadPriorityErrorMessage(ThreadPriority priority) {
    return priority == ThreadPriority::BelowNormal
               ? "SetThreadPriority to THREAD_PRIORITY_BELOW_NORMAL failed"
               : "SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed";
}

bool SetThreadPriorityOf(pid_t thread, int normalNice, ThreadPriority priority) {
    const int offset =
        priority == ThreadPriority::BelowNormal ? BelowNormalNiceOffset : AboveNormalNiceOffset;
    // The target is counted from the normal value, not the current one: with normal 0, BelowNormal
    // gives 5 and a later AboveNormal gives -5, where steps from the current value would end at 0.
    const int target = normalNice + offset;
    // A nice value of -1 is a valid answer of getpriority, so only errno, cleared beforehand,
    // tells it from a failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (current == -1 && errno != 0) throw Error(ThreadPriorityErrorMessage(priority));
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), target) == 0) return true;
    // Saved at once, as later library calls may change errno.
    const int error = errno;
    // An unprivileged thread may lower its priority but not raise it.
    if ((error == EPERM || error == EACCES) && target < current) {
        std::fprintf(stderr,
                     "Thread priority stays at nice %d: raising it to nice %d is not permitted "
                     "(%s)\n",
                     current, target, std::strerror(error));
        return false;
    }
    throw Error(ThreadPriorityErrorMessage(priority));
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
    // Each thread remembers its own normal value from its first successful read; a failed read
    // throws before the assignment, so the next call tries again.
    thread_local std::optional<int> normalNice;
    const pid_t self = gettid();
    if (!normalNice) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
        if (nice == -1 && errno != 0) throw Error(ThreadPriorityErrorMessage(priority));
        normalNice = nice;
    }
    return SetThreadPriorityOf(self, *normalNice, priority);
}

}  // namespace casewright
