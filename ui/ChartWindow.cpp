#include "ui/ChartWindow.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "platform/Error.h"

namespace casewright {

namespace {

constexpr const char* ViewNames[] = {"Candidates", "Alignment", "Compare"};
constexpr const char* EmptyTexts[] = {
    "No results yet: run a benchmark, or open a benchmark JSON file.",
    "No results yet: run a benchmark, or open a benchmark JSON file.",
    "Choose two benchmark JSON files to compare, or the latest two of this machine."};

// The width of one chart beside another at least.
constexpr int MinimumChartWidth = 520;

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Casewright Charts");
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("Workload:"));
    workloadBox_ = new QComboBox;
    workloadBox_->addItems({"Bench 1 and Bench 2", "Bench 1", "Bench 2"});
    workloadBox_->setToolTip("The workload the views show; Candidates and Alignment show both side by side");
    bar->addWidget(workloadBox_);
    auto addButton = [&](const char* text, const char* hint, auto slot) {
        auto* button = new QPushButton(text);
        button->setToolTip(hint);
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
        return button;
    };
    addButton("Open Run...", "Show the Candidates and Alignment views of a benchmark JSON file",
              &ChartWindow::OpenRunClicked);
    addButton("Compare Files...", "Compare two benchmark JSON files, the older first",
              &ChartWindow::CompareFilesClicked);
    addButton("Latest Two", "Compare the two newest benchmark JSON files of this machine in the current directory",
              &ChartWindow::LatestTwoClicked);
    bar->addStretch();
    addButton("Copy", "Copy the data of the view shown as tab-separated text", &ChartWindow::CopyData);
    addButton("Save Chart...", "Save the view shown as a PNG or SVG picture", &ChartWindow::SaveChartClicked);
    layout->addLayout(bar);

    tabs_ = new QTabWidget;
    for (int v = 0; v < 3; ++v) {
        Page& page = pages_[v];
        page.Scroll = new QScrollArea;
        page.Scroll->setWidgetResizable(true);
        page.Content = new QWidget;
        auto* content = new QVBoxLayout(page.Content);
        content->addLayout(new QHBoxLayout);  // the chart views
        page.Note = new QLabel;
        page.Note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        page.Note->setWordWrap(true);
        content->addWidget(page.Note);
        page.Scroll->setWidget(page.Content);
        tabs_->addTab(page.Scroll, ViewNames[v]);
    }
    layout->addWidget(tabs_, 1);
    status_ = new QLabel;
    status_->setWordWrap(true);
    layout->addWidget(status_);

    connect(workloadBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetWorkload(static_cast<ChartWorkload>(index)); });
    resize(1200, 800);
    Rebuild();
}

void ChartWindow::SetStyle(const ChartStyle& style) {
    style_ = style;
    setFont(ChartFont(style));
    Rebuild();
}

void ChartWindow::SetRun(const ChartRun& run) {
    run_ = run;
    status_->setText(run.Source.empty() ? "This session's latest results." : "Results of " + QString::fromStdString(run.Source));
    Rebuild();
}

bool ChartWindow::OpenRun(const std::string& path) {
    try {
        SetRun(ReadChartRun(path));
        return true;
    } catch (const std::exception& error) {
        run_.reset();
        Rebuild();
        ReportError(pages_[0], error.what());
        ReportError(pages_[1], error.what());
        tabs_->setCurrentIndex(0);
        return false;
    }
}

bool ChartWindow::OpenComparison(const std::string& oldPath, const std::string& newPath) {
    try {
        compare_ = ReadCompareView(oldPath, newPath, workload_);
        oldPath_ = oldPath;
        newPath_ = newPath;
        status_->setText("Comparing " + QString::fromStdString(oldPath) + " with " + QString::fromStdString(newPath));
        Rebuild();
        tabs_->setCurrentIndex(2);
        return true;
    } catch (const std::exception& error) {
        compare_.reset();
        oldPath_.reset();
        newPath_.reset();
        Rebuild();
        ReportError(pages_[2], error.what());
        tabs_->setCurrentIndex(2);
        return false;
    }
}

bool ChartWindow::CompareLatest(const std::string& directory, const std::string& benchmarkFileName) {
    const std::vector<std::string> files = LatestJsonFiles(directory, benchmarkFileName);
    if (files.size() < 2) {
        compare_.reset();
        Rebuild();
        const std::string stem = BenchmarkJsonStem(benchmarkFileName);
        ReportError(pages_[2], QString("Fewer than two benchmark JSON files %1_*.json in %2.")
                                   .arg(QString::fromStdString(stem), QString::fromStdString(directory)));
        tabs_->setCurrentIndex(2);
        return false;
    }
    return OpenComparison(files[0], files[1]);
}

void ChartWindow::SetWorkload(ChartWorkload workload) {
    if (workload == workload_) return;
    workload_ = workload;
    const QSignalBlocker block(workloadBox_);
    workloadBox_->setCurrentIndex(static_cast<int>(workload));
    if (oldPath_ && newPath_) {
        try {
            compare_ = ReadCompareView(*oldPath_, *newPath_, workload_);
        } catch (const std::exception&) {
            // The files changed since; the view keeps what it showed.
        }
    }
    Rebuild();
}

void ChartWindow::ShowView(ChartViewKind view) { tabs_->setCurrentIndex(static_cast<int>(view)); }

ChartViewKind ChartWindow::CurrentView() const { return static_cast<ChartViewKind>(tabs_->currentIndex()); }

ViewCharts ChartWindow::ChartsOf(ChartViewKind view) const {
    switch (view) {
        case ChartViewKind::Candidates:
            if (run_) return CandidatesCharts(BuildCandidatesView(*run_, workload_), style_);
            break;
        case ChartViewKind::Alignment:
            if (run_) {
                std::vector<AlignmentView> views;
                if (workload_ != ChartWorkload::Bench2) views.push_back(BuildAlignmentView(*run_, ChartWorkload::Bench1));
                if (workload_ != ChartWorkload::Bench1) views.push_back(BuildAlignmentView(*run_, ChartWorkload::Bench2));
                return AlignmentCharts(views, style_);
            }
            break;
        case ChartViewKind::Compare:
            if (compare_) return CompareCharts(*compare_, style_);
            break;
    }
    return {};
}

void ChartWindow::Rebuild() {
    for (int v = 0; v < 3; ++v) {
        ViewCharts charts = ChartsOf(static_cast<ChartViewKind>(v));
        if (charts.Charts.empty()) charts.Note = EmptyTexts[v];
        ShowCharts(pages_[v], std::move(charts), false);
    }
}

void ChartWindow::ShowCharts(Page& page, ViewCharts charts, bool error) {
    auto* row = static_cast<QHBoxLayout*>(page.Content->layout()->itemAt(0)->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    page.Charts.clear();
    for (std::unique_ptr<QChart>& chart : charts.Charts) {
        page.Charts.push_back(chart.get());
        auto* view = new QChartView(chart.release());  // the view owns the chart
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumWidth(MinimumChartWidth);
        view->setMinimumHeight(charts.Height);
        row->addWidget(view);
    }
    page.Note->setText(charts.Note);
    page.Note->setStyleSheet(error ? "color: #C00000; font-weight: bold;" : "");
}

void ChartWindow::ReportError(Page& page, const QString& message) {
    ViewCharts none;
    none.Note = message;
    ShowCharts(page, std::move(none), true);
    status_->setText(message);
}

std::string ChartWindow::ViewText() const {
    const char sep = style_.DecimalSeparator;
    switch (CurrentView()) {
        case ChartViewKind::Candidates:
            if (run_) return CandidatesViewText(BuildCandidatesView(*run_, workload_), sep);
            break;
        case ChartViewKind::Alignment:
            if (run_) {
                std::string text;
                if (workload_ != ChartWorkload::Bench2) text += AlignmentViewText(BuildAlignmentView(*run_, ChartWorkload::Bench1), sep);
                if (workload_ != ChartWorkload::Bench1) text += AlignmentViewText(BuildAlignmentView(*run_, ChartWorkload::Bench2), sep);
                return text;
            }
            break;
        case ChartViewKind::Compare:
            if (compare_) return CompareViewText(*compare_, sep);
            break;
    }
    return {};
}

void ChartWindow::CopyData() {
    const std::string text = ViewText();
    if (text.empty()) {
        status_->setText("Nothing to copy: the view shows no chart.");
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(text));
    status_->setText(QString("The %1 data are on the clipboard.").arg(ViewNames[tabs_->currentIndex()]));
}

void ChartWindow::SaveChart(const std::string& path) const {
    ViewCharts charts = ChartsOf(CurrentView());
    if (charts.Charts.empty()) throw Error("The view shows no chart to save.");
    // As wide as shown when the window is wider than the charts' own width.
    const int shown = isVisible() ? pages_[tabs_->currentIndex()].Scroll->viewport()->width() : 0;
    const int width = std::max(SaveWidth(charts), shown);
    SaveViewCharts(std::move(charts), width, path);
}

void ChartWindow::SaveChartClicked() {
    QString selected;
    const QString path = QFileDialog::getSaveFileName(
        this, "Save Chart", QString("UpperCase_%1.png").arg(ViewNames[tabs_->currentIndex()]),
        "PNG image (*.png);;SVG image (*.svg)", &selected);
    if (path.isEmpty()) return;
    QString file = path;
    if (!file.endsWith(".png", Qt::CaseInsensitive) && !file.endsWith(".svg", Qt::CaseInsensitive)) {
        file += selected.startsWith("SVG") ? ".svg" : ".png";
    }
    try {
        SaveChart(file.toStdString());
        status_->setText("Saved " + file);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "Save Chart", error.what());
    }
}

void ChartWindow::OpenRunClicked() {
    const QString path = QFileDialog::getOpenFileName(this, "Open Benchmark Results", QDir::currentPath(),
                                                      "Benchmark JSON (*.json);;All files (*)");
    if (!path.isEmpty()) OpenRun(path.toStdString());
}

void ChartWindow::CompareFilesClicked() {
    const QString older = QFileDialog::getOpenFileName(this, "Older Benchmark Results", QDir::currentPath(),
                                                       "Benchmark JSON (*.json);;All files (*)");
    if (older.isEmpty()) return;
    const QString newer = QFileDialog::getOpenFileName(this, "Newer Benchmark Results", QDir::currentPath(),
                                                       "Benchmark JSON (*.json);;All files (*)");
    if (!newer.isEmpty()) OpenComparison(older.toStdString(), newer.toStdString());
}

void ChartWindow::LatestTwoClicked() {
    CompareLatest(QDir::currentPath().toStdString(), benchmarkFileName_);
}

QList<QChart*> ChartWindow::Charts(ChartViewKind view) const { return pages_[static_cast<int>(view)].Charts; }

QString ChartWindow::Note(ChartViewKind view) const { return pages_[static_cast<int>(view)].Note->text(); }

QWidget* ChartWindow::Content(ChartViewKind view) const { return pages_[static_cast<int>(view)].Content; }

QString ChartWindow::StatusText() const { return status_->text(); }

}  // namespace casewright
