#include "form/CommandScope.h"

#include "form/MainForm.h"

namespace casewright {

CommandScope::CommandScope(TMainForm& form) : form_(form), outermost_(form.commandDepth_ == 0) {
    if (outermost_ && form_.OnCommandStart) form_.OnCommandStart();
    ++form_.commandDepth_;
}

CommandScope::CommandScope(TMainForm& form, const std::string& command, int total) : CommandScope(form) {
    if (form_.runScope_ != nullptr) return;
    // The scope counts as open from here: a failing display leaves through its destructor.
    carriesRun_ = true;
    form_.runScope_ = this;
    form_.progress_ = RunProgress{command, 0, total, "", false};
    form_.runStart_ = form_.toolkit_.Now();
    form_.firstCandidateStart_.reset();
    form_.runWeights_ = std::move(form_.nextRunWeights_);
    form_.nextRunWeights_.clear();
    form_.toolkit_.ShowProgress(form_.progress_);
}

CommandScope::~CommandScope() {
    if (carriesRun_) {
        form_.runScope_ = nullptr;
        form_.Stop.Clear();
        form_.progress_.Running.clear();
        form_.progress_.Finished = true;
        form_.progress_.SecondsLeft = -1;
        try {
            form_.toolkit_.ShowProgress(form_.progress_);
        } catch (...) {
            // The run's own outcome matters more than the progress display.
        }
    }
    if (outermost_ && form_.OnCommandEnd) form_.OnCommandEnd();
    --form_.commandDepth_;
}

}  // namespace casewright
