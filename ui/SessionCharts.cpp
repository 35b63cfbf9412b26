/*
 * Feeds one chart window from the session's results and builds the report's context menus. Show
 * makes the window if there is none and forgets which results it was given; Refresh then compares
 * the remembered generations and style with the current ones and passes on what differs. ShowRank
 * goes through Show first, so the window exists when its view is switched.
 */
#include "ui/SessionCharts.h"

#include <QMenu>
#include <QPlainTextEdit>

#include "benchmark/BenchmarkRecords.h"
#include "benchmark/RankSession.h"
#include "results/RunFigures.h"

namespace casewright {

ChartStyle MainWindowChartStyle(const QWidget& window) {
    return ChartStyle{LocaleDecimalSeparator(), window.font().pointSize()};
}

ChartRun SessionChartRun() { return ChartRunOf(LatestBenchmarkRecords()); }

void SaveSessionChart(const std::string& path, const ChartStyle& style) {
    SaveCandidatesChart(SessionChartRun(), path, style);
}

void SessionCharts::Show(const std::string& benchmarkFileName) {
    if (!window_) {
        window_ = new ChartWindow(main_);
        window_->setObjectName("ChartWindow");
    }
    window_->SetBenchmarkFileName(benchmarkFileName);
    // Opening shows the session's results again, also after a file was opened in the window.
    generation_ = -1;
    rankGeneration_ = -1;
    window_->show();
    // Has to follow show(), because Refresh returns early for a window that is not visible.
    Refresh();
    window_->raise();
    window_->activateWindow();
}

void SessionCharts::Refresh() {
    // Nothing is remembered as passed on here, so changes made while the window is hidden reach it
    // with the next Refresh that finds it visible.
    if (!window_ || !window_->isVisible()) return;
    const ChartStyle style = MainWindowChartStyle(*main_);
    if (!style_ || style.DecimalSeparator != style_->DecimalSeparator ||
        style.FontPointSize != style_->FontPointSize) {
        style_ = style;
        window_->SetStyle(style);
    }
    if (generation_ != BenchmarkRecordsGeneration()) {
        generation_ = BenchmarkRecordsGeneration();
        window_->SetRun(SessionChartRun());
    }
    if (rankGeneration_ != SessionRankGeneration()) {
        rankGeneration_ = SessionRankGeneration();
        // Without a Rank in the session the window keeps the one it has, though the generation
        // counts as seen.
        if (LatestSessionRank()) window_->SetRank(*LatestSessionRank());
    }
}

void SessionCharts::ShowRank(const std::string& benchmarkFileName) {
    Show(benchmarkFileName);
    window_->ShowView(ChartViewKind::Rank);
}

// The caller owns the menu and has to delete it.
QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts) {
    QMenu* menu = report->createStandardContextMenu();
    menu->setObjectName("ReportContextMenu");
    menu->addSeparator();
    QAction* charts = menu->addAction(ShowChartsText);
    charts->setObjectName("ShowChartsAction");
    // The lambda holds a copy of the function, so the caller's own may go before the menu does.
    QObject::connect(charts, &QAction::triggered, menu, [showCharts] { showCharts(); });
    return menu;
}

QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts,
                         const std::function<void()>& rank) {
    QMenu* menu = ReportContextMenu(report, showCharts);
    QAction* entry = menu->addAction(RankText);
    entry->setObjectName("RankAction");
    QObject::connect(entry, &QAction::triggered, menu, [rank] { rank(); });
    return menu;
}

}  // namespace casewright
