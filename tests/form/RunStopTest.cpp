// Stopping the long runs through the form: a stop requested while a candidate runs ends the run
// after that candidate, keeps the lines so far, writes no block for the stopped run and says so
// in the progress; the request does not outlast the run.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace casewright::testing
