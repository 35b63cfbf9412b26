// The chart window of the main window, fed with the session's latest benchmark results and
// following the main window's decimal separator and font size; and the Candidates picture of
// the session for a batch run.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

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
ChartRun SessionChartRun();

// The Candidates view of the session's latest results as a PNG or SVG file (after -b); the
// Error names the file.
void SaveSessionChart(const std::string& path, const ChartStyle& style);

class SessionCharts : public QObject {
public:
    explicit SessionCharts(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {}

    // Opens the window (made on first use) on the session's latest results; `benchmarkFileName`
    // is where its Latest Two looks.
    void Show(const std::string& benchmarkFileName);
    // Opens the window on the Rank view of the session's latest Rank.
    void ShowRank(const std::string& benchmarkFileName);
    // Brings a shown window up to date: new results, the main window's style.
    void Refresh();
    // The window, null before the first Show.
    ChartWindow* Window() const { return window_; }

private:
    QWidget* main_;
    QPointer<ChartWindow> window_;
    int generation_ = -1;
    int rankGeneration_ = -1;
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
