// SIGINT and SIGTERM during an unattended run: instead of ending the process at once they ask
// the run to stop after its current candidate, so the result file never gets half a block.
#pragma once

#include <signal.h>

#include "form/MainForm.h"

namespace casewright {

class StopSignals {
public:
    // Installs the handlers; they request a stop of `request`. A second signal ends the process
    // the usual way.
    explicit StopSignals(StopRequest& request);
    // Puts the former handlers back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal received while installed, 0 for none.
    static int Received();

private:
    struct sigaction formerInterrupt_ {};
    struct sigaction formerTerminate_ {};
};

}  // namespace casewright
