/*
 * Keeps a chart window in step with a session's records and latest Rank. Changes only set a flag
 * and ask for one queued update, so a burst of them is drawn once, and Refresh then passes on just
 * what changed. Show creates the window on first use and refreshes it directly. While the window
 * is closed the flags stay set and nothing is drawn.
 */
#include "ui/SessionCharts.h"

#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>

#include <exception>

#include "platform/Error.h"
#include "results/RunFigures.h"

namespace casewright {

ChartStyle MainWindowChartStyle(const QWidget& window) {
    return ChartStyle{LocaleDecimalSeparator(), window.font().pointSize()};
}

ChartRun SessionChartRun(const Session& session) { return ChartRunOf(session.Records()); }

void SaveSessionChart(const Session& session, const std::string& path, const ChartStyle& style) {
    SaveCandidatesChart(SessionChartRun(session), path, style);
}

// The main window owns this object as its QObject parent. `session` is kept by reference and must
// outlive it.
SessionCharts::SessionCharts(QWidget* mainWindow, const Session& session, std::function<bool()> held,
                             std::function<void(const std::string&)> failed)
    : QObject(mainWindow), main_(mainWindow), session_(session), held_(std::move(held)), failed_(std::move(failed)) {}

void SessionCharts::RecordsChanged() {
    recordsChanged_ = true;
    UpdateLater();
}

void SessionCharts::RankChanged() {
    rankChanged_ = true;
    UpdateLater();
}

// updateAsked_ lets one call wait in the queue at a time: ten changes before the message loop runs
// again give one Refresh. Passing `this` as context drops the call if the object is destroyed
// first.
void SessionCharts::UpdateLater() {
    if (updateAsked_ || !window_ || !window_->isVisible()) return;
    updateAsked_ = true;
    QMetaObject::invokeMethod(this, [this] {
        updateAsked_ = false;
        // Nothing is lost while held: the changed flags remain set, and the next change or Show
        // after the hold draws them.
        if (held_ && held_()) return;
        // No exception may leave a call of the message loop.
        try {
            Refresh();
        } catch (const std::exception& error) {
            if (failed_) failed_(ErrorMessage(error));
        }
    }, Qt::QueuedConnection);
}

// Unlike a queued update, this neither asks held_ nor catches, so an exception from Refresh
// reaches the caller.
void SessionCharts::Show(const std::string& benchmarkFileName) {
    if (!window_) {
        window_ = new ChartWindow(main_);
        window_->setObjectName("ChartWindow");
    }
    window_->SetBenchmarkFileName(benchmarkFileName);
    // Opening shows the session's results again, also after a file was opened in the window.
    recordsChanged_ = true;
    rankChanged_ = true;
    // Must come before Refresh, which returns at once for a window that is not visible.
    window_->show();
    Refresh();
    window_->raise();
    window_->activateWindow();
}

void SessionCharts::Refresh() {
    if (!window_ || !window_->isVisible()) return;
    const ChartStyle style = MainWindowChartStyle(*main_);
    // style_ is empty until the first refresh, which therefore always sets the style; later ones
    // do so only when the separator or font size differs.
    if (!style_ || style.DecimalSeparator != style_->DecimalSeparator ||
        style.FontPointSize != style_->FontPointSize) {
        style_ = style;
        window_->SetStyle(style);
    }
    if (recordsChanged_) {
        recordsChanged_ = false;
        window_->SetRun(SessionChartRun(session_));
    }
    if (rankChanged_) {
        rankChanged_ = false;
        // Without a Rank in the session the window keeps what it shows.
        if (session_.LatestRank()) window_->SetRank(*session_.LatestRank());
    }
}

void SessionCharts::ShowRank(const std::string& benchmarkFileName) {
    Show(benchmarkFileName);
    // Relies on Show having created window_, and comes after it so the view is picked with the
    // Rank already handed over.
    window_->ShowView(ChartViewKind::Rank);
}

// Qt hands the standard menu's ownership to the caller, so whoever gets it here must delete it.
// The callback is copied into the connection, as the reference may be gone when the entry is
// clicked.
QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts) {
    QMenu* menu = report->createStandardContextMenu();
    menu->setObjectName("ReportContextMenu");
    menu->addSeparator();
    QAction* charts = menu->addAction(ShowChartsText);
    charts->setObjectName("ShowChartsAction");
    QObject::connect(charts, &QAction::triggered, menu, [showCharts] { showCharts(); });
    return menu;
}

// Extends the other overload's menu, so the Rank entry follows the charts entry and the same
// ownership holds.
QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts,
                         const std::function<void()>& rank) {
    QMenu* menu = ReportContextMenu(report, showCharts);
    QAction* entry = menu->addAction(RankText);
    entry->setObjectName("RankAction");
    QObject::connect(entry, &QAction::triggered, menu, [rank] { rank(); });
    return menu;
}

}  // namespace casewright
