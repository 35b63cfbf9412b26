// One session's state: the benchmark records of the latest command, the latest Rank, the
// harness baseline's figures and the run being recorded. The main window owns one for its
// life; a test or a command of its own makes another, and two sessions share nothing. Views
// are told of every change through SessionListener, so none needs to ask whether it is
// out of date.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunContext.h"
#include "benchmark/Baseline.h"
#include "results/BenchmarkJson.h"
#include "results/RankRun.h"

namespace casewright {

// What a view of the session is told. The calls come on the thread that changed the session,
// after the change.
class SessionListener {
public:
    // The benchmark records, their baseline or their context changed.
    virtual void RecordsChanged() = 0;
    // A new latest Rank.
    virtual void RankChanged() = 0;

protected:
    ~SessionListener() = default;
};

// The run a RecordedRun (benchmark/BenchmarkRecords.h) is recording, while it lasts.
struct RecordingState {
    bool RaiseRefused = false;    // the run could not raise the priority
    bool BaselineFailed = false;  // the run could not measure the baseline at its start
    std::optional<RunContext> Context;
    std::time_t Start = 0;        // when the run began
    PerWorkload<std::vector<double>> DriftBaselineNs;  // the baseline's measurements of the run
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The latest command's records: the candidates of the latest run, followed by the single
    // Benchmarks made since; the baseline's figures when it could be measured.
    const RunResults& Records() const { return records_; }
    // The JSON file the latest finished run wrote; empty before the first.
    const std::string& LatestJsonFile() const { return jsonFile_; }
    // The latest Rank of the session, for the chart window's Rank view.
    const std::optional<RankResult>& LatestRank() const { return rank_; }

    // Forgets every record (a run's start).
    void ClearRecords();
    // Adds one candidate's record; `baseline`, when given, becomes the records' baseline.
    void AddRecord(CandidateResult record, const std::optional<BaselineResults>& baseline);
    // The finished run's context and the JSON file written of its records.
    void SetRecordsContext(const ExportContext& context);
    void SetLatestJsonFile(std::string path) { jsonFile_ = std::move(path); }
    void RecordRank(const RankResult& rank);

    // The baseline's figures of this session, measured again when the priority or the affinity
    // changed since (benchmark/Baseline.h).
    BaselineCache& Baseline() { return baseline_; }
    // The run being recorded.
    RecordingState& Recording() { return recording_; }

    // A listener is told of changes until it is removed; one added twice is told once.
    void AddListener(SessionListener& listener);
    void RemoveListener(SessionListener& listener);

private:
    void NotifyRecords();
    // Tells every listener of one change.
    void Notify(void (SessionListener::*change)());

    RunResults records_;
    std::string jsonFile_;
    std::optional<RankResult> rank_;
    BaselineCache baseline_;
    RecordingState recording_;
    std::vector<SessionListener*> listeners_;
};

// A listener added to a session for the subscription's life.
class SessionSubscription {
public:
    SessionSubscription(Session& session, SessionListener& listener) : session_(session), listener_(listener) {
        session_.AddListener(listener_);
    }
    ~SessionSubscription() { session_.RemoveListener(listener_); }
    SessionSubscription(const SessionSubscription&) = delete;
    SessionSubscription& operator=(const SessionSubscription&) = delete;

private:
    Session& session_;
    SessionListener& listener_;
};

}  // namespace casewright
