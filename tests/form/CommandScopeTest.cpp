// Nested commands: the outermost scope starts and ends the form's command hooks once; the
// outermost scope that names a run carries it (its progress, the stop request's clearing);
// scopes inside add nothing, and a run's end leaves no run active.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/CommandScope.h"
#include "form/MainForm.h"
#include "platform/Error.h"
#include "support/RecordingToolkit.h"

namespace casewright::testing {
namespace {

// A scope to open: a run's command and total, or none for a command without a run.
struct Level {
    std::optional<std::string> run;
    int total;
};

TEST(CommandScope, TheOutermostScopeStartsTheCommandAndTheOutermostRunCarriesTheProgress) {
    const Level window{std::nullopt, 0};
    const Level validateAll{"Validate All", 121};
    const Level validate{"Validate", 1};
    const Level benchTest1{"Bench Test 1", 363};
    const Level benchmarkAll{"Benchmark All", 121};
    const struct {
        const char* name;
        std::vector<Level> levels;  // outermost first
        std::vector<bool> carries;  // CarriesRun of each level
        std::optional<std::string> progressOf;  // the run the progress names; none without a run
        int total;
    } cases[] = {
        {"the window's command alone", {window}, {false}, std::nullopt, 0},
        {"a run from the window", {window, validateAll}, {false, true}, "Validate All", 121},
        {"a run and its steps from the window", {window, validateAll, validate}, {false, true, false},
         "Validate All", 121},
        {"a run opened first", {validateAll, validate}, {true, false}, "Validate All", 121},
        {"runs in a run", {window, benchTest1, benchmarkAll, window}, {false, true, false, false},
         "Bench Test 1", 363},
        {"a plain step between runs", {window, window, benchmarkAll, validate}, {false, false, true, false},
         "Benchmark All", 121},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingToolkit toolkit;
        TMainForm form(toolkit);
        int starts = 0, ends = 0;
        form.OnCommandStart = [&] {
            EXPECT_FALSE(form.CommandRunning());
            ++starts;
        };
        form.OnCommandEnd = [&] {
            EXPECT_TRUE(form.CommandRunning());
            ++ends;
        };
        {
            std::vector<std::unique_ptr<CommandScope>> open;
            for (std::size_t i = 0; i < c.levels.size(); ++i) {
                const Level& level = c.levels[i];
                open.push_back(level.run ? std::make_unique<CommandScope>(form, *level.run, level.total)
                                         : std::make_unique<CommandScope>(form));
                EXPECT_EQ(open.back()->Outermost(), i == 0) << "level " << i;
                EXPECT_EQ(open.back()->CarriesRun(), c.carries[i]) << "level " << i;
            }
            EXPECT_EQ(starts, 1);
            EXPECT_TRUE(form.CommandRunning());
            EXPECT_EQ(form.RunActive(), c.progressOf.has_value());
            form.CandidateStarting("UpperCase_VAM_SSE2_6_c");
            form.CandidateDone();
            form.Stop.Request();
            while (!open.empty()) open.pop_back();  // innermost first
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(form.CommandRunning());
        EXPECT_FALSE(form.RunActive());
        if (!c.progressOf) {
            // Without a run nothing is shown and a stop request stays for the run it was meant for.
            EXPECT_TRUE(toolkit.ProgressReports().empty());
            EXPECT_TRUE(form.Stop.Requested());
            continue;
        }
        const std::string& command = *c.progressOf;
        const std::vector<RunProgress> expected = {
            {command, 0, c.total, "", false},
            {command, 0, c.total, "UpperCase_VAM_SSE2_6_c", false},
            {command, 1, c.total, "", false},
            {command, 1, c.total, "", true},
        };
        EXPECT_EQ(toolkit.ProgressReports(), expected);
        EXPECT_FALSE(form.Stop.Requested());
    }
}

TEST(CommandScope, ARunWhoseStartFailsLeavesNoCommandOpen) {
    RecordingToolkit toolkit;
    // The progress display fails at the run's start.
    toolkit.OnProgress = [](const RunProgress& progress) {
        if (!progress.Finished) throw Error("no progress field");
    };
    TMainForm form(toolkit);
    int ends = 0;
    form.OnCommandEnd = [&] { ++ends; };
    EXPECT_THROW(CommandScope(form, "Benchmark All", 121), Error);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(form.CommandRunning());
    EXPECT_FALSE(form.RunActive());
    ASSERT_EQ(toolkit.ProgressReports().size(), 2u);
    EXPECT_TRUE(toolkit.ProgressReports().back().Finished);
}

}  // namespace
}  // namespace casewright::testing
