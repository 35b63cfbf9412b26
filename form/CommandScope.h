// The commands that run, nested: the window's handler of a click, the run it starts, and the
// runs that run inside it (Benchmark All inside Bench Test 1). One depth counts them all.
#pragma once

#include <string>

namespace casewright {

class TMainForm;

// A command for as long as it lives. The outermost scope (the window's command, or the run
// itself when nothing opened one before it) starts and ends the form's command hooks
// (OnCommandStart, OnCommandEnd). The outermost scope that names a run carries the run: its
// start shows the run's progress with the command and the number of candidates, so that
// count covers every run nested in it; its end clears a stop request made during the run and
// shows the progress finished. What belongs to the whole run (the benchmark record) asks
// CarriesRun.
class CommandScope {
public:
    // A command without a run of its own.
    explicit CommandScope(TMainForm& form);
    // A run of `total` candidates under the name `command`.
    CommandScope(TMainForm& form, const std::string& command, int total);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    bool Outermost() const { return outermost_; }
    bool CarriesRun() const { return carriesRun_; }

private:
    TMainForm& form_;
    bool outermost_;
    bool carriesRun_ = false;
};

}  // namespace casewright
