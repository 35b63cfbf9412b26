#include "ui/ChartWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <tuple>

#include "platform/Error.h"
#include "results/ProfileViewTable.h"
#include "results/ProfileReport.h"
#include "ui/ChartsProfile.h"
#include "ui/MachineMatrixChart.h"
#include "ui/StoreCommand.h"

namespace casewright {

namespace {

constexpr const char* NoRunText = "No results yet: run a benchmark, or open a benchmark JSON file.";

// The width of one chart beside another at least.
constexpr int MinimumChartWidth = 320;

// The size the window asks for where the screen has room.
constexpr QSize WantedSize(1200, 800);
// How long a window manager may take to frame the window, in milliseconds.
constexpr int FrameWait = 500;

// A run without candidates (the session before its first benchmark) shows the view's hint.
bool HasCandidates(const ChartWindowData& data) { return data.Run && !data.Run->Candidates.empty(); }

// The run must be present; the callers in the table test that first. Each condition excludes just
// the other workload, so the setting for both passes the two tests and gives Bench 1 before Bench
// 2.
std::vector<AlignmentView> AlignmentViews(const ChartWindowData& data) {
    std::vector<AlignmentView> views;
    if (data.Workload != ChartWorkload::Bench2) views.push_back(BuildAlignmentView(*data.Run, ChartWorkload::Bench1));
    if (data.Workload != ChartWorkload::Bench1) views.push_back(BuildAlignmentView(*data.Run, ChartWorkload::Bench2));
    return views;
}

// A painted picture on a page, filling it and scrolling by itself, so that its headings stay in
// view (see PaintedPicture), with its tooltips.
class PaintedView : public QAbstractScrollArea {
public:
    explicit PaintedView(PaintedPicture picture) : picture_(std::move(picture)) {
        setObjectName("PaintedPicture");
        setFrameShape(QFrame::NoFrame);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The viewport fills itself with the base colour, which shows wherever the window is
        // larger than the picture.
        viewport()->setAutoFillBackground(true);
        viewport()->setBackgroundRole(QPalette::Base);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // Small: the page fills the window with it (the note below it wraps, so the page asks its
    // parts for their height) and it scrolls, never the page.
    QSize sizeHint() const override { return minimumSizeHint(); }
    // The unit is the font's height: at 16 pixels this gives 128 by 80.
    QSize minimumSizeHint() const override { return QSize(8, 5) * fontMetrics().height(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        UpdateRanges();
    }
    // The whole viewport is repainted instead of having its pixels shifted, because the frozen
    // headings must stay where they are while the rest moves.
    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const Frozen f = FrozenParts();
        const int width = viewport()->width(), height = viewport()->height();
        // With StillTop 20, Top 50, Left 100 and the bars at 30 and 40, rows 0 to 19 do not move,
        // rows 20 to 49 move by 30 sideways right of column 100, the left column moves by 40
        // downwards below row 50, and the remaining area moves by both. The corner above the left
        // column stays still.
        const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // Each part of the window with the shift of the picture it shows.
        const struct {
            QRect Area;
            QPoint Shift;
        } parts[] = {
            {QRect(0, 0, width, f.StillTop), {0, 0}},
            {QRect(0, f.StillTop, f.Left, f.Top - f.StillTop), {0, 0}},
            {QRect(f.Left, f.StillTop, width - f.Left, f.Top - f.StillTop), {scrolled.x(), 0}},
            {QRect(0, f.Top, f.Left, height - f.Top), {0, scrolled.y()}},
            {QRect(f.Left, f.Top, width - f.Left, height - f.Top), scrolled},
        };
        for (const auto& part : parts) {
            // A part is empty when its heading is absent or was given up for lack of room.
            if (part.Area.isEmpty()) continue;
            // The area is moved into the picture's coordinates and cut to the picture's bounds, so
            // the painter function gets the rectangle it has to cover and nothing outside the
            // picture.
            const QRect shown = part.Area.translated(part.Shift).intersected(QRect(QPoint(0, 0), picture_.Size));
            if (shown.isEmpty()) continue;
            painter.save();
            // The clip is set before the translation, while the painter still works in window
            // coordinates; the other way round it would be shifted along with the picture. The
            // save and restore around them keep both from reaching the next part.
            painter.setClipRect(part.Area);
            painter.translate(-part.Shift);
            picture_.Paint(painter, shown);
            painter.restore();
        }
    }
    bool viewportEvent(QEvent* event) override {
        // A scroll bar that comes or goes changes the room.
        if (event->type() == QEvent::Resize) UpdateRanges();
        if (event->type() == QEvent::ToolTip && picture_.ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = picture_.ToolTip(PictureAt(help->pos()));
            // Hiding the tip removes one left over from the spot the mouse was on before.
            if (tip.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    struct Frozen {
        // StillTop is measured within Top: the rows above StillTop ignore both scroll bars, and
        // those from there to Top follow the horizontal one.
        int StillTop = 0, Top = 0, Left = 0;
    };
    // The headings kept in view where they leave room for the rest: those above at most two
    // thirds of the height, those on the left at most half the width.
    Frozen FrozenParts() const {
        Frozen f{picture_.StillTop, picture_.FrozenTop, picture_.FrozenLeft};
        // In a viewport 300 high, headings of 200 stay frozen, while 201 gives 603 against 600 and
        // both top bands scroll with the rest.
        if (3 * f.Top > 2 * viewport()->height()) f.StillTop = f.Top = 0;
        if (f.Left > viewport()->width() / 2) f.Left = 0;
        return f;
    }
    // Maps a window position to the picture, undoing the shifts of paintEvent; the two must be
    // changed together or tooltips will describe the wrong place. With Left 100 and the horizontal
    // bar at 30, column 99 stays 99 and column 100 becomes 130.
    QPoint PictureAt(QPoint at) const {
        const Frozen f = FrozenParts();
        if (at.y() < f.StillTop) return at;
        const int x = at.x() < f.Left ? at.x() : at.x() + horizontalScrollBar()->value();
        const int y = at.y() < f.Top ? at.y() : at.y() + verticalScrollBar()->value();
        return QPoint(x, y);
    }
    void UpdateRanges() {
        const QSize room = viewport()->size();
        for (auto [bar, page, whole] : {std::tuple{horizontalScrollBar(), room.width(), picture_.Size.width()},
                                        std::tuple{verticalScrollBar(), room.height(), picture_.Size.height()}}) {
            // A picture 1500 wide in a viewport of 1200 gives the range 0 to 300, and at 300 its
            // last column is at the right edge. Where the picture fits, the range is empty and the
            // bar goes away. The frozen parts need no allowance, as they cover the picture's first
            // rows and columns in place.
            bar->setRange(0, std::max(0, whole - page));
            bar->setPageStep(page);
            bar->setSingleStep(std::max(1, fontMetrics().height()));
        }
    }

    PaintedPicture picture_;
};

// One line of status that shortens itself in the middle to the room it has, the whole text then
// its tooltip.
class StatusLabel : public QLabel {
public:
    StatusLabel() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setContentsMargins(8, 0, 4, 0);
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    // Beside the tabs: the room they leave, so that they keep theirs whole.
    QSize sizeHint() const override {
        const auto* tabs = qobject_cast<const QTabWidget*>(parentWidget());
        if (!tabs) return QLabel::sizeHint();
        const int room = tabs->width() - tabs->tabBar()->sizeHint().width() - 2 * fontMetrics().averageCharWidth();
        return QSize(std::max(0, room), QLabel::sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
        setToolTip(shown == text() ? QString() : text());
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter, shown);
    }
};

// A chart on a page: it tells when its size changed (the rows it has room for change with it)
// and turns the wheel into the page's scrolling through the rows.
class RowsChartView : public QChartView {
public:
    RowsChartView(QChart* chart, QScrollBar* rows, std::function<void()> resized)
        : QChartView(chart), rows_(rows), resized_(std::move(resized)) {
        setObjectName("ChartView");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        resized_();
    }
    void wheelEvent(QWheelEvent* event) override {
        if (rows_->isVisible()) QApplication::sendEvent(rows_, event);
        else QChartView::wheelEvent(event);
    }

private:
    QScrollBar* rows_;
    std::function<void()> resized_;
};

// The Profile view's chart above its table: told when its height changes, so that the window
// can give the parts their first sizes once the splitter has its room.
class ResizeTellingSplitter : public QSplitter {
public:
    ResizeTellingSplitter(Qt::Orientation orientation, std::function<void()> resized)
        : QSplitter(orientation), resized_(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QSplitter::resizeEvent(event);
        resized_();
    }

private:
    std::function<void()> resized_;
};

}  // namespace

const std::vector<ChartViewEntry>& ChartViews() {
    static const std::vector<ChartViewEntry> views = {
        {ChartViewKind::Candidates, "Candidates", NoRunText, ChartViewEntry::FromRun,
         [](const ChartWindowData& d) {
             return HasCandidates(d) ? CandidatesCharts(BuildCandidatesView(*d.Run, d.Workload), d.Style) : ViewCharts{};
         },
         [](const ChartWindowData& d) {
             if (!HasCandidates(d)) return std::string();
             const CandidatesView view = BuildCandidatesView(*d.Run, d.Workload);
             return view.Rows.empty() ? std::string() : CandidatesViewText(view, d.Style.DecimalSeparator);
         }},
        {ChartViewKind::Alignment, "Alignment", NoRunText, ChartViewEntry::FromRun,
         [](const ChartWindowData& d) { return HasCandidates(d) ? AlignmentCharts(AlignmentViews(d), d.Style) : ViewCharts{}; },
         [](const ChartWindowData& d) {
             std::string text;
             if (HasCandidates(d)) {
                 for (const AlignmentView& view : AlignmentViews(d)) text += AlignmentViewText(view, d.Style.DecimalSeparator);
             }
             return text;
         }},
        {ChartViewKind::Compare, "Compare",
         "Choose two benchmark JSON files to compare, or the latest two of this machine.",
         ChartViewEntry::FromComparison,
         [](const ChartWindowData& d) {
             return d.Compare ? CompareCharts(*d.Compare, d.Style, d.Picture ? ChartUse::Picture : ChartUse::Window)
                              : ViewCharts{};
         },
         [](const ChartWindowData& d) {
             return d.Compare ? CompareViewText(*d.Compare, d.Style.DecimalSeparator) : std::string();
         }},
        {ChartViewKind::Rank, "Rank", "No Rank yet in this session: run Rank... from the tool bar or the report's menu.",
         ChartViewEntry::FromRank,
         [](const ChartWindowData& d) {
             return d.Rank ? RankCharts(BuildRankView(*d.Rank, d.Workload), d.Style) : ViewCharts{};
         },
         [](const ChartWindowData& d) {
             return d.Rank ? RankViewText(BuildRankView(*d.Rank, d.Workload), d.Style.DecimalSeparator) : std::string();
         }},
        {ChartViewKind::Profile, "Profile",
         "Open a length profile's JSON file (casewright --profile SET writes one) to see each member's time per call "
         "against the string's length.",
         ChartViewEntry::FromProfile,
         [](const ChartWindowData& d) {
             if (!d.Profile) return ViewCharts{};
             // The crossovers in words below the chart, in the window and in the picture.
             return ProfileCharts(BuildProfileView(d.Profile->Profile), d.Style,
                                  ProfileCrossoverText(d.Profile->Profile));
         },
         [](const ChartWindowData& d) {
             return d.Profile ? ProfileViewText(d.Profile->Profile, d.Style.DecimalSeparator) : std::string();
         }},
        {ChartViewKind::Machines, "Machines", "Open a results store to see candidates against machines.",
         ChartViewEntry::FromStore,
         [](const ChartWindowData& d) { return d.Matrix ? MachineMatrixCharts(*d.Matrix, d.Style) : ViewCharts{}; },
         [](const ChartWindowData& d) {
             return d.Matrix ? MachineMatrixText(*d.Matrix, d.Style.DecimalSeparator) : std::string();
         }},
    };
    return views;
}

namespace {

// Finds the position by searching, so the values of ChartViewKind need not follow the table's
// order. A kind without an entry throws.
int IndexOf(ChartViewKind kind) {
    const std::vector<ChartViewEntry>& views = ChartViews();
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i].Kind == kind) return static_cast<int>(i);
    }
    throw Error("The chart window has no such view.");
}

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Casewright Charts");
    auto* layout = new QVBoxLayout(this);
    // Thin margins: the room goes to the drawings.
    layout->setContentsMargins(6, 6, 6, 6);

    auto* bar = new QHBoxLayout;
    workloadLabel_ = new QLabel("Workload:");
    bar->addWidget(workloadLabel_);
    workloadBox_ = new QComboBox;
    workloadBox_->setObjectName("WorkloadBox");
    workloadBox_->addItems({"Bench 1 and Bench 2", "Bench 1", "Bench 2"});
    workloadBox_->setToolTip("The workload the views show; Candidates and Alignment show both side by side");
    bar->addWidget(workloadBox_);
    auto addButton = [&](const char* name, const char* text, const char* hint, auto slot) {
        auto* button = new QPushButton(text);
        button->setObjectName(name);
        button->setToolTip(hint);
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
        return button;
    };
    addButton("OpenRunButton", "Open Run...", "Show the Candidates and Alignment views of a benchmark JSON file",
              &ChartWindow::OpenRunClicked);
    addButton("CompareFilesButton", "Compare Files...", "Compare two benchmark JSON files, the older first",
              &ChartWindow::CompareFilesClicked);
    addButton("LatestTwoButton", "Latest Two", "Compare the two newest benchmark JSON files of this machine in the current directory",
              &ChartWindow::LatestTwoClicked);
    bar->addStretch();
    addButton("CopyButton", "Copy", "Copy the data of the view shown as tab-separated text", &ChartWindow::CopyData);
    addButton("SaveChartButton", "Save Chart...", "Save the view shown as a PNG or SVG picture", &ChartWindow::SaveChartClicked);
    layout->addLayout(bar);

    tabs_ = new QTabWidget;
    pages_.resize(ChartViews().size());
    for (std::size_t v = 0; v < pages_.size(); ++v) {
        Page& page = pages_[v];
        page.Tab = new QWidget;
        auto* tab = new QVBoxLayout(page.Tab);
        tab->setContentsMargins(0, 0, 0, 0);
        page.Scroll = new QScrollArea;
        page.Scroll->setWidgetResizable(true);
        page.Content = new QWidget;
        auto* content = new QVBoxLayout(page.Content);
        content->setContentsMargins(0, 0, 0, 0);
        // The chart views side by side, and the scroll bar through their rows.
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addLayout(new QHBoxLayout, 1);
        page.Rows = new QScrollBar(Qt::Vertical);
        page.Rows->setObjectName("RowScrollBar");
        page.Rows->setToolTip("Scrolls through the rows the window has no room for; the axis stays below them");
        page.Rows->hide();
        row->addWidget(page.Rows);
        content->addLayout(row, 1);
        connect(page.Rows, &QScrollBar::valueChanged, this, [this, v](int first) {
            const Page& shown = pages_[v];
            for (QChart* chart : shown.Charts) ShowRows(chart, first, shown.Rows->pageStep());
        });
        // The note below the drawing, outside what scrolls, so that it is always read whole.
        page.Note = new QLabel;
        page.Note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        page.Note->setWordWrap(true);
        page.Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        page.Note->setContentsMargins(4, 2, 4, 2);
        page.Scroll->setWidget(page.Content);
        page.Scroll->setFrameShape(QFrame::NoFrame);
        tab->addWidget(page.Scroll, 1);
        tab->addWidget(page.Note);
        tabs_->addTab(page.Tab, ChartViews()[v].Name);
    }
    layout->addWidget(tabs_, 1);
    // The status beside the tabs, where it takes no row from the drawings.
    status_ = new StatusLabel;
    status_->setObjectName("ChartStatus");
    tabs_->setCornerWidget(status_, Qt::TopRightCorner);

    connect(workloadBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetWorkload(static_cast<ChartWorkload>(index)); });
    AddMachinesControls();
    AddProfileControls();
    loader_ = ReadStoreMatrix;
    Rebuild();
}

void ChartWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placing happens on the first showing, so a window hidden and shown again keeps the place and
    // size the user gave it.
    if (placed_) return;
    placed_ = true;
    PlaceOnScreen();
    // A window manager frames the window after it is shown; once the frame is known, the
    // window is fitted again if the frame took more room than was kept for it.
    QTimer::singleShot(FrameWait, this, [this] {
        // Fitted again just when the framed window reaches past the screen's free area. The window
        // is the timer's context object, so the call is dropped if the window is destroyed before
        // then.
        if (!screen()->availableGeometry().contains(frameGeometry())) PlaceOnScreen();
    });
}

void ChartWindow::PlaceOnScreen() {
    // The wanted size, or less where the screen has less room: the frame the window manager
    // adds (title bar, borders) counted, so Copy and Save Chart stay on the screen. Before the
    // window is framed, room for a title bar of two lines and thin borders is kept.
    const QRect room = screen()->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    // A null difference means that no frame is known yet. At a font height of 16 the allowance is
    // 8 by 40.
    if (frame.isNull()) frame = QSize(8, 2 * fontMetrics().height() + 8);
    const QSize free = room.size() - frame;
    // The minimum is itself cut to the free room, so the result cannot exceed it. On a free area
    // of 1024 by 768 with a frame of 8 by 40, the wanted 1200 by 800 becomes 1016 by 728.
    const QSize fitted = WantedSize.boundedTo(free).expandedTo(minimumSizeHint().boundedTo(free));
    resize(fitted);
    const QSize outside = fitted + frame;
    // Centres the framed window: 1208 wide on 1920 starts 356 from the left. The lower bound of 0
    // keeps the top left corner visible if the frame is larger than the room.
    move(room.x() + std::max(0, (room.width() - outside.width()) / 2),
         room.y() + std::max(0, (room.height() - outside.height()) / 2));
}

void ChartWindow::SetStyle(const ChartStyle& style) {
    data_.Style = style;
    // The font is set before the rebuild, so that the new views are created under it.
    setFont(ChartFont(style));
    Rebuild();
}

void ChartWindow::SetRun(const ChartRun& run) {
    data_.Run = run;
    // An empty source marks results measured in this session and not read from a file.
    status_->setText(run.Source.empty() ? "This session's latest results." : "Results of " + QString::fromStdString(run.Source));
    Rebuild();
}

void ChartWindow::SetRank(const RankResult& rank) {
    data_.Rank = rank;
    Rebuild();
}

bool ChartWindow::OpenRun(const std::string& path) {
    try {
        SetRun(ReadChartRun(path));
        return true;
    } catch (const std::exception& error) {
        // The previous run is dropped, so that Copy and Save cannot hand out its data while the
        // page shows an error about another file.
        data_.Run.reset();
        // Must come before ReportError: a rebuild puts the usual hint into the note and would wipe
        // out the message.
        Rebuild();
        ReportError(ChartViewEntry::FromRun, error.what());
        return false;
    }
}

bool ChartWindow::OpenComparison(const std::string& oldPath, const std::string& newPath) {
    try {
        data_.Compare = ReadCompareView(oldPath, newPath, data_.Workload);
        // The paths are kept once reading has succeeded, so that SetWorkload can read the same
        // files for another workload.
        oldPath_ = oldPath;
        newPath_ = newPath;
        status_->setText("Comparing " + QString::fromStdString(oldPath) + " with " + QString::fromStdString(newPath));
        Rebuild();
        ShowView(ChartViewKind::Compare);
        return true;
    } catch (const std::exception& error) {
        data_.Compare.reset();
        oldPath_.reset();
        newPath_.reset();
        Rebuild();
        ReportError(ChartViewEntry::FromComparison, error.what());
        return false;
    }
}

bool ChartWindow::CompareLatest(const std::string& directory, const std::string& benchmarkFileName) {
    const std::vector<std::string> files = LatestJsonFiles(directory, benchmarkFileName);
    if (files.size() < 2) {
        data_.Compare.reset();
        Rebuild();
        const std::string stem = BenchmarkJsonStem(benchmarkFileName);
        ReportError(ChartViewEntry::FromComparison,
                    QString("Fewer than two benchmark JSON files %1_*.json in %2.")
                        .arg(QString::fromStdString(stem), QString::fromStdString(directory)));
        return false;
    }
    // The first file is passed as the old one, so LatestJsonFiles has to return the older of the
    // two first.
    return OpenComparison(files[0], files[1]);
}

void ChartWindow::SetWorkload(ChartWorkload workload) {
    // Leaves early when nothing changes, which avoids reading the files and building the pages for
    // nothing.
    if (workload == data_.Workload) return;
    data_.Workload = workload;
    // Without the blocker, setting the box would signal a change and call this method again. The
    // box is set here because the call may come from code as well as from the user.
    const QSignalBlocker block(workloadBox_);
    workloadBox_->setCurrentIndex(static_cast<int>(workload));
    // The comparison is the one part of the data made for a particular window workload; the run
    // and the rank are filtered again by the rebuild below.
    if (oldPath_ && newPath_) {
        try {
            data_.Compare = ReadCompareView(*oldPath_, *newPath_, data_.Workload);
        } catch (const std::exception&) {
            // The files changed since; the view keeps what it showed.
        }
    }
    Rebuild();
}

void ChartWindow::ShowView(ChartViewKind view) { tabs_->setCurrentIndex(IndexOf(view)); }

ChartViewKind ChartWindow::CurrentView() const { return Shown().Kind; }

const ChartViewEntry& ChartWindow::Shown() const {
    // The tab widget reports -1 when it has no current tab; that is taken as the first view.
    return ChartViews()[static_cast<std::size_t>(std::max(0, tabs_->currentIndex()))];
}

void ChartWindow::Rebuild() {
    for (std::size_t v = 0; v < pages_.size(); ++v) {
        const ChartViewEntry& entry = ChartViews()[v];
        ViewCharts charts = entry.Charts(data_);
        if (charts.Charts.empty() && !charts.Painted && charts.Note.isEmpty()) charts.Note = entry.EmptyText;
        ShowCharts(pages_[v], std::move(charts), false);
    }
    FillProfileTable();
}

void ChartWindow::ShowCharts(Page& page, ViewCharts charts, bool error) {
    auto* row = static_cast<QHBoxLayout*>(page.Content->layout()->itemAt(0)->layout()->itemAt(0)->layout());
    // Forgotten before they go: a view resized on the way fits no chart that is gone.
    page.Charts.clear();
    page.RowCount = 0;
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    page.RowCount = charts.Rows;
    page.RowHeight = std::max(1, charts.WindowRowHeight);
    page.Rows->hide();
    // Pictures and charts fill the page: a painted picture scrolls by itself, charts through
    // their rows with their axis in view. The page scrolls only sideways, where the window is
    // narrower than the charts need for their names and axes.
    const bool drawing = charts.Painted || !charts.Charts.empty();
    // Without a drawing the note (the view's hint, or why there is none) fills the page.
    page.Scroll->setVisible(drawing);
    auto* tab = static_cast<QVBoxLayout*>(page.Tab->layout());
    tab->setStretchFactor(page.Note, drawing ? 0 : 1);
    if (charts.Painted) row->addWidget(new PaintedView(std::move(*charts.Painted)), 1);
    Page* shown = &page;
    for (std::unique_ptr<QChart>& chart : charts.Charts) {
        page.Charts.push_back(chart.get());
        SetTopAxisVisible(chart.get(), false);
        // The view owns the chart.
        auto* view = new RowsChartView(chart.release(), page.Rows, [shown] { FitRows(*shown); });
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumWidth(std::max(MinimumChartWidth, charts.MinimumWidth));
        view->setMinimumHeight(charts.AroundHeight + std::min(3, std::max(1, charts.Rows)) * page.RowHeight);
        row->addWidget(view, 1);
    }
    page.Note->setText(charts.Note);
    // An empty note takes no room from the view.
    page.Note->setVisible(!charts.Note.isEmpty());
    page.Note->setStyleSheet(error ? "color: #C00000; font-weight: bold;" : "");
}

void ChartWindow::FitRows(Page& page) {
    if (page.Charts.empty() || page.RowCount <= 0) return;
    QChart* first = page.Charts.front();
    first->layout()->activate();
    const int room = static_cast<int>(first->plotArea().height());
    const int fit = std::max(1, room / page.RowHeight);
    QScrollBar* bar = page.Rows;
    if (fit >= page.RowCount) {
        bar->hide();
        const QSignalBlocker block(bar);
        bar->setValue(0);
        for (QChart* chart : page.Charts) ShowRows(chart, 0, 0);
        return;
    }
    const QSignalBlocker block(bar);
    bar->setRange(0, page.RowCount - fit);
    bar->setPageStep(fit);
    bar->setSingleStep(1);
    bar->show();
    for (QChart* chart : page.Charts) ShowRows(chart, bar->value(), fit);
}

// Writes the message on the pages drawn from the failed source and brings the first of them to the
// front. An error in a run file, for example, appears on Candidates and Alignment and selects
// Candidates.
void ChartWindow::ReportError(ChartViewEntry::Source source, const QString& message) {
    bool first = true;
    for (std::size_t v = 0; v < pages_.size(); ++v) {
        if (ChartViews()[v].DrawnFrom != source) continue;
        ViewCharts none;
        none.Note = message;
        ShowCharts(pages_[v], std::move(none), true);
        if (first) tabs_->setCurrentIndex(static_cast<int>(v));
        first = false;
    }
    status_->setText(message);
}

std::string ChartWindow::ViewText() const { return Shown().Text(data_); }

void ChartWindow::CopyData() {
    const std::string text = ViewText();
    // An empty text means that the view has no data, and the clipboard then keeps what it held.
    if (text.empty()) {
        status_->setText("Nothing to copy: the view shows no chart.");
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(text));
    status_->setText(QString("The %1 data are on the clipboard.").arg(Shown().Name));
}

constexpr char NoChartToSave[] = "The view shows no chart to save.";

bool ChartWindow::ShowsChart() const {
    const Page& page = pages_[static_cast<std::size_t>(std::max(0, tabs_->currentIndex()))];
    return !page.Charts.empty() || page.Content->findChild<QAbstractScrollArea*>("PaintedPicture") != nullptr;
}

void ChartWindow::SaveChart(const std::string& path) const {
    ChartWindowData data = data_;
    data.Picture = true;
    ViewCharts charts = Shown().Charts(data);
    if (charts.Charts.empty() && !charts.Painted) throw Error(NoChartToSave);
    SaveViewCharts(std::move(charts), path);
}

void ChartWindow::SaveChartClicked() {
    // Said before any dialog: there is nothing to choose a file for.
    if (!ShowsChart()) {
        status_->setText(NoChartToSave);
        QMessageBox::information(this, "Save Chart", NoChartToSave);
        return;
    }
    QString selected;
    const QString path = QFileDialog::getSaveFileName(
        this, "Save Chart", QString("UpperCase_%1.png").arg(Shown().Name),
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

namespace {

// The result files of the current directory with their whole names, kinds and dates, newest
// first; "Other File..." chooses one elsewhere. The path chosen, or "".
QString ChooseRunFile(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("OpenRunDialog");
    dialog.setWindowTitle("Open Run");
    auto* layout = new QVBoxLayout(&dialog);
    const QString directory = QDir::currentPath();
    auto* where = new QLabel("Result files in " + directory + ":");
    where->setWordWrap(true);
    layout->addWidget(where);
    auto* list = new QTreeWidget;
    list->setObjectName("RunFileList");
    list->setRootIsDecorated(false);
    list->setTextElideMode(Qt::ElideNone);
    list->setHeaderLabels({"Name", "Kind", "Date"});
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    for (const RunFileEntry& entry : RunFilesIn(directory.toStdString())) {
        auto* item = new QTreeWidgetItem(list, {QString::fromStdString(entry.Name), QString::fromStdString(entry.Kind),
                                                QString::fromStdString(entry.Date)});
        item->setToolTip(0, QDir(directory).absoluteFilePath(item->text(0)));
    }
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* open = buttons->addButton("&Open", QDialogButtonBox::AcceptRole);
    open->setObjectName("OpenRunFileButton");
    open->setEnabled(list->topLevelItemCount() > 0);
    QPushButton* other = buttons->addButton("Other &File...", QDialogButtonBox::ActionRole);
    other->setObjectName("OtherRunFileButton");
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QString chosen;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (list->currentItem()) chosen = QDir(directory).absoluteFilePath(list->currentItem()->text(0));
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemActivated, open, &QPushButton::click);
    QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
        const QString path = QFileDialog::getOpenFileName(&dialog, "Open Run", directory,
                                                          "Result JSON (*.json);;All files (*)");
        if (path.isEmpty()) return;
        chosen = path;
        dialog.accept();
    });
    // Wide enough for every column whole, as far as the screen allows.
    const int line = list->fontMetrics().height();
    int width = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        int column = list->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            column = std::max(column, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(c)));
        }
        width += column + line;
    }
    width += list->verticalScrollBar()->sizeHint().width() + line;
    const QSize wanted(width + 2 * line, std::min(24, std::max(8, list->topLevelItemCount() + 6)) * line * 3 / 2);
    const QSize room = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableSize();
    dialog.resize(wanted.boundedTo(room * 9 / 10));
    if (dialog.exec() != QDialog::Accepted) return {};
    return chosen;
}

}  // namespace

void ChartWindow::OpenRunClicked() {
    const QString path = ChooseRunFile(this);
    if (!path.isEmpty()) OpenRun(path.toStdString());
}

void ChartWindow::CompareFilesClicked() {
    const QString older = QFileDialog::getOpenFileName(this, "Older Benchmark Results", QDir::currentPath(),
                                                       "Benchmark JSON (*.json);;All files (*)");
    // Cancelling either dialog leaves the present comparison as it is.
    if (older.isEmpty()) return;
    const QString newer = QFileDialog::getOpenFileName(this, "Newer Benchmark Results", QDir::currentPath(),
                                                       "Benchmark JSON (*.json);;All files (*)");
    if (!newer.isEmpty()) OpenComparison(older.toStdString(), newer.toStdString());
}

void ChartWindow::LatestTwoClicked() {
    CompareLatest(QDir::currentPath().toStdString(), benchmarkFileName_);
}

// ---- The Machines view: a store, opened by its location, and its workload ----

namespace {

// A location as the window shows it: a password in a URI left out.
QString ShownLocation(const std::string& location) {
    QString shown = QString::fromStdString(location);
    const qsizetype scheme = shown.indexOf("://");
    // Without a scheme the location is a file path and is shown unchanged.
    if (scheme < 0) return shown;
    const qsizetype hostEnd = shown.indexOf('/', scheme + 3);
    // The search for the at sign runs backwards from the end of the host part, or from the end of
    // the text when no slash follows, so an at sign later in the path is not mistaken for it.
    const qsizetype at = shown.lastIndexOf('@', hostEnd < 0 ? -1 : hostEnd);
    const qsizetype colon = shown.indexOf(':', scheme + 3);
    // For user:pw@host the colon is 4 and the at sign 7 characters in, so 3 characters go and
    // user@host remains. In host:5432 there is no at sign, and in user@host:5432 the colon comes
    // after it, so a port stays.
    if (at > scheme && colon > scheme && colon < at) shown.remove(colon, at - colon);
    static const QRegularExpression password("([?&]password=)[^&]*");
    // A password given as a query parameter is replaced up to the next ampersand, and its name
    // stays visible.
    shown.replace(password, "\\1...");
    return shown;
}

}  // namespace

void ChartWindow::AddMachinesControls() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("Store:"));
    storeEdit_ = new QLineEdit;
    storeEdit_->setObjectName("StoreLocationEdit");
    storeEdit_->setPlaceholderText("an SQLite file, or postgresql://host/database");
    storeEdit_->setToolTip("The results store to show: Enter opens the location typed");
    storeEdit_->setMinimumWidth(16 * fontMetrics().averageCharWidth());
    bar->addWidget(storeEdit_, 1);
    auto* open = new QPushButton("Open Store...");
    open->setObjectName("OpenStoreButton");
    open->setToolTip("Choose an SQLite results store and show its candidates against its machines");
    bar->addWidget(open);
    bar->addWidget(new QLabel("Workload:"));
    machinesBox_ = new QComboBox;
    machinesBox_->setObjectName("MachinesWorkloadBox");
    machinesBox_->addItems({"Bench 1", "Bench 2"});
    machinesBox_->setToolTip("The workload whose times the Machines view compares");
    bar->addWidget(machinesBox_);
    bar->addStretch();
    static_cast<QVBoxLayout*>(pages_[IndexOf(ChartViewKind::Machines)].Tab->layout())->insertLayout(0, bar);

    connect(open, &QPushButton::clicked, this, &ChartWindow::OpenStoreClicked);
    connect(storeEdit_, &QLineEdit::returnPressed, this, [this] {
        if (!storeEdit_->text().trimmed().isEmpty()) OpenStore(storeEdit_->text().trimmed().toStdString());
    });
    connect(machinesBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetMachinesWorkload(index == 1 ? ChartWorkload::Bench2 : ChartWorkload::Bench1);
    });
    // The window's workload does not apply to a view that chooses its own.
    // A view that chooses its workload shows its own selector instead of the window's, so the
    // window shows one.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        // A profile has no workloads: the window's choice does not apply either.
        const bool own = Shown().DrawnFrom == ChartViewEntry::FromStore || Shown().DrawnFrom == ChartViewEntry::FromProfile;
        workloadBox_->setEnabled(!own);
        workloadBox_->setVisible(!own);
        workloadLabel_->setVisible(!own);
        if (Shown().Kind == ChartViewKind::Machines) OpenDefaultStore();
        if (Shown().Kind == ChartViewKind::Profile) OpenLatestProfile();
    });
    // The field starts on the default store, whether or not it exists yet.
    storeEdit_->setText(QDir::current().absoluteFilePath(DefaultStoreFile));
}

std::optional<std::string> ChartWindow::DefaultStorePath() {
    const QString path = QDir::current().absoluteFilePath(DefaultStoreFile);
    // A directory of that name does not count as a store.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path.toStdString();
}

void ChartWindow::OpenDefaultStore() {
    // Once: the first time the view is shown without a store.
    if (defaultTried_ || storeLocation_) return;
    defaultTried_ = true;
    if (const std::optional<std::string> store = DefaultStorePath()) {
        OpenStore(*store);
        return;
    }
    const Page& page = pages_[static_cast<std::size_t>(IndexOf(ChartViewKind::Machines))];
    page.Note->setText(QString("No results store here yet: %1 does not exist. Import result files into it with "
                               "casewright --import FILE..., or open another store.")
                           .arg(QDir::current().absoluteFilePath(DefaultStoreFile)));
}

bool ChartWindow::OpenStore(const std::string& location) {
    // A store opened by name: the default is not tried over it.
    defaultTried_ = true;
    storeEdit_->setText(QString::fromStdString(location));
    try {
        if (!loader_) throw Error("This program reads no results stores.");
        data_.Matrix = loader_(location, machinesWorkload_ == ChartWorkload::Bench2 ? "Bench2" : "Bench1");
        storeLocation_ = location;
        status_->setText("Candidates against machines of " + ShownLocation(location));
        Rebuild();
        ShowView(ChartViewKind::Machines);
        return true;
    } catch (const std::exception& error) {
        data_.Matrix.reset();
        storeLocation_.reset();
        Rebuild();
        ReportError(ChartViewEntry::FromStore, QString::fromStdString(ErrorMessage(error)));
        return false;
    }
}

void ChartWindow::SetMachinesWorkload(ChartWorkload workload) {
    // The matrix shows one workload at a time, so the setting for both is ignored.
    if (workload == ChartWorkload::Both || workload == machinesWorkload_) return;
    machinesWorkload_ = workload;
    const QSignalBlocker block(machinesBox_);
    machinesBox_->setCurrentIndex(workload == ChartWorkload::Bench2 ? 1 : 0);
    // The times are read for one workload, so the store is read again; this also brings the
    // Machines view to the front.
    if (storeLocation_) OpenStore(*storeLocation_);
}

void ChartWindow::OpenStoreClicked() {
    // The dialog starts at the store shown, else at the default store of the current directory.
    QString start = QDir::currentPath();
    // A database URI names no file, so in that case the dialog starts at the default store or,
    // without one, in the current directory.
    if (storeLocation_ && QFileInfo(QString::fromStdString(*storeLocation_)).isFile()) {
        start = QString::fromStdString(*storeLocation_);
    } else if (const std::optional<std::string> store = DefaultStorePath()) {
        start = QString::fromStdString(*store);
    }
    const QString path = QFileDialog::getOpenFileName(this, "Open Results Store", start,
                                                      "SQLite results store (*.sqlite *.db);;All files (*)");
    if (!path.isEmpty()) OpenStore(path.toStdString());
}

// ---- The Profile view: a length profile's file, its chart, its table ----

void ChartWindow::AddProfileControls() {
    Page& page = pages_[static_cast<std::size_t>(IndexOf(ChartViewKind::Profile))];
    auto* tab = static_cast<QVBoxLayout*>(page.Tab->layout());
    // On the window's bar, in the place of the workload (a profile has none), while the view is
    // shown: the chart keeps the row a bar of its own would take. The file shown is the status.
    profileOpen_ = new QPushButton("Open Profile...");
    profileOpen_->setObjectName("OpenProfileButton");
    profileOpen_->setToolTip("Show a length profile's JSON file: time per call against length, its table and crossovers");
    auto* bar = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    bar->insertWidget(bar->indexOf(workloadBox_) + 1, profileOpen_);
    profileOpen_->hide();
    // The chart above, the table below: the user moves the boundary; the chart has the larger part.
    profileTable_ = new QTableWidget;
    profileTable_->setObjectName("ProfileTable");
    profileTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    profileTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    profileTable_->verticalHeader()->hide();
    profileTable_->setWordWrap(false);
    profileTable_->setToolTip("Time per call in ns [95 % interval] per length; * marks the fastest, "
                              "groups the members the rounds cannot tell apart");
    // Compact rows: the chart above needs the height more.
    profileTable_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 4 / 3);
    profileTable_->hide();
    auto* splitter = new ResizeTellingSplitter(Qt::Vertical, [this] { SizeProfileParts(); });
    profileSplitter_ = splitter;
    splitter->setObjectName("ProfileSplitter");
    splitter->setChildrenCollapsible(false);
    const int scrollAt = tab->indexOf(page.Scroll);
    tab->removeWidget(page.Scroll);
    splitter->addWidget(page.Scroll);
    splitter->addWidget(profileTable_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    tab->insertWidget(scrollAt, splitter, 1);
    connect(profileOpen_, &QPushButton::clicked, this, &ChartWindow::OpenProfileClicked);
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this] { profileOpen_->setVisible(Shown().Kind == ChartViewKind::Profile); });
}

void ChartWindow::FillProfileTable() {
    if (!profileTable_) return;
    profileTable_->clear();
    if (!data_.Profile) {
        profileTable_->setRowCount(0);
        profileTable_->setColumnCount(0);
        profileTable_->hide();
        return;
    }
    const ProfileTable table = BuildProfileTable(data_.Profile->Profile, data_.Style.DecimalSeparator);
    profileTable_->setColumnCount(static_cast<int>(table.Header.size()));
    profileTable_->setRowCount(static_cast<int>(table.Rows.size()));
    QStringList header;
    for (const std::string& cell : table.Header) header << QString::fromStdString(cell);
    profileTable_->setHorizontalHeaderLabels(header);
    QFont bold = profileTable_->font();
    bold.setBold(true);
    const std::vector<ProfileMember>& members = data_.Profile->Profile.Members;
    for (int r = 0; r < static_cast<int>(table.Rows.size()); ++r) {
        const ProfileTableRow& row = table.Rows[static_cast<std::size_t>(r)];
        auto* length = new QTableWidgetItem(QString::number(row.Length));
        length->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        profileTable_->setItem(r, 0, length);
        for (std::size_t m = 0; m < row.Cells.size(); ++m) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(row.Cells[m]));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setToolTip(QString::fromStdString(members[m].Name));
            if (row.Fastest == m) cell->setFont(bold);
            profileTable_->setItem(r, static_cast<int>(m) + 1, cell);
        }
        const int after = static_cast<int>(row.Cells.size()) + 1;
        profileTable_->setItem(
            r, after, new QTableWidgetItem(row.Fastest ? QString::fromStdString(members[*row.Fastest].Name) : QString("-")));
        profileTable_->setItem(r, after + 1, new QTableWidgetItem(QString::fromStdString(row.Groups)));
    }
    profileTable_->verticalHeader()->setDefaultSectionSize(profileTable_->fontMetrics().height() * 4 / 3);
    profileTable_->resizeColumnsToContents();
    profileTable_->show();
    profileSized_ = false;
    SizeProfileParts();
}

void ChartWindow::SizeProfileParts() {
    // Once for each profile shown, when the splitter has its room: the table as high as its rows
    // need, at most a quarter of the room (three rows at least), the chart the rest. The user
    // moves the boundary from there.
    if (profileSized_ || !profileTable_->isVisibleTo(this) || profileSplitter_->height() <= 0) return;
    const int room = profileSplitter_->height() - profileSplitter_->handleWidth();
    const int row = profileTable_->verticalHeader()->defaultSectionSize();
    const int frame = 2 * profileTable_->frameWidth() + profileTable_->horizontalHeader()->sizeHint().height() +
                      profileTable_->horizontalScrollBar()->sizeHint().height();
    const int whole = frame + row * profileTable_->rowCount();
    const int table = std::min(whole, std::max(frame + 3 * row, room / 4));
    profileSplitter_->setSizes({std::max(0, room - table), table});
    profileSized_ = true;
}

bool ChartWindow::OpenProfile(const std::string& path) {
    // A file opened by name: the newest is not looked for over it.
    profileTried_ = true;
    try {
        RunResults run = ReadBenchmarkJson(path);
        if (run.Context.Kind != RunKind::Profile)
            throw Error(path + " is no length profile's file: " +
                        (run.Context.Kind == RunKind::Rank ? "a Rank wrote it" : "a benchmark run wrote it") +
                        " (casewright --profile SET writes one)");
        if (run.Profile.Members.empty() || run.Profile.Lengths.empty())
            throw Error(path + " holds no member's figures at any length");
        data_.Profile = std::move(run);
        status_->setText("Length profile of " + QString::fromStdString(path));
        Rebuild();
        ShowView(ChartViewKind::Profile);
        return true;
    } catch (const std::exception& error) {
        data_.Profile.reset();
        Rebuild();
        ReportError(ChartViewEntry::FromProfile, QString::fromStdString(ErrorMessage(error)));
        return false;
    }
}

void ChartWindow::OpenLatestProfile() {
    // Once: the first time the view is shown without a file.
    if (profileTried_ || data_.Profile) return;
    profileTried_ = true;
    const std::string directory = QDir::currentPath().toStdString();
    if (!benchmarkFileName_.empty()) {
        if (const std::optional<std::string> newest = LatestProfileFile(directory, benchmarkFileName_)) {
            OpenProfile(*newest);
            return;
        }
    }
}

void ChartWindow::OpenProfileClicked() {
    const QString path = QFileDialog::getOpenFileName(this, "Open Length Profile", QDir::currentPath(),
                                                      "Length profile JSON (*_Profile_*.json);;JSON (*.json);;All files (*)");
    if (!path.isEmpty()) OpenProfile(path.toStdString());
}

// The charts belong to their views and last until the page is next filled.
QList<QChart*> ChartWindow::Charts(ChartViewKind view) const { return pages_[IndexOf(view)].Charts; }

QScrollBar* ChartWindow::RowScrollBar(ChartViewKind view) const { return pages_[IndexOf(view)].Rows; }

QString ChartWindow::Note(ChartViewKind view) const { return pages_[IndexOf(view)].Note->text(); }

QWidget* ChartWindow::Content(ChartViewKind view) const { return pages_[IndexOf(view)].Content; }

QString ChartWindow::StatusText() const { return status_->text(); }

}  // namespace casewright
