/*
 * Stores each change to the session's records or rank before announcing it synchronously, so a
 * listener that reads the session from its callback sees the new state.
 */
#include "benchmark/Session.h"

#include <algorithm>

namespace casewright {

void Session::ClearRecords() {
    // Drops the baseline and context too; the rank and JSON path stay.
    records_ = {};
    NotifyRecords();
}

void Session::AddRecord(CandidateResult record, const std::optional<BaselineResults>& baseline) {
    // Without a new baseline, the earlier one stays.
    if (baseline) records_.Baseline = *baseline;
    records_.Candidates.push_back(std::move(record));
    NotifyRecords();
}

void Session::SetRecordsContext(const ExportContext& context) {
    records_.Context = context;
    NotifyRecords();
}

void Session::RecordRank(const RankResult& rank) {
    rank_ = rank;
    Notify(&SessionListener::RankChanged);
}

void Session::AddListener(SessionListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void Session::RemoveListener(SessionListener& listener) {
    // A listener that was not added changes nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void Session::NotifyRecords() { Notify(&SessionListener::RecordsChanged); }

void Session::Notify(void (SessionListener::*change)()) {
    // A listener removed while it is told is not told again.
    const std::vector<SessionListener*> listeners = listeners_;
    // Callbacks may change listeners_, which would invalidate iteration over it; a listener added
    // meanwhile first hears the next change.
    for (SessionListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) (listener->*change)();
}

}  // namespace casewright
