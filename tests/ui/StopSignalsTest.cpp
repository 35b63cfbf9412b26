// SIGINT and SIGTERM to the window, raised for real in this process: during a run they stop it
// after the current candidate and close the window, as a close request does; without a run
// they close it at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QWindow>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StopSignals.h"

namespace casewright {
namespace {

class WindowStopSignals : public testing::MainWindowFixture {
protected:
    // A window of its own for each signal: a second signal to one window ends the process.
    void Renew() {
        window.reset();
        window = testing::CreateShownWindow();
    }
    // Runs `action` once, when the report reaches `lines` lines during a run.
    void AtLine(int lines, std::function<void()> action) {
        QObject::connect(W().ReportRichEdit, &QPlainTextEdit::textChanged, window.get(),
                         [this, lines, action, done = false]() mutable {
                             if (!done && window->Form().ReportRichEdit.Count() == lines) {
                                 done = true;
                                 action();
                             }
                         });
    }
    std::vector<std::string> FirstValidationLines(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(std::string(CandidateTable()[i].Name) + "\t" + AlignmentDigit(CandidateTable()[i].Entry) +
                            "\t" + (i == 0 ? "Failed" : "Passed"));
        return lines;
    }
};

const struct {
    int signal;
    const char* name;
} Signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};

TEST_F(WindowStopSignals, ASignalDuringARunStopsItAfterTheCurrentCandidateAndClosesTheWindow) {
    for (const auto& s : Signals) {
        SCOPED_TRACE(s.name);
        Renew();
        AtLine(4, [&s] { ASSERT_EQ(::raise(s.signal), 0); });
        W().ValidateAllButton->click();
        // The process is still here: the signal did not end it. The lines so far stay, no
        // block was written, and the window closed once the run had stopped.
        EXPECT_EQ(StopSignals::Received(), s.signal);
        EXPECT_EQ(window->Form().ReportRichEdit.Lines(), FirstValidationLines(4));
        EXPECT_EQ(W().Progress->text().toStdString(),
                  "Validate All: stopped after 4 of " + std::to_string(CandidateCount) + ", no block written");
        EXPECT_FALSE(std::filesystem::exists(window->Form().ValidationFileName));
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(WindowStopSignals, ASignalWithoutARunClosesTheWindow) {
    for (const auto& s : Signals) {
        SCOPED_TRACE(s.name);
        Renew();
        ASSERT_TRUE(window->isVisible());
        ASSERT_EQ(::raise(s.signal), 0);
        for (int i = 0; i < 100 && window->isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(StopSignals::Received(), s.signal);
        EXPECT_FALSE(window->isVisible());
        // Nothing ran.
        EXPECT_EQ(window->Form().ReportRichEdit.Count(), 0);
    }
}

}  // namespace
}  // namespace casewright
