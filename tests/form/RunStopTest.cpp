// Stopping the long runs through the form: a stop requested while a candidate runs ends the run
// after that candidate, keeps the lines so far, writes no block for the stopped run and says so
// in the progress; the request does not outlast the run. The time left that the progress shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <map>

#include "candidates/CandidateTable.h"
#include "form/ReportLog.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

struct StopCase {
    const char* Command;   // the button's caption
    int StopDuring;        // the candidate (counted from 1) during which the stop is asked for
    int Total;             // candidates of the whole command
    int BlocksWritten;     // complete Benchmark All runs before the stopped one
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.Command; }

class RunStop : public FormFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    Button& CommandButton(const std::string& caption) {
        for (Button* b : {&form->ValidateAllButton, &form->BenchmarkAllButton,
                          &form->BenchTest1Button, &form->BenchTest2Button,
                          &form->SpreadTestButton}) {
            if (b->Caption() == caption) return *b;
        }
        throw Error("no button " + caption);
    }
};

TEST_P(RunStop, AStopEndsTheRunAfterTheCurrentCandidate) {
    const StopCase& c = GetParam();
    // Every candidate fails at once: validation through the do-nothing candidate, benchmarks
    // through a counter that cannot be read.
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    list.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    counter.FailReads = true;
    // The request comes while candidate StopDuring runs, as Escape would.
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (!p.Running.empty() && p.Done + 1 == c.StopDuring) form->Stop.Request();
    };

    Button& button = CommandButton(c.Command);
    button.Click();

    EXPECT_EQ(form->ReportRichEdit.Count(), c.StopDuring);
    EXPECT_EQ(toolkit.ProgressReports().back(),
              (RunProgress{c.Command, c.StopDuring, c.Total, "", true, true}));
    EXPECT_EQ(button.Caption(), c.Command);
    EXPECT_FALSE(form->Stop.Requested());
    // Only complete runs wrote their blocks.
    const std::string file =
        std::string(c.Command) == "Validate All" ? form->ValidationFileName : form->BenchmarkFileName;
    if (c.BlocksWritten == 0) {
        EXPECT_FALSE(std::filesystem::exists(file));
    } else {
        EXPECT_EQ(ReadResultFile(file).size(), (2u + CandidateCount + 1u) * c.BlocksWritten);
    }

    // The next run is not stopped by the earlier request.
    toolkit.OnProgress = nullptr;
    form->ReportRichEdit.Clear();
    form->SpreadTestButton.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), SpreadTestRuns);
    EXPECT_FALSE(toolkit.ProgressReports().back().Stopped);
}

INSTANTIATE_TEST_SUITE_P(
    LongRuns, RunStop,
    ::testing::Values(StopCase{"Validate All", 5, CandidateCount, 0},
                      StopCase{"Benchmark All", 7, CandidateCount, 0},
                      StopCase{"Bench Test 1", CandidateCount + 9, 3 * CandidateCount, 1},
                      StopCase{"Bench Test 2", 3, 3 * (1 + CandidateCount), 0},
                      StopCase{"Spread Test", 4, SpreadTestRuns, 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) {
        std::string name = info.param.Command;
        std::erase(name, ' ');
        return name;
    });

using RunStopRequest = FormFixture;

TEST_F(RunStopRequest, AStopDuringTheLastCandidateLetsTheRunComplete) {
    counter.FailReads = true;
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (p.Running == CandidateTable()[CandidateCount - 1].Name) form->Stop.Request();
    };
    form->BenchmarkAllButton.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), CandidateCount);
    EXPECT_FALSE(toolkit.ProgressReports().back().Stopped);
    EXPECT_EQ(ReadResultFile(form->BenchmarkFileName).size(), 2u + CandidateCount + 1u);
    EXPECT_FALSE(form->Stop.Requested());
}

TEST_F(RunStopRequest, ARequestBeforeTheRunStopsItBeforeItsFirstCandidate) {
    // A signal in an unattended run may come before the run has begun.
    counter.FailReads = true;
    form->Stop.Request();
    form->BenchmarkAllButton.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), 0);
    EXPECT_EQ(toolkit.ProgressReports().back(),
              (RunProgress{"Benchmark All", 0, CandidateCount, "", true, true}));
    EXPECT_FALSE(std::filesystem::exists(form->BenchmarkFileName));
}

TEST(RunTimeLeft, EstimatedFromThePaceOfTheCandidatesDone) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::steady_clock::duration elapsed;
        int done, total;
        int expected;
    } cases[] = {
        {1999ms, 1, 121, -1},  // too soon
        {2s, 0, 121, -1},      // nothing done yet
        {2s, 1, 121, 240},
        {10s, 5, 121, 232},
        {2500ms, 3, 4, 1},     // 833 ms, rounded up
        {3s, 4, 4, -1},        // none left
        {600s, 1, 363, 217200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EstimatedSecondsLeft(c.elapsed, c.done, c.total), c.expected)
            << std::chrono::duration_cast<std::chrono::milliseconds>(c.elapsed).count() << " ms, "
            << c.done << " of " << c.total;
    }
}

TEST(RunTimeLeft, WeightedByEachStepsShareOfTheTime) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::steady_clock::duration elapsed;
        int done;
        std::vector<double> weights;
        int expected;
    } cases[] = {
        {2s, 2, {1, 1, 2, 4}, 6},
        {9s, 1, {3, 1, 1, 1}, 9},      // a slow first step says little of the rest
        {1999ms, 1, {1, 1}, -1},       // too soon
        {5s, 0, {1, 1}, -1},           // nothing done yet
        {5s, 2, {1, 1}, -1},           // none left
        {2500ms, 1, {2, 1}, 2},        // 1.25 s, rounded up
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeightedSecondsLeft(c.elapsed, c.done, c.weights), c.expected) << c.done << " done";
}

// Candidates of one run differ in their time (the list runs them by family): with each
// step's weight the estimate holds from the first tenth, and the time before the first
// candidate (the file check, the baseline) counts for neither estimate.
TEST_F(RunStopRequest, TheTimeLeftFollowsTheStepsWeightsAndLeavesOutTheRunsStart) {
    using namespace std::chrono_literals;
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    list.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    // The first 30 candidates take 4 s each, the others 1 s; the run's start 60 s.
    std::vector<double> seconds(CandidateCount, 1.0);
    for (int i = 0; i < 30; ++i) seconds[static_cast<std::size_t>(i)] = 4.0;
    for (const bool weighted : {true, false}) {
        SCOPED_TRACE(weighted ? "weighted" : "by its pace");
        if (weighted) form->SetNextRunWeights(seconds);
        std::map<int, int> left;  // seconds left once that many are done
        toolkit.OnProgress = [&](const RunProgress& p) {
            if (p.Done == 0 && p.Running.empty() && !p.Finished) toolkit.AdvanceClock(60s);
            if (!p.Running.empty())
                toolkit.AdvanceClock(std::chrono::milliseconds(static_cast<int>(1000 * seconds[static_cast<std::size_t>(p.Done)])));
            if (p.Running.empty() && !p.Finished) left[p.Done] = p.SecondsLeft;
        };
        form->ValidateAllButton.Click();
        double real = 0;
        for (int i = CandidateCount; i-- > 12;) real += seconds[static_cast<std::size_t>(i)];
        if (weighted) {
            for (int done : {1, 12, 60, 120}) {
                double rest = 0;
                for (int i = done; i < CandidateCount; ++i) rest += seconds[static_cast<std::size_t>(i)];
                EXPECT_EQ(left[done], static_cast<int>(std::ceil(rest))) << done;
            }
        } else {
            // By the pace of the first 4 s candidates, without the start's 60 s.
            EXPECT_EQ(left[12], 4 * (CandidateCount - 12));
            EXPECT_GT(left[12], real);
        }
    }
}

TEST(RunTimeLeft, TheProgressTextSaysItInStepsOfFiveSecondsThenInMinutes) {
    const struct {
        RunProgress progress;
        const char* text;
    } cases[] = {
        {{"Benchmark All", 5, 121, "", false, false, -1}, "Benchmark All: 5 of 121"},
        {{"Benchmark All", 5, 121, "", false, false, 0}, "Benchmark All: 5 of 121, about 0 s left"},
        {{"Benchmark All", 5, 121, "", false, false, 1}, "Benchmark All: 5 of 121, about 5 s left"},
        {{"Validate All", 5, 121, "x", false, false, 45}, "Validate All: 5 of 121, about 45 s left"},
        {{"Validate All", 5, 121, "", false, false, 46}, "Validate All: 5 of 121, about 50 s left"},
        {{"Validate All", 5, 121, "", false, false, 56}, "Validate All: 5 of 121, about 1 min left"},
        {{"Bench Test 1", 5, 363, "", false, false, 89}, "Bench Test 1: 5 of 363, about 1 min left"},
        {{"Bench Test 1", 5, 363, "", false, false, 90}, "Bench Test 1: 5 of 363, about 2 min left"},
        {{"Benchmark All", 5, 121, "", false, false, 232}, "Benchmark All: 5 of 121, about 4 min left"},
        // An ended run says no time left, a stopped one what it always said.
        {{"Benchmark All", 121, 121, "", true, false, 30}, "Benchmark All: 121 of 121"},
        {{"Benchmark All", 7, 121, "", true, true, 30}, "Benchmark All: stopped after 7 of 121, no block written"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressText(c.progress), c.text);
}

// A run whose candidates take a second each by the toolkit's clock shows no estimate after the
// first, then the time the rest takes at that pace, and none once it has ended.
TEST_F(RunStopRequest, TheProgressOfARunShowsTheTimeLeftOnceItCanBeEstimated) {
    using namespace std::chrono_literals;
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    list.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    counter.FailReads = true;
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (!p.Running.empty()) toolkit.AdvanceClock(1s);
    };
    for (Button* button : {&form->ValidateAllButton, &form->BenchmarkAllButton}) {
        const std::string command = button->Caption();
        SCOPED_TRACE(command);
        const std::size_t first = toolkit.ProgressReports().size();
        button->Click();
        std::map<int, std::string> afterCandidate;  // the text once that many are done
        for (std::size_t i = first; i < toolkit.ProgressReports().size(); ++i) {
            const RunProgress& p = toolkit.ProgressReports()[i];
            if (p.Running.empty() && !p.Finished) afterCandidate[p.Done] = ProgressText(p);
        }
        const std::string total = " of " + std::to_string(CandidateCount);
        EXPECT_EQ(afterCandidate[1], command + ": 1" + total);
        EXPECT_EQ(afterCandidate[2], command + ": 2" + total + ", about 2 min left");  // 119 s
        EXPECT_EQ(afterCandidate[61], command + ": 61" + total + ", about 1 min left");  // 60 s
        EXPECT_EQ(afterCandidate[100], command + ": 100" + total + ", about 25 s left");  // 21 s
        EXPECT_EQ(afterCandidate[CandidateCount - 1],
                  command + ": " + std::to_string(CandidateCount - 1) + total + ", about 5 s left");
        EXPECT_EQ(toolkit.ProgressReports().back().SecondsLeft, -1);
        EXPECT_EQ(ProgressText(toolkit.ProgressReports().back()),
                  command + ": " + std::to_string(CandidateCount) + total);
    }
}

}  // namespace
}  // namespace casewright::testing
