// The chart window: the Candidates, Alignment and Compare views of benchmark figures in tabs,
// one workload or both, with Copy (the view's data as tab-separated text) and Save Chart (PNG
// or SVG of the view shown).
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "results/ChartData.h"
#include "ui/Charts.h"

class QChart;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace casewright {

enum class ChartViewKind { Candidates = 0, Alignment = 1, Compare = 2 };

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    // The main window's decimal separator and font size.
    void SetStyle(const ChartStyle& style);
    // The run the Candidates and Alignment views show (the session's latest results).
    void SetRun(const ChartRun& run);
    // Reads a benchmark JSON file for the Candidates and Alignment views. A file that cannot
    // be read or holds no candidates' results leaves no chart and shows its message; false.
    bool OpenRun(const std::string& path);
    // The Compare view of two JSON files; errors as OpenRun.
    bool OpenComparison(const std::string& oldPath, const std::string& newPath);
    // The Compare view of the two newest JSON files of the benchmark result file's tag in the
    // directory; a message when there are fewer than two.
    bool CompareLatest(const std::string& directory, const std::string& benchmarkFileName);
    // Where "Latest Two" looks: the current directory and the benchmark result file's name.
    void SetBenchmarkFileName(const std::string& benchmarkFileName) { benchmarkFileName_ = benchmarkFileName; }

    void SetWorkload(ChartWorkload workload);
    ChartWorkload Workload() const { return workload_; }
    void ShowView(ChartViewKind view);
    ChartViewKind CurrentView() const;

    // The data of the view shown as tab-separated text; empty when it shows no chart.
    std::string ViewText() const;
    // Puts ViewText on the clipboard.
    void CopyData();
    // Writes the view shown as PNG or SVG by the name's extension; raises Error.
    void SaveChart(const std::string& path) const;

    // For tests and the integration: the charts and the text below them of a view.
    QList<QChart*> Charts(ChartViewKind view) const;
    QString Note(ChartViewKind view) const;
    QWidget* Content(ChartViewKind view) const;
    QString StatusText() const;

private:
    struct Page {
        QScrollArea* Scroll = nullptr;
        QWidget* Content = nullptr;
        QLabel* Note = nullptr;
        QList<QChart*> Charts;
    };

    void Rebuild();
    void ShowCharts(Page& page, ViewCharts charts, bool error);
    ViewCharts ChartsOf(ChartViewKind view) const;
    void SaveChartClicked();
    void OpenRunClicked();
    void CompareFilesClicked();
    void LatestTwoClicked();
    void ReportError(Page& page, const QString& message);

    ChartStyle style_;
    ChartWorkload workload_ = ChartWorkload::Both;
    std::optional<ChartRun> run_;
    std::optional<std::string> oldPath_;
    std::optional<std::string> newPath_;
    std::optional<CompareView> compare_;
    std::string benchmarkFileName_;

    QTabWidget* tabs_ = nullptr;
    QComboBox* workloadBox_ = nullptr;
    QLabel* status_ = nullptr;
    Page pages_[3];
};

}  // namespace casewright
