#include "ui/StopSignals.h"

#include <cerrno>

#include <atomic>

#include "platform/SystemError.h"

namespace casewright {

namespace {

// What the handler touches: lock-free atomics only, which a signal handler may use.
std::atomic<StopRequest*> stopTarget{nullptr};
std::atomic<int> firstSignal{0};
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
}

}  // namespace

StopSignals::StopSignals(StopRequest& request) {
    firstSignal.store(0);
    stopTarget.store(&request);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted file writes and waits go on; the run looks at the request between candidates.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &formerInterrupt_) != 0) throw SystemError(errno);
    if (::sigaction(SIGTERM, &action, &formerTerminate_) != 0) {
        const int error = errno;
        ::sigaction(SIGINT, &formerInterrupt_, nullptr);
        throw SystemError(error);
    }
}

StopSignals::~StopSignals() {
    ::sigaction(SIGTERM, &formerTerminate_, nullptr);
    ::sigaction(SIGINT, &formerInterrupt_, nullptr);
    stopTarget.store(nullptr);
}

int StopSignals::Received() { return firstSignal.load(); }

}  // namespace casewright
