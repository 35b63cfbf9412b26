// SIGINT and SIGTERM while the window lives: instead of ending the process at once they ask
// a run to stop after its current candidate, so a result file never gets half a block, and
// the window to close once the run has stopped. A second signal ends the process at once.
#pragma once

#include <signal.h>

#include "form/MainForm.h"

namespace casewright {

class StopSignals {
public:
    // Installs the handlers; the first signal requests a stop of `request` at once and makes
    // NotifyDescriptor readable. A second signal ends the process the usual way.
    explicit StopSignals(StopRequest& request);
    // Puts the former handlers back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop signal has come: the window watches it to act on the signal from
    // its message loop, where it may do more than a signal handler can.
    int NotifyDescriptor() const { return notifyRead_; }
    // Reads what the handler wrote, so the descriptor is no longer readable.
    void Drain() const;

    // The first stop signal received while installed, 0 for none.
    static int Received();

private:
    struct sigaction formerInterrupt_ {};
    struct sigaction formerTerminate_ {};
    int notifyRead_ = -1;
    int notifyWrite_ = -1;
    // What an installation still alive before this one asked for, given back when this one goes.
    StopRequest* formerTarget_ = nullptr;
    int formerNotify_ = -1;
};

}  // namespace casewright
