// The chart window of the main window, fed with the session's latest benchmark results and
// Rank and following the main window's decimal separator and font size; and the Candidates
// picture of the session for a batch run. The session tells it of every change; the window is
// brought up to date from the message loop, or at the end of the command that made them.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "benchmark/Session.h"
#include "results/ChartData.h"
#include "ui/ChartWindow.h"
#include "ui/Charts.h"

class QMenu;
class QPlainTextEdit;

namespace casewright {

// The style of the charts of a main window: the user's decimal separator and the window's
// font size.
ChartStyle MainWindowChartStyle(const QWidget& window);

// The session's latest results as the charts read them.
ChartRun SessionChartRun(const Session& session);

// The Candidates view of the session's latest results as a PNG or SVG file (after -b); the
// Error names the file.
void SaveSessionChart(const Session& session, const std::string& path, const ChartStyle& style);

// The chart window of a session. Told of a change, it asks the message loop for an update; an
// update while `held` says a command runs waits for the Refresh at that command's end, so a
// run's changes reach the window together. An error of an update from the loop goes to
// `failed`.
class SessionCharts : public QObject, public SessionListener {
public:
    SessionCharts(QWidget* mainWindow, const Session& session, std::function<bool()> held,
                  std::function<void(const std::string&)> failed);

    // Opens the window (made on first use) on the session's latest results; `benchmarkFileName`
    // is where its Latest Two looks.
    void Show(const std::string& benchmarkFileName);
    // Opens the window on the Rank view of the session's latest Rank.
    void ShowRank(const std::string& benchmarkFileName);
    // Brings a shown window up to date: the changes it was told of, the main window's style.
    void Refresh();
    // The window, null before the first Show.
    ChartWindow* Window() const { return window_; }

    void RecordsChanged() override;
    void RankChanged() override;

private:
    void UpdateLater();

    QWidget* main_;
    const Session& session_;
    std::function<bool()> held_;
    std::function<void(const std::string&)> failed_;
    QPointer<ChartWindow> window_;
    bool recordsChanged_ = true;  // since the window last took the records
    bool rankChanged_ = true;     // since the window last took the Rank
    bool updateAsked_ = false;    // an update is waiting in the message loop
    std::optional<ChartStyle> style_;
};

// The report's context menu: the pane's own entries and one that opens the chart window.
QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts);
inline constexpr char ShowChartsText[] = "Show Charts...";
// The menu with the Rank entry beside Show Charts.
QMenu* ReportContextMenu(QPlainTextEdit* report, const std::function<void()>& showCharts,
                         const std::function<void()>& rank);
inline constexpr char RankText[] = "Rank...";

}  // namespace casewright
