#include "ui/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>

#include "platform/SystemError.h"

namespace casewright {

namespace {

// What the handler touches: lock-free atomics and write(), which a signal handler may use.
std::atomic<StopRequest*> stopTarget{nullptr};
std::atomic<int> firstSignal{0};
std::atomic<int> notifyTarget{-1};
static_assert(std::atomic<StopRequest*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) {
        // Asked twice: end now, as without the handler.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (StopRequest* request = stopTarget.load()) request->Request();
    const int saved = errno;
    if (const int fd = notifyTarget.load(); fd >= 0) {
        const char byte = 1;
        // The pipe is empty (one signal writes), so the byte fits; a failure leaves the stop
        // request, which the run reads anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(StopRequest& request) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw SystemError(errno);
    notifyRead_ = ends[0];
    notifyWrite_ = ends[1];
    firstSignal.store(0);
    formerTarget_ = stopTarget.exchange(&request);
    formerNotify_ = notifyTarget.exchange(notifyWrite_);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted file writes and waits go on; the run looks at the request between candidates.
    action.sa_flags = SA_RESTART;
    int error = 0;
    if (::sigaction(SIGINT, &action, &formerInterrupt_) != 0) {
        error = errno;
    } else if (::sigaction(SIGTERM, &action, &formerTerminate_) != 0) {
        error = errno;
        ::sigaction(SIGINT, &formerInterrupt_, nullptr);
    }
    if (error != 0) {
        stopTarget.store(formerTarget_);
        notifyTarget.store(formerNotify_);
        ::close(notifyRead_);
        ::close(notifyWrite_);
        throw SystemError(error);
    }
}

StopSignals::~StopSignals() {
    ::sigaction(SIGTERM, &formerTerminate_, nullptr);
    ::sigaction(SIGINT, &formerInterrupt_, nullptr);
    stopTarget.store(formerTarget_);
    notifyTarget.store(formerNotify_);
    ::close(notifyRead_);
    ::close(notifyWrite_);
}

void StopSignals::Drain() const {
    char bytes[16];
    while (::read(notifyRead_, bytes, sizeof bytes) > 0) {
    }
}

int StopSignals::Received() { return firstSignal.load(); }

}  // namespace casewright
