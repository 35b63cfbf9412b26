// The main window's figures and charts: a Benchmark's per-call figures in the status line and
// as its report line's tooltip, the chart window opened from the tool bar and from the
// report's context menu with the session's results, in the window's decimal separator and
// font size.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

#include "benchmark/BenchmarkRecords.h"
#include "benchmark/Baseline.h"
#include "tests/form/FormFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FiguresStatus.h"

namespace casewright::testing {
namespace {

class SessionChartsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Item 0 stays chosen; the do-nothing candidate keeps the workloads short.
        SelectedFunction = &DoNothingCandidate;
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        SelectedFunction = &UpperCase;
    }
    // The point in the report's viewport of the middle of line `index`.
    QPoint LinePoint(int index) {
        QTextCursor cursor(W().ReportRichEdit->document()->findBlockByNumber(index));
        return W().ReportRichEdit->cursorRect(cursor).center() + QPoint(20, 0);
    }
    // The tooltip the report shows at the point.
    QString TooltipAt(QPoint point) {
        QWidget* viewport = W().ReportRichEdit->viewport();
        QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    ChartWindow* Charts() { return window->Charts().Window(); }

    ScriptedCounter counter;
    BenchmarkCounterOverride counterOverride{counter};
};

TEST_F(SessionChartsTest, ABenchmarksFiguresShowInTheStatusLineAndAsItsReportLinesTooltip) {
    window->Form().ReportRichEdit.Clear();
    window->Form().ReportRichEdit.Add("UpperCase\t0\tPassed");
    QTest::mouseClick(W().BenchmarkButton, Qt::LeftButton);
    // The validation line keeps its place; the result line follows it, and no failure line.
    ASSERT_EQ(window->Form().ReportRichEdit.Count(), 2);
    // 500 000 ticks at 1 000 000 a second per repetition, for the candidate and the baseline.
    const QString figures = "UpperCase_RTL_IA32_1  Bench 1: 37.04 ns/call, median 37.04, err 0.0 %, net 0.00 ns"
                            "  Bench 2: 55.58 ns/call, median 55.58, err 0.0 %, net 0.00 ns";
    EXPECT_EQ(W().FiguresLabel->text(), figures);
    EXPECT_EQ(TooltipAt(LinePoint(1)), figures);
    // The validation line has no figures, nor has the empty space below the lines.
    const auto tooltip = [&](QPoint at) { return ReportTooltipAt(window->Form().Figures, *W().ReportRichEdit, at); };
    EXPECT_EQ(tooltip(LinePoint(1)), figures);
    EXPECT_EQ(tooltip(LinePoint(0)), "");
    EXPECT_EQ(tooltip(QPoint(20, W().ReportRichEdit->viewport()->height() - 5)), "");
    // The status line never widens the window.
    EXPECT_LE(window->minimumSizeHint().width(), 1009);
    // A picture of the window with its figures, for a look.
    window->grab().save(CASEWRIGHT_BINARY_DIR "/main-window-figures.png");
}

TEST_F(SessionChartsTest, TheToolBarButtonOpensTheChartsOfTheSessionInTheWindowsStyle) {
    EXPECT_FALSE(W().ChartSpeedButton->toolTip().isEmpty());
    QFont font = window->font();
    font.setPointSize(14);
    window->setFont(font);
    QTest::mouseClick(W().BenchmarkButton, Qt::LeftButton);
    QTest::mouseClick(W().ChartSpeedButton, Qt::LeftButton);
    ASSERT_NE(Charts(), nullptr);
    EXPECT_TRUE(Charts()->isVisible());
    EXPECT_EQ(Charts()->font().pointSize(), 14);
    EXPECT_EQ(Charts()->CurrentView(), ChartViewKind::Candidates);
    // A header, the one candidate benchmarked and the baseline.
    const std::string text = Charts()->ViewText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_NE(text.find("\n1\tUpperCase_RTL_IA32_1\tReference\t" + AlignmentDigit(&DoNothingCandidate) +
                        "\t0.000\t37.037\t"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\tHarnessBaseline\t"), std::string::npos) << text;

    // A later command brings the open window up to date, also with a new font size: here a
    // Benchmark of another candidate that fails.
    font.setPointSize(11);
    window->setFont(font);
    QTest::mouseClick(W().FunctionSelectionItems[1], Qt::LeftButton);
    counter.FailReads = true;
    QTest::mouseClick(W().BenchmarkButton, Qt::LeftButton);
    EXPECT_EQ(Charts()->font().pointSize(), 11);
    const std::string later = Charts()->ViewText();
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 4) << later;
    EXPECT_NE(later.find("\nFailed\tUpperCase_RTL_GEN_a\t"), std::string::npos) << later;
    EXPECT_EQ(Charts()->Charts(ChartViewKind::Candidates).size(), 2) << "Bench 1 and Bench 2";
}

TEST_F(SessionChartsTest, TheReportsContextMenuOpensTheChartWindow) {
    QWidget* viewport = W().ReportRichEdit->viewport();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &request);
    QPointer<QMenu> menu = W().ReportRichEdit->findChild<QMenu*>("ReportContextMenu");
    ASSERT_NE(menu, nullptr);
    QAction* charts = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == ShowChartsText) charts = action;
    ASSERT_NE(charts, nullptr);
    EXPECT_GT(menu->actions().size(), 2) << "the pane's own entries stay";
    charts->trigger();
    ASSERT_NE(Charts(), nullptr);
    EXPECT_TRUE(Charts()->isVisible());
    // No results yet: the view gives its hint, no axes, and no data to copy.
    EXPECT_TRUE(Charts()->Charts(ChartViewKind::Candidates).empty());
    EXPECT_EQ(Charts()->Note(ChartViewKind::Candidates), "No results yet: run a benchmark, or open a benchmark JSON file.");
    EXPECT_EQ(Charts()->ViewText(), "");
    if (menu) menu->close();
}

TEST_F(SessionChartsTest, AnOpenChartWindowIsToldOfARecordTheSessionGainsWithoutATimer) {
    QTest::mouseClick(W().ChartSpeedButton, Qt::LeftButton);
    ASSERT_NE(Charts(), nullptr);
    ASSERT_EQ(Charts()->ViewText(), "");
    // Outside any command the session gains a record; the window takes it from the events
    // posted to the message loop, which hold no timer's.
    CandidateResult record;
    record.Name = "UpperCase_RTL_GEN_b";
    record.Row = 2;
    for (Workload w : AllWorkloads) {
        WorkloadResult result;
        result.Score = 50;
        result.Figures.CallsPerRepetition = 1'000;
        result.Figures.RepetitionNs = {41.5, 41.5};
        result.Figures.BestNs = result.Figures.MedianNs = 41.5;
        record.Workloads[w] = result;
    }
    window->Session().AddRecord(record, std::nullopt);
    EXPECT_EQ(Charts()->ViewText(), "") << "told, the window waits for the message loop";
    QCoreApplication::sendPostedEvents();
    const std::string text = Charts()->ViewText();
    EXPECT_NE(text.find("\tUpperCase_RTL_GEN_b\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\t41.500\t"), std::string::npos) << text;

    // A command's records reach it at the command's end, together.
    QTest::mouseClick(W().BenchmarkButton, Qt::LeftButton);
    const std::string later = Charts()->ViewText();
    EXPECT_NE(later.find("\tUpperCase_RTL_IA32_1\t"), std::string::npos) << later;
    EXPECT_NE(later.find("\tUpperCase_RTL_GEN_b\t"), std::string::npos) << "a single Benchmark adds to the records: " << later;
}

}  // namespace
}  // namespace casewright::testing
