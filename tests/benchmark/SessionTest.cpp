// The session object: its listeners are told of every change to the records and the Rank, a
// listener that left is told nothing, and two sessions share neither records nor baseline.
#include "benchmark/Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "benchmark/BenchmarkRuns.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

// Writes down what it is told, with what the session held at that moment.
class RecordingListener : public SessionListener {
public:
    explicit RecordingListener(const Session& session) : session_(session) {}
    void RecordsChanged() override {
        told.push_back("records " + std::to_string(session_.Records().Candidates.size()));
    }
    void RankChanged() override {
        told.push_back("rank " + std::to_string(session_.LatestRank() ? session_.LatestRank()->Rounds : -1));
    }
    std::vector<std::string> told;

private:
    const Session& session_;
};

CandidateResult Record(const std::string& name) {
    CandidateResult record;
    record.Name = name;
    return record;
}

TEST(Session, EveryChangeIsToldAfterItIsMade) {
    Session session;
    RecordingListener listener(session);
    RankResult rank;
    rank.Rounds = 7;
    const struct {
        const char* Change;
        std::function<void()> Make;
        const char* Told;
    } cases[] = {
        {"a record", [&] { session.AddRecord(Record("a"), std::nullopt); }, "records 1"},
        {"a record with the baseline", [&] { session.AddRecord(Record("b"), BaselineResults{}); }, "records 2"},
        {"the run's context", [&] { session.SetRecordsContext(ExportContext{}); }, "records 2"},
        {"a Rank", [&] { session.RecordRank(rank); }, "rank 7"},
        {"the records forgotten", [&] { session.ClearRecords(); }, "records 0"},
    };
    SessionSubscription subscription(session, listener);
    session.AddListener(listener);  // a second time: still told once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        listener.told.clear();
        c.Make();
        EXPECT_EQ(listener.told, std::vector<std::string>{c.Told});
    }
}

TEST(Session, AListenerThatLeftIsToldNothing) {
    Session session;
    RecordingListener staying(session);
    RecordingListener leaving(session);
    SessionSubscription stays(session, staying);
    {
        SessionSubscription leaves(session, leaving);
        session.AddRecord(Record("a"), std::nullopt);
    }
    session.AddRecord(Record("b"), std::nullopt);
    session.RecordRank(RankResult{});
    EXPECT_EQ(leaving.told, std::vector<std::string>{"records 1"});
    EXPECT_EQ(staying.told, (std::vector<std::string>{"records 1", "records 2", "rank 0"}));
}

// A listener that leaves while it is told: the others are still told, it is not told again.
class LeavingListener : public SessionListener {
public:
    explicit LeavingListener(Session& session) : session_(session) {}
    void RecordsChanged() override {
        ++told;
        session_.RemoveListener(*this);
    }
    void RankChanged() override { ++told; }
    int told = 0;

private:
    Session& session_;
};

TEST(Session, AListenerMayLeaveWhileItIsTold) {
    Session session;
    LeavingListener leaving(session);
    RecordingListener after(session);
    session.AddListener(leaving);
    SessionSubscription stays(session, after);
    session.AddRecord(Record("a"), std::nullopt);
    session.AddRecord(Record("b"), std::nullopt);
    EXPECT_EQ(leaving.told, 1);
    EXPECT_EQ(after.told, (std::vector<std::string>{"records 1", "records 2"}));
}

// The window's form records in the session its commands were connected to.
using Sessions = FormFixture;

TEST_F(Sessions, TwoSessionsShareNeitherRecordsNorBaseline) {
    SelectedFunction = &DoNothingCandidate;
    RecordingListener first(session);
    SessionSubscription listening(session, first);
    form->BenchmarkButton.Click();
    ASSERT_EQ(session.Records().Candidates.size(), 1u);
    ASSERT_TRUE(session.Records().Baseline[Workload::Bench1]);
    // The benchmark's two workloads and the baseline's two, 8 repetitions each, two reads each.
    EXPECT_EQ(counter.Reads, 2 * 2 * 8 * 2);

    Session other;
    RecordingListener second(other);
    SessionSubscription listeningToOther(other, second);
    EXPECT_TRUE(other.Records().Candidates.empty());
    EXPECT_FALSE(other.Records().Baseline[Workload::Bench1]);

    // The same form's commands now record in the other session: its first Benchmark measures a
    // baseline of its own, and the first session keeps its one record.
    ConnectBenchmarkRuns(*form, other);
    counter.Reads = 0;
    form->BenchmarkButton.Click();
    EXPECT_EQ(counter.Reads, 2 * 2 * 8 * 2) << "the other session's baseline is measured, not taken from the first";
    EXPECT_EQ(other.Records().Candidates.size(), 1u);
    EXPECT_TRUE(other.Records().Baseline[Workload::Bench1]);
    EXPECT_EQ(session.Records().Candidates.size(), 1u);
    EXPECT_EQ(first.told, std::vector<std::string>{"records 1"});
    EXPECT_EQ(second.told, std::vector<std::string>{"records 1"});

    // A second Benchmark in the other session takes its kept baseline.
    counter.Reads = 0;
    form->BenchmarkButton.Click();
    EXPECT_EQ(counter.Reads, 2 * 8 * 2);
    EXPECT_EQ(other.Records().Candidates.size(), 2u);
    EXPECT_EQ(session.Records().Candidates.size(), 1u);
}

}  // namespace
}  // namespace casewright::testing
