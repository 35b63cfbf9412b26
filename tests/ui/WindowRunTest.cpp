// Runs in the real window under the offscreen platform, with input made while they run: what a
// single Benchmark paints before its workloads, Escape and close requests that stop a long run,
// and clicks and keys during a run that are dropped. Input goes the window system's way
// (QTest's window events), at chosen moments of the run.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "harness/Workloads.h"
#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "support/ScriptedCounter.h"
#include "tests/ui/UiTestSupport.h"

namespace casewright {
namespace {

// Records the text each watched widget showed whenever it was painted.
class PaintRecorder : public QObject {
public:
    void Watch(QWidget* widget, std::function<QString()> text) {
        texts_[widget] = std::move(text);
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            painted_[widget].push_back(texts_[widget]());
        }
        return false;
    }
    const QStringList& Painted(QWidget* widget) { return painted_[widget]; }

private:
    std::map<QWidget*, std::function<QString()>> texts_;
    std::map<QWidget*, QStringList> painted_;
};

// A benchmark counter that runs a hook at its first reading and then fails, so a benchmark
// ends at once with its failure line.
class HookCounter : public CounterSource {
public:
    explicit HookCounter(std::function<void()> onFirstReading) : hook_(std::move(onFirstReading)) {}
    bool Frequency(std::int64_t& frequency) override {
        frequency = 1'000'000'000;
        return true;
    }
    std::int64_t Ticks() override {
        if (hook_) std::exchange(hook_, nullptr)();
        throw Error("counter unavailable");
    }

private:
    std::function<void()> hook_;
};

class WindowRun : public testing::MainWindowFixture {
protected:
    int ReportLines() { return window->Form().ReportRichEdit.Count(); }
    // Runs `action` once, when the report reaches `lines` lines during a run.
    void AtLine(int lines, std::function<void()> action) {
        QObject::connect(W().ReportRichEdit, &QPlainTextEdit::textChanged, window.get(),
                         [this, lines, action, done = false]() mutable {
                             if (!done && ReportLines() == lines) {
                                 done = true;
                                 action();
                             }
                         });
    }
    void Click(QWidget* widget) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(window.get(), widget->rect().center()));
    }
    std::vector<std::string> FirstValidationLines(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(std::string(CandidateTable()[i].Name) + "\t" +
                            AlignmentDigit(CandidateTable()[i].Entry) + "\t" +
                            (i == 0 ? "Failed" : "Passed"));
        return lines;
    }
};

TEST_F(WindowRun, ASingleBenchmarkPaintsItsCaptionAndCandidateBeforeItsWorkloads) {
    // A finished run leaves its progress on show.
    HookCounter failing(nullptr);
    std::optional<testing::BenchmarkCounterOverride> counterOverride(std::in_place, failing);
    W().SpreadTestButton->click();
    ASSERT_EQ(W().Progress->text(), "Spread Test: 20 of 20");

    PaintRecorder recorder;
    recorder.Watch(W().BenchmarkButton, [this] { return W().BenchmarkButton->text(); });
    recorder.Watch(W().Progress, [this] { return W().Progress->text(); });
    recorder.Watch(W().ProgressLabel, [this] { return W().ProgressLabel->text(); });
    struct {
        QStringList button, progress, label;
    } beforeWork;
    HookCounter counter([&] {
        beforeWork = {recorder.Painted(W().BenchmarkButton), recorder.Painted(W().Progress),
                      recorder.Painted(W().ProgressLabel)};
    });
    counterOverride.reset();
    const testing::BenchmarkCounterOverride hookOverride(counter);
    const int row = 57;  // UpperCase_RUK_IA32_1_a
    W().FunctionSelectionItems[row]->click();
    QCoreApplication::processEvents();
    const auto before = recorder.Painted(W().Progress).size();
    W().BenchmarkButton->click();

    // Between the click and the first timing: painted with "Running", the command and the
    // candidate, and never with the earlier run's progress.
    ASSERT_FALSE(beforeWork.button.isEmpty());
    EXPECT_EQ(beforeWork.button.last(), "Running");
    ASSERT_GT(beforeWork.progress.size(), before);
    EXPECT_EQ(beforeWork.progress.last(), "Benchmark: 0 of 1");
    EXPECT_FALSE(beforeWork.progress.mid(before).contains("Spread Test: 20 of 20"))
        << beforeWork.progress.join(", ").toStdString();
    ASSERT_FALSE(beforeWork.label.isEmpty());
    EXPECT_EQ(beforeWork.label.last(), "UpperCase_RUK_IA32_1_a");
    // Afterwards the field shows this Benchmark, done; a command without progress clears it.
    EXPECT_EQ(W().Progress->text(), "Benchmark: 1 of 1");
    EXPECT_EQ(W().ProgressLabel->text(), "");
    W().ClearButton->click();
    EXPECT_EQ(W().Progress->text(), "");
}

TEST_F(WindowRun, InputDuringValidateAllIsDroppedAndEscapeStopsIt) {
    // While the run goes on: a click on Clear, a click on another candidate, typing into the
    // report; then Escape.
    AtLine(2, [this] { Click(W().ClearButton); });
    AtLine(3, [this] {
        Click(W().FunctionSelectionItems[9]);
        QTest::keyClicks(W().ReportRichEdit, "typed");
    });
    AtLine(5, [this] { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); });

    W().ValidateAllButton->click();

    // The lines so far stay, nothing else happened, and no block was written.
    EXPECT_EQ(window->Form().ReportRichEdit.Lines(), FirstValidationLines(5));
    EXPECT_EQ(ReportText().split('\n').size(), 5);
    EXPECT_TRUE(W().FunctionSelectionItems[4]->isChecked());
    EXPECT_EQ(W().Progress->text().toStdString(), "Validate All: stopped after 5 of " + std::to_string(CandidateCount) + ", no block written");
    EXPECT_EQ(W().ValidateAllButton->text(), "Validate All");
    EXPECT_FALSE(std::filesystem::exists(window->Form().ValidationFileName));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->grab().save(QString(CASEWRIGHT_BINARY_DIR) + "/main-window-validate-all-stopped.png"));

    // The window takes input again once the run has ended.
    Click(W().ClearButton);
    EXPECT_EQ(window->Form().ReportRichEdit.Count(), 0);
}

TEST_F(WindowRun, ACloseRequestDuringARunClosesTheWindowAfterTheCurrentCandidate) {
    struct Case {
        const char* name;
        std::function<void()> request;
    } cases[] = {
        {"the window's close request", [this] { window->windowHandle()->close(); }},
        {"a click on Close", [this] { Click(W().BitBtn1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->show();
        QCoreApplication::processEvents();
        window->Form().ReportRichEdit.Clear();
        AtLine(4, c.request);
        W().ValidateAllButton->click();
        EXPECT_EQ(window->Form().ReportRichEdit.Lines(), FirstValidationLines(4));
        EXPECT_FALSE(std::filesystem::exists(window->Form().ValidationFileName));
        EXPECT_FALSE(window->isVisible());
        QObject::disconnect(W().ReportRichEdit, &QPlainTextEdit::textChanged, window.get(), nullptr);
    }
}

}  // namespace
}  // namespace casewright
