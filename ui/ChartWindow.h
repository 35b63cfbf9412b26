// The chart window: the Candidates, Alignment and Compare views of benchmark figures, the
// Rank view of the session's latest Rank, the Profile view of a length profile's file and the
// Machines view of a results store in tabs,
// one workload or both, with Copy (the view's data as tab-separated text) and Save Chart (PNG
// or SVG of the view shown).
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "results/ChartData.h"
#include "store/MachineMatrix.h"
#include "ui/Charts.h"

class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTabWidget;
class QSplitter;
class QTableWidget;

namespace casewright {

enum class ChartViewKind { Candidates, Alignment, Compare, Rank, Profile, Machines };

// What the views are drawn from: the run of the Candidates and Alignment views, the
// comparison of the Compare view, the Rank of the Rank view, the matrix of the Machines view,
// the workload chosen and the main window's style.
struct ChartWindowData {
    std::optional<ChartRun> Run;
    std::optional<CompareView> Compare;
    std::optional<RankResult> Rank;
    std::optional<store::MachineMatrix> Matrix;
    std::optional<RunResults> Profile;  // a length profile's file as read
    ChartWorkload Workload = ChartWorkload::Both;
    ChartStyle Style;
    // Drawn for a file rather than the window (the Compare view keeps its largest changes).
    bool Picture = false;
};

// One view of the window: its tab's name, the text it shows without data, what it is drawn
// from, and its charts (or painted picture) and its tab-separated text (neither and "" without
// data). The window has a tab for each entry of ChartViews(), in that order. Views drawn from
// a store choose their own workload, so the window's choice is off while one is shown.
struct ChartViewEntry {
    ChartViewKind Kind;
    const char* Name;
    const char* EmptyText;
    enum Source { FromRun, FromComparison, FromRank, FromProfile, FromStore } DrawnFrom;
    ViewCharts (*Charts)(const ChartWindowData& data);
    std::string (*Text)(const ChartWindowData& data);
};
const std::vector<ChartViewEntry>& ChartViews();

// Reads the matrix of a workload ("Bench1" or "Bench2") from a results store: an SQLite file or
// a postgresql:// URI. Raises Error with the message the view shows.
using MachineMatrixLoader =
    std::function<store::MachineMatrix(const std::string& location, const std::string& workload)>;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    // The main window's decimal separator and font size.
    void SetStyle(const ChartStyle& style);
    // The run the Candidates and Alignment views show (the session's latest results).
    void SetRun(const ChartRun& run);
    // The Rank the Rank view shows (the session's latest).
    void SetRank(const RankResult& rank);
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

    // The Profile view: a length profile's JSON file (written by --profile), drawn as time per
    // call against length with its table below (the fastest per length marked) and the
    // crossovers. A file that cannot be read or is no profile leaves no chart and shows its
    // message; false. Shown the first time without a file, the view opens the newest profile
    // file of this machine (the benchmark result file's tag) in the current directory.
    bool OpenProfile(const std::string& path);
    // The table below the Profile view's chart (hidden without a profile).
    QTableWidget* ProfileTableWidget() const { return profileTable_; }

    // The Machines view: how it reads a store (by default ReadStoreMatrix), the store it shows
    // (read with the loader; an error leaves no picture and shows its message; false) and its
    // workload (Bench1 or Bench2, read again from the store shown). Shown the first time without
    // a store, the view opens casewright-results.sqlite of the current directory when there is one.
    void SetMachineMatrixLoader(MachineMatrixLoader loader) { loader_ = std::move(loader); }
    bool OpenStore(const std::string& location);
    void SetMachinesWorkload(ChartWorkload workload);
    ChartWorkload MachinesWorkload() const { return machinesWorkload_; }

    void SetWorkload(ChartWorkload workload);
    ChartWorkload Workload() const { return data_.Workload; }
    void ShowView(ChartViewKind view);
    ChartViewKind CurrentView() const;

    // The data of the view shown as tab-separated text, its first line naming its columns (and
    // what its rows are ordered by); empty when it shows no chart.
    std::string ViewText() const;
    // Puts ViewText on the clipboard.
    void CopyData();
    // Writes the view shown as PNG or SVG by the name's extension, at the size its charts
    // need (PictureSize, as the batch pictures); raises Error.
    void SaveChart(const std::string& path) const;

    // Whether the view shown draws a chart (Copy and Save Chart have something to take).
    bool ShowsChart() const;

    // For tests and the integration: the charts and the text below them of a view, and the
    // scroll bar that moves through the rows its charts have no room for (hidden when all fit).
    QList<QChart*> Charts(ChartViewKind view) const;
    QScrollBar* RowScrollBar(ChartViewKind view) const;
    QString Note(ChartViewKind view) const;
    QWidget* Content(ChartViewKind view) const;
    QString StatusText() const;

private:
    struct Page {
        QWidget* Tab = nullptr;  // the scroll area below the view's own controls, if any
        QScrollArea* Scroll = nullptr;
        QWidget* Content = nullptr;
        QLabel* Note = nullptr;
        QScrollBar* Rows = nullptr;
        QList<QChart*> Charts;
        int RowCount = 0;
        int RowHeight = 0;  // the least a row gets
    };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Rebuild();
    void ShowCharts(Page& page, ViewCharts charts, bool error);
    // Shows as many rows of the page's charts as their plot area has room for, the scroll bar
    // for the rest.
    static void FitRows(Page& page);
    void SaveChartClicked();
    void OpenRunClicked();
    void CompareFilesClicked();
    void LatestTwoClicked();
    void AddMachinesControls();
    void OpenStoreClicked();
    void OpenDefaultStore();
    void AddProfileControls();
    void OpenProfileClicked();
    void OpenLatestProfile();
    void FillProfileTable();
    void SizeProfileParts();
    static std::optional<std::string> DefaultStorePath();
    // The message on the pages of the views drawn from `source`, the first of them shown.
    void ReportError(ChartViewEntry::Source source, const QString& message);
    // A size that fits the screen's available room, frame included, centred on it.
    void PlaceOnScreen();
    const ChartViewEntry& Shown() const;

    ChartWindowData data_;
    std::optional<std::string> oldPath_;
    std::optional<std::string> newPath_;
    std::string benchmarkFileName_;
    bool placed_ = false;
    MachineMatrixLoader loader_;
    std::optional<std::string> storeLocation_;
    ChartWorkload machinesWorkload_ = ChartWorkload::Bench1;
    bool defaultTried_ = false;
    bool profileTried_ = false;
    bool profileSized_ = false;  // the chart and the table have their first sizes

    QTabWidget* tabs_ = nullptr;
    QComboBox* workloadBox_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* storeEdit_ = nullptr;
    QLabel* workloadLabel_ = nullptr;
    QComboBox* machinesBox_ = nullptr;
    QPushButton* profileOpen_ = nullptr;
    QTableWidget* profileTable_ = nullptr;
    QSplitter* profileSplitter_ = nullptr;
    std::vector<Page> pages_;  // one per entry of ChartViews()
};

}  // namespace casewright
