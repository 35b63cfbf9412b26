#include "ui/MainUnit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QDir>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTextOption>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "benchmark/BenchmarkRecords.h"
#include "benchmark/BenchmarkRuns.h"
#include "benchmark/BenchmarkStartUp.h"
#include "benchmark/RankSession.h"
#include "form/CommandScope.h"
#include "form/MainFormStartUp.h"
#include "platform/AddressSpace.h"
#include "platform/Error.h"
#include "ui/BatchMode.h"
#include "ui/ControlWidgets.h"
#include "results/ChartData.h"
#include "results/RankReport.h"
#include "ui/RankSetText.h"
#include "ui/FiguresStatus.h"
#include "ui/HelpWindow.h"
#include "ui/RankDialog.h"
#include "ui/StopSignals.h"
#include "validation/ValidationRuns.h"

namespace casewright {

namespace {

// Qt crashes when memory runs out while it paints (a null image under an inactive painter), so
// a run paints only with this much address space to spare, and memory running out ends it with
// "Out of memory" instead.
constexpr std::size_t PaintRoom = 6u << 20;

// The stack of the thread a Rank of the window runs on: it ranks rounds and, without worker
// processes, times them, which needs a few pages of stack beside the strings' placement.
constexpr std::size_t RankThreadStackBytes = 1u << 20;

QString Text(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

void SetEditColour(QLineEdit* widget, EditColour colour) {
    QPalette palette = widget->palette();
    std::optional<Rgb> rgb = ColourValue(colour);
    palette.setColor(QPalette::Base, rgb ? QColor(rgb->Red, rgb->Green, rgb->Blue)
                                         : QApplication::palette().color(QPalette::ToolTipBase));
    widget->setPalette(palette);
}

// The report's tab stops, given in points, for a device of that many dots per inch.
QList<QTextOption::Tab> TabStopsAt(const std::vector<int>& points, int dotsPerInch) {
    QList<QTextOption::Tab> tabs;
    for (int p : points) tabs << QTextOption::Tab(p * dotsPerInch / 72.0, QTextOption::LeftTab);
    return tabs;
}

// Runs a click of a read-only edit: Qt's line edit has no click signal of its own. The handler
// runs once the edit has finished with the mouse release, so that what the handler selects and
// copies is not undone by the edit's own handling of the release.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, [this] { onClick_(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

TMainWindow::TMainWindow(std::vector<std::string> parameters, QWidget* parent)
    : QMainWindow(parent), parameters_(std::move(parameters)) {
    setObjectName("MainForm");
    const BatchSwitches switches = ParseBatchSwitches(parameters_);
    unattendedBatch_ = Unattended() && (switches.Benchmark || switches.Validate);
    form_ = std::make_unique<TMainForm>(*this);
    BindCommandScope();
    // SIGINT and SIGTERM stop a run after its current candidate, as Escape does, and close the
    // window as a close request does; the loop sees them through the handler's pipe.
    stopSignals_ = std::make_unique<StopSignals>(form_->Stop);
    auto* stopNotifier = new QSocketNotifier(stopSignals_->NotifyDescriptor(), QSocketNotifier::Read, this);
    connect(stopNotifier, &QSocketNotifier::activated, this, [this] {
        stopSignals_->Drain();
        StopSignalReceived();
    });
    setWindowTitle(Text(form_->Caption()));
    setWindowIcon(ProgramIconImage());

    auto* central = new QWidget(this);
    std::vector<QString> names;
    for (const std::string& item : form_->FunctionSelectionRadioGroup.Items()) names.push_back(Text(item));
    widgets_.Build(central, names);
    setCentralWidget(central);
    BindControls();
    resize(1009, 644);  // the design's size; fitted to the screen when first shown

    about_ = new TAboutForm(this);
    charts_ = new SessionCharts(
        this, session_, [this] { return form_->CommandRunning(); },
        [this](const std::string& message) { ShowMessage(message, "Casewright"); });
    chartsListening_.emplace(session_, *charts_);
    BindFiguresAndCharts();
    BindShortcuts();
}

void TMainWindow::BindShortcuts() {
    // Each key presses its tool bar button (through the button, so it runs as a click does and
    // is dropped while a command runs); the buttons' tooltips name the keys.
    const struct {
        QKeySequence Key;
        QAbstractButton* Button;
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_S), widgets_.SaveReportSpeedButton},
                {QKeySequence(Qt::CTRL | Qt::Key_P), widgets_.PrintReportSpeedButton}};
    for (const auto& key : keys) {
        auto* shortcut = new QShortcut(key.Key, this);
        QAbstractButton* button = key.Button;
        connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(); });
}

void TMainWindow::ShowHelp() {
    if (help_ == nullptr) {
        help_ = new HelpWindow(this);
        // Over the middle of the main window, inside the screen's free room.
        const QRect room = screen()->availableGeometry();
        const QSize outside = help_->size() + FrameMargins();
        const QPoint centre = frameGeometry().center();
        help_->move(std::clamp(centre.x() - outside.width() / 2, room.x(), std::max(room.x(), room.right() + 1 - outside.width())),
                    std::clamp(centre.y() - outside.height() / 2, room.y(), std::max(room.y(), room.bottom() + 1 - outside.height())));
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

QWidget* TMainWindow::HelpPage() const { return help_; }

bool TMainWindow::RemembersPlace() const { return parameters_.empty(); }

void TMainWindow::SavePlace() {
    if (!RemembersPlace()) return;
    if (isMaximized() || isFullScreen()) return;
    const std::unique_ptr<QSettings> settings = WindowSettings();
    settings->setValue("MainWindow/size", size());
    settings->setValue("MainWindow/position", pos());
}

TMainWindow::~TMainWindow() { form_->FormDestroy(); }

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    PlaceOnScreen();
    // A window manager frames the window only once it is shown, so the frame's real size is
    // known a little later (on a busy machine, seconds later): the window is fitted again until
    // the frame has come and been counted once, for at most ten seconds.
    auto* watch = new QTimer(this);
    QElapsedTimer since;
    since.start();
    connect(watch, &QTimer::timeout, this, [this, watch, since] {
        KeepFrameOnScreen();
        const bool framed = windowHandle() && windowHandle()->frameMargins().top() > 0;
        if (framed || since.elapsed() > 10000 || QGuiApplication::platformName() == "offscreen") {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start(100);
    KeepFrameOnScreen();
}

QSize TMainWindow::FrameMargins() const {
    const QSize known = frameGeometry().size() - size();
    if (known.width() > 0 || known.height() > 0) return known;
    // Not framed yet: a title bar of about two lines of the font and thin borders, so the
    // first placement is close to the final one.
    if (QGuiApplication::platformName() == "offscreen") return known;
    return QSize(8, 2 * fontMetrics().height() + 8);
}

void TMainWindow::PlaceOnScreen() {
    // The size and place the window had when it was last closed, inside the screen's free room.
    const std::unique_ptr<QSettings> settings = WindowSettings();
    const QSize size = settings->value("MainWindow/size").toSize();
    if (RemembersPlace() && size.isValid() && settings->contains("MainWindow/position")) {
        const QPoint place = settings->value("MainWindow/position").toPoint();
        const QRect room = screen()->availableGeometry();
        const QSize frame = FrameMargins();
        const QSize fitted = size.boundedTo(room.size() - frame).expandedTo(minimumSizeHint());
        resize(fitted);
        const QSize outside = fitted + frame;
        // pos() and move() name the frame's corner.
        move(std::clamp(place.x(), room.x(), std::max(room.x(), room.right() + 1 - outside.width())),
             std::clamp(place.y(), room.y(), std::max(room.y(), room.bottom() + 1 - outside.height())));
        return;
    }
    // Else the design's size, or what the contents ask for where a larger font needs more, but
    // no more than the screen's free room has for the window with its frame; centred there.
    const QRect room = screen()->availableGeometry();
    const QSize frame = FrameMargins();
    const QSize wanted = QSize(1009, 644).expandedTo(sizeHint());
    const QSize fitted = wanted.boundedTo(room.size() - frame).expandedTo(minimumSizeHint());
    resize(fitted);
    const QSize outside = fitted + frame;
    move(room.x() + std::max(0, (room.width() - outside.width()) / 2),
         room.y() + std::max(0, (room.height() - outside.height()) / 2));
}

void TMainWindow::KeepFrameOnScreen() {
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    const QRect room = screen()->availableGeometry();
    if (room.contains(frameGeometry())) return;
    const QSize frame = frameGeometry().size() - size();
    const QSize fitted = size().boundedTo(room.size() - frame).expandedTo(minimumSizeHint());
    resize(fitted);
    const QSize outside = fitted + frame;
    move(room.x() + std::max(0, (room.width() - outside.width()) / 2),
         room.y() + std::max(0, (room.height() - outside.height()) / 2));
}

void TMainWindow::Create() {
    ConnectValidationRuns(*form_);
    ConnectBenchmarkRuns(*form_, session_);
    RunHandler([this] { FormCreate(*form_, BenchmarkDataStartUp()); });
}

// Runs a binder with the control as its model class and the widget as its widget class, which
// FindControlWidgets has checked against the control's kind.
template <class Model, class Widget>
void TMainWindow::BindAs(void (TMainWindow::*bind)(Model&, Widget*), const ControlWidget& bound) {
    (this->*bind)(dynamic_cast<Model&>(*bound.Model), static_cast<Widget*>(bound.Widget));
}

void TMainWindow::BindControls() {
    form_->OnCaptionChanged = [this] { setWindowTitle(Text(form_->Caption())); };
    // Every control is bound to the widget of its name by the control's kind; a control
    // without its widget stops the window's creation with the control's name.
    for (const ControlWidget& bound : FindControlWidgets(form_->Controls(), *centralWidget())) {
        Control& model = *bound.Model;
        if (!model.Tooltip().empty()) bound.Widget->setToolTip(Text(model.Tooltip()));
        switch (model.Kind()) {
        case ControlKind::SpeedButton:
        case ControlKind::Button: BindAs(&TMainWindow::BindButton, bound); break;
        case ControlKind::CloseButton: BindAs(&TMainWindow::BindCloseButton, bound); break;
        case ControlKind::Edit: BindAs(&TMainWindow::BindEdit, bound); break;
        case ControlKind::CheckBox: BindAs(&TMainWindow::BindCheckBox, bound); break;
        case ControlKind::RadioGroup: BindAs(&TMainWindow::BindRadioGroup, bound); break;
        case ControlKind::ReportPane: BindAs(&TMainWindow::BindReport, bound); break;
        case ControlKind::Panel:
        case ControlKind::Label:
        case ControlKind::SaveDialog:
            break;  // fixed captions, nothing to follow
        }
    }
    form_->AboutSpeedButton.OnClick = [this] { AboutSpeedButtonClick(); };
    form_->RankSpeedButton.OnClick = [this] { RankSpeedButtonClick(); };
}

void TMainWindow::BindCloseButton(Button&, QAbstractButton* widget) {
    connect(widget, &QAbstractButton::clicked, this, &QWidget::close);
}

// A button's caption shows (a speed button has a picture instead), a click runs its handler.
void TMainWindow::BindButton(Button& model, QAbstractButton* widget) {
    if (model.Kind() != ControlKind::SpeedButton) {
        widget->setText(Text(model.Caption()));
        model.OnChanged = [&model, widget] { widget->setText(Text(model.Caption())); };
    }
    connect(widget, &QAbstractButton::clicked, this, [this, &model] { RunHandler([&model] { model.Click(); }); });
}

// An edit's text and background colour follow the form; an editable one reports typing back.
void TMainWindow::BindEdit(Edit& model, QLineEdit* widget) {
    auto mirror = [&model, widget] {
        if (widget->text() != Text(model.Text())) widget->setText(Text(model.Text()));
        SetEditColour(widget, model.Colour());
        if (model.AllSelected()) widget->selectAll();
    };
    mirror();
    model.OnChanged = mirror;
    widget->setReadOnly(model.ReadOnly());
    if (!model.ReadOnly())
        connect(widget, &QLineEdit::textEdited, this, [&model](const QString& text) { model.SetText(Bytes(text)); });
    widget->installEventFilter(new ClickFilter(widget, [this, &model] { RunHandler([&model] { model.Click(); }); }));
}

void TMainWindow::BindCheckBox(CheckBox& model, QCheckBox* widget) {
    widget->setChecked(model.Checked());
    model.OnChanged = [&model, widget] { widget->setChecked(model.Checked()); };
    connect(widget, &QCheckBox::toggled, this, [&model](bool checked) { model.SetChecked(checked); });
}

// A click sets the form's item index, which runs the selection handler when the index changes;
// code that sets the index moves the checked button. The group box holds the item buttons in a
// button group, by item index, inside a scroll area.
void TMainWindow::BindRadioGroup(RadioGroup& model, QGroupBox* widget) {
    QButtonGroup* buttons = widget->findChild<QButtonGroup*>();
    QScrollArea* scroll = widget->findChild<QScrollArea*>();
    if (buttons == nullptr || scroll == nullptr)
        throw Error("The widget of the radio group " + model.Name() + " has no item buttons in a scroll area");
    // The chosen item is scrolled into sight however it was chosen: a click, the arrow keys
    // (which move the check to the next item), or code (a run over the candidates).
    connect(buttons, &QButtonGroup::idToggled, scroll, [buttons, scroll](int id, bool checked) {
        if (checked && scroll->isVisible()) scroll->ensureWidgetVisible(buttons->button(id), 0, 0);
    });
    auto mirrorSelection = [&model, buttons] {
        QAbstractButton* button = buttons->button(model.ItemIndex());
        if (button != nullptr && !button->isChecked()) {
            button->setChecked(true);
        } else if (button == nullptr && buttons->checkedButton() != nullptr) {
            buttons->setExclusive(false);
            buttons->checkedButton()->setChecked(false);
            buttons->setExclusive(true);
        }
    };
    mirrorSelection();
    model.OnChanged = mirrorSelection;
    connect(buttons, &QButtonGroup::idClicked, this,
            [this, &model](int id) { RunHandler([&model, id] { model.SetItemIndex(id); }); });
}

void TMainWindow::BindReport(ReportPane& model, QPlainTextEdit* widget) {
    widget->setPlainText(Text(model.Lines().empty() ? std::string() : model.Lines()[0]));
    model.OnReportChanged = [this, &model, widget](const ReportChange& change) { MirrorReport(model, widget, change); };
    model.OnChanged = [this, &model, widget] { ApplyTabStops(model, widget); };
    connect(widget, &QPlainTextEdit::textChanged, this, [this, &model, widget] { ReportEditedByUser(model, widget); });
}

void TMainWindow::MirrorReport(const ReportPane& model, QPlainTextEdit* pane, const ReportChange& change) {
    if (mirroring_) return;
    mirroring_ = true;
    const auto& lines = model.Lines();
    if (change.Kind == ReportChangeKind::Added && lines.size() > 1) {
        pane->appendPlainText(Text(lines.back()));
    } else {
        QStringList all;
        for (const std::string& line : lines) all << Text(line);
        pane->setPlainText(all.join('\n'));
    }
    mirroring_ = false;
}

void TMainWindow::ReportEditedByUser(ReportPane& model, QPlainTextEdit* pane) {
    if (mirroring_) return;
    mirroring_ = true;
    const QString text = pane->toPlainText();
    std::vector<std::string> lines;
    if (!text.isEmpty())
        for (const QString& line : text.split('\n')) lines.push_back(Bytes(line));
    model.SetLines(std::move(lines));
    mirroring_ = false;
}

void TMainWindow::ApplyTabStops(const ReportPane& model, QPlainTextEdit* pane) {
    QTextOption option = pane->document()->defaultTextOption();
    option.setTabs(TabStopsAt(model.TabStops(), pane->logicalDpiX()));
    pane->document()->setDefaultTextOption(option);
}

void TMainWindow::AboutSpeedButtonClick() { about_->exec(); }

void TMainWindow::BindFiguresAndCharts() {
    BindFiguresDisplay(form_->Figures, widgets_.FiguresLabel, widgets_.WarningsLabel, widgets_.ReportRichEdit,
                       [this] { return batchRunning_; });
    connect(widgets_.ChartSpeedButton, &QToolButton::clicked, this, [this] { RunHandler([this] { ShowCharts(); }); });
    // The report's context menu has the pane's own entries and the chart window.
    QPlainTextEdit* report = widgets_.ReportRichEdit;
    report->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(report, &QWidget::customContextMenuRequested, this, [this, report](const QPoint& at) {
        QMenu* menu = ReportContextMenu(report, [this] { RunHandler([this] { ShowCharts(); }); },
                                        [this] { RunHandler([this] { RankSpeedButtonClick(); }); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(report->viewport()->mapToGlobal(at));  // a scroll area's menu point is the viewport's
    });
}

void TMainWindow::ShowCharts() { charts_->Show(form_->BenchmarkFileName); }

void TMainWindow::BindCommandScope() {
    form_->OnCommandStart = [this] {
        progressShown_ = false;
        qApp->installEventFilter(this);
    };
    form_->OnCommandEnd = [this] {
        // The input that came during the command meets the filter now, not the controls.
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
    };
}

void TMainWindow::RankSpeedButtonClick() {
    std::vector<std::string> names;
    for (const std::string& item : form_->FunctionSelectionRadioGroup.Items()) names.push_back(item);
    const int extra = static_cast<int>(MembersOfSet(RankSet{RankSetKind::Extra, 0, {}}).size());
    RankDialog dialog(this, names, form_->FunctionSelectionRadioGroup.ItemIndex(), std::random_device{}(), extra);
    // What "the fastest N" takes its order from: the newest benchmark JSON file beside the
    // benchmark result file, or one round of all candidates when there is none.
    const std::filesystem::path benchmarkFile(form_->BenchmarkFileName);
    const std::vector<std::string> latest =
        LatestJsonFiles(benchmarkFile.has_parent_path() ? benchmarkFile.parent_path().string() : std::string("."),
                        benchmarkFile.filename().string());
    dialog.SetFastestSource(latest.empty() ? std::string() : latest.back());
    if (dialog.exec() != QDialog::Accepted) return;
    RunRankChoice(dialog.Choice());
}

void TMainWindow::RunRankChoice(const RankChoice& choice) {
    const RankSet set = ParseRankSet(choice.Set);
    RankRunSettings settings = rankSettings_;
    settings.Seed = choice.Seed;
    settings.BudgetSeconds = choice.Seconds;
    // Escape and a close request stop the Rank after its round; a stop left over from before
    // does not.
    struct Running {
        TMainWindow& window;
        // The leaders' names may be longer than the field: they are cut rather than widen the
        // window.
        const QSizePolicy policy;
        explicit Running(TMainWindow& w) : window(w), policy(w.widgets_.ProgressLabel->sizePolicy()) {
            window.form_->Stop.Clear();
            window.rankRunning_ = true;
            window.widgets_.ProgressLabel->setSizePolicy(QSizePolicy::Ignored, policy.verticalPolicy());
        }
        ~Running() {
            window.rankRunning_ = false;
            window.form_->Stop.Clear();
            window.widgets_.ProgressLabel->clear();
            window.widgets_.ProgressLabel->setToolTip(QString());
            window.widgets_.ProgressLabel->setSizePolicy(policy);
        }
    } running(*this);
    ShowRankProgress(RankProgress{}, settings.BudgetSeconds);
    Repaint();

    // The Rank runs on a thread of its own, which talks to the worker processes and ranks
    // their rounds; this thread's loop goes on meanwhile: the window repaints, shows each
    // round and reads Escape and a close request, which stop the Rank after its round (a
    // worker that does not answer then is killed within seconds).
    const double budget = settings.BudgetSeconds;
    const std::string benchmarkFileName = form_->BenchmarkFileName;
    const std::string executable = ExecutableFileName();
    StopRequest& stop = form_->Stop;
    RankMembersSource source;
    std::optional<RankOutcome> result;
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            RankCallbacks callbacks;
            callbacks.StopRequested = [&stop] { return stop.Requested(); };
            // Every round is shown before the next starts, as the window shows each candidate
            // of a run; the rounds are timed in the workers, so the wait costs no measurement.
            callbacks.Progress = [this, budget](const RankProgress& p) {
                QMetaObject::invokeMethod(this, [this, &p, budget] { ShowRankProgress(p, budget); },
                                          Qt::BlockingQueuedConnection);
            };
            const std::vector<RankMember> members =
                GatherRankMembers(set, benchmarkFileName, settings, &source, callbacks.StopRequested);
            result.emplace(RunRankBeside(members, settings, callbacks, benchmarkFileName, executable));
        } catch (...) {
            failure = std::current_exception();
        }
        // After every call the thread queued: the window has shown all of them when it ends.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->setStackSize(RankThreadStackBytes);
    RequireAddressSpace(RankThreadStackBytes + PaintRoom);
    thread->start();
    loop.exec();
    thread->wait();
    if (failure) std::rethrow_exception(failure);
    const RankOutcome& outcome = *result;
    session_.RecordRank(outcome.Rank);

    const char separator = LocaleDecimalSeparator();
    std::string text = RankTableText(outcome.Rank, separator);
    if (set.Kind == RankSetKind::Copies)
        text.append("\n").append(AlignmentSentence(outcome.Rank, settings.Statistics, separator)).append("\n");
    if (set.Kind == RankSetKind::Fastest)
        text.append("\n").append(FastestSetSentence(set.Count, outcome.Rank.Members.size(), source.File)).append("\n");
    for (const std::string& line : source.PassedOver) text += "\nP" + line.substr(1) + ".";
    if (!source.PassedOver.empty()) text += "\n";
    if (const std::string note = RankFaultNote(outcome.Rank); !note.empty()) text += "\n" + note;
    text += "\nWritten to " + outcome.JsonFile + "\n";
    QProgressBar* bar = widgets_.Progress;
    bar->setValue(bar->maximum());
    bar->setFormat(Text((outcome.Rank.End == RankEnd::Stopped ? "Rank: stopped after " : "Rank: ") +
                        std::to_string(outcome.Rank.Rounds) + (outcome.Rank.Rounds == 1 ? " round in " : " rounds in ") +
                        ChartNumber(outcome.Rank.ElapsedSeconds, 1, separator) + " s")
                       .replace('%', "%%"));
    widgets_.ProgressLabel->clear();
    ShowRankResult(text);
}

void TMainWindow::ShowRankProgress(const RankProgress& progress, double budgetSeconds) {
    progressShown_ = true;
    QProgressBar* bar = widgets_.Progress;
    const int tenths = std::max(1, static_cast<int>(budgetSeconds * 10));
    bar->setRange(0, tenths);
    bar->setValue(std::min(tenths, static_cast<int>(progress.ElapsedSeconds * 10)));
    const char separator = LocaleDecimalSeparator();
    bar->setFormat(Text("Rank: round " + std::to_string(progress.Round) + ", " +
                        ChartNumber(progress.ElapsedSeconds, 1, separator) + " s of " +
                        ChartNumber(budgetSeconds, 0, separator) + " s")
                       .replace('%', "%%"));
    const std::string& bench1 = progress.Leader[Workload::Bench1];
    const std::string& bench2 = progress.Leader[Workload::Bench2];
    widgets_.ProgressLabel->setText(bench1.empty()      ? QString()
                                    : bench1 == bench2 ? Text("fastest " + bench1)
                                                       : Text("fastest " + bench1 + " / " + bench2));
    widgets_.ProgressLabel->setToolTip(
        bench1.empty() ? QString() : Text("The fastest so far: " + bench1 + " in Bench 1, " + bench2 + " in Bench 2"));
}

QWidget* TMainWindow::RankResultWindow() const { return rankText_ ? rankText_->window() : nullptr; }

void TMainWindow::ShowRankResult(const std::string& text) {
    if (rankText_ == nullptr) {
        // The table's columns line up in a fixed-pitch font, which the chart window's note
        // (proportional, wrapped) would not keep; its Rank view has the same figures as
        // charts and as tab-separated text.
        auto* window = new QWidget(this, Qt::Window);
        window->setObjectName("RankResultWindow");
        window->setWindowTitle("Casewright Rank");
        auto* layout = new QVBoxLayout(window);
        rankText_ = new QPlainTextEdit(window);
        rankText_->setObjectName("RankTableText");
        rankText_->setReadOnly(true);
        rankText_->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(font().pointSize());
        rankText_->setFont(fixed);
        layout->addWidget(rankText_, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        buttons->button(QDialogButtonBox::Close)->setText("&Close");
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        connect(escape, &QShortcut::activated, window, &QWidget::close);
        QPushButton* chart = buttons->addButton("Show Chart...", QDialogButtonBox::ActionRole);
        chart->setObjectName("RankShowChartButton");
        chart->setToolTip("The Rank view of the chart window: each candidate's median and interval");
        connect(chart, &QPushButton::clicked, this,
                [this] { RunHandler([this] { charts_->ShowRank(form_->BenchmarkFileName); }); });
        connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
        layout->addWidget(buttons);
    }
    // The sentence on code alignment has an en dash in UTF-8.
    rankText_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QWidget* window = rankText_->window();
    // As wide as the table's longest line and as high as its lines, within the screen's room.
    const QFontMetrics metrics(rankText_->font());
    int width = 0;
    int lines = 0;
    for (const QString& line : rankText_->toPlainText().split('\n')) {
        width = std::max(width, metrics.horizontalAdvance(line));
        ++lines;
    }
    const QRect room = screen()->availableGeometry();
    const QSize wanted(width + 6 * metrics.averageCharWidth(), (lines + 2) * metrics.lineSpacing() + 5 * fontMetrics().height());
    const QSize fitted = wanted.boundedTo(room.size() - QSize(16, 3 * fontMetrics().height()));
    window->resize(fitted);
    window->move(room.x() + std::max(0, (room.width() - fitted.width()) / 2),
                 room.y() + std::max(0, (room.height() - fitted.height()) / 2 - fontMetrics().height()));
    window->show();
    window->raise();
}

bool TMainWindow::Unattended() {
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

void TMainWindow::RunHandler(const std::function<void()>& handler) {
    // One command at a time: while it runs the window's input is dropped (Escape and a close
    // request stop a run instead), so nothing typed or clicked meanwhile runs after it. The
    // form's outermost command scope filters the input (BindCommandScope).
    bool ended = false;
    {
        const CommandScope command(*form_);
        try {
            handler();
        } catch (const std::exception& error) {
            if (unattendedBatch_) {
                std::fprintf(stderr, "casewright: %s\n", ErrorMessage(error).c_str());
                EndUnattendedRun(1);
                ended = true;
            } else {
                ShowMessage(ErrorMessage(error), "Casewright");
            }
        }
        // A handler may end with its window changes not yet shown.
        if (!ended) Repaint();
        if (!command.Outermost()) return;
    }
    // An open chart window shows the results the command added (the session told it of them
    // while the command ran).
    if (!ended) {
        try {
            charts_->Refresh();
        } catch (const std::exception& error) {
            ShowMessage(ErrorMessage(error), "Casewright");
        }
    }
    // A command without progress of its own leaves none of an earlier run on show.
    if (!progressShown_) ClearProgress();
    if (closeRequested_ && !batchRunning_ && !ended) {
        closeRequested_ = false;
        close();
    }
}

void TMainWindow::Repaint() {
    repaint();
    // During a command the window's input is read too, but only the filter sees it; outside
    // one, user input waits for the message loop.
    QCoreApplication::processEvents(form_->CommandRunning() ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
}

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!form_->CommandRunning() || !IsUserInput(event->type())) return QMainWindow::eventFilter(watched, event);
    // Input to other windows (a message box or dialog the command opened) goes through.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool toWindow = watched == windowHandle();
    if (!toWindow && (widget == nullptr || widget->window() != this)) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        RequestStop();
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* target = toWindow ? childAt(mouse->position().toPoint()) : widget;
        if (mouse->button() == Qt::LeftButton && target == widgets_.BitBtn1) RequestClose();
    }
    return true;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (form_->CommandRunning()) {
        RequestClose();
        event->ignore();
        return;
    }
    SavePlace();
    QMainWindow::closeEvent(event);
}

void TMainWindow::RequestStop() {
    if (form_->RunActive() || rankRunning_) form_->Stop.Request();
}

void TMainWindow::RequestClose() {
    RequestStop();
    closeRequested_ = true;
}

void TMainWindow::StopSignalReceived() {
    if (form_->CommandRunning()) {
        RequestClose();
    } else {
        close();
    }
}

void TMainWindow::EndUnattendedRun(int exitCode) {
    exitCode_ = exitCode;
    // Before the message loop runs (an error during creation) the program's entry sees the code.
    if (QThread::currentThread()->loopLevel() > 0) Quit(exitCode);
}

void TMainWindow::ShowMessage(const std::string& text, const std::string& caption) {
    if (unattendedBatch_) {
        // No person can answer a message box: tell it on standard error and go on.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Text(caption), Text(text), QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    box.exec();
}

void TMainWindow::CopyToClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(Text(text));
}

std::optional<SaveDialogAnswer> TMainWindow::AskSaveFileName(const SaveDialogRequest& request) {
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog shows each filter's text and lists the files that match the pattern the text
    // names in parentheses; Qt's file model compares names without regard to case, so *.txt
    // also lists *.TXT.
    QStringList filters;
    for (const SaveFileFilter& filter : request.Filters) filters << Text(filter.Text);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    dialog.setDirectory(Text(request.InitialDirectory));
    dialog.selectFile(Text(request.FileName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(request.Resizable);
    // A name typed without an extension gets the request's, or else the chosen filter's
    // ("Text files (*.txt)" gives ".txt"), so the saved file is one the filter lists.
    auto suffixOf = [&request](const QString& filter) {
        if (!request.DefaultExtension.empty()) return Text(request.DefaultExtension);
        const QString pattern = filter.section('(', 1).section(')', 0, 0).section(' ', 0, 0);
        return pattern.startsWith("*.") && !pattern.mid(2).contains(QLatin1Char('*')) ? pattern.mid(2) : QString();
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    return SaveDialogAnswer{Bytes(dialog.selectedFiles().first()), static_cast<std::size_t>(std::max<qsizetype>(chosen, 0))};
}

void TMainWindow::PrintReport(const std::vector<std::string>& lines, const std::string& documentTitle) {
    QPrinter printer(QPrinter::HighResolution);
    QString pdfFile = printOutputFile_;
    if (pdfFile.isEmpty() && QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer: the job goes to a PDF file the user names.
        SaveDialogRequest request;
        request.Filters = {{"PDF files (*.pdf)", "*.pdf"}};
        request.InitialDirectory = Bytes(QDir::currentPath());
        request.FileName = documentTitle + ".pdf";
        const std::optional<SaveDialogAnswer> answer = AskSaveFileName(request);
        if (!answer) return;
        pdfFile = Text(answer->FileName);
    }
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    }
    printer.setDocName(Text(documentTitle));
    printer.setCreator("Casewright");
    printer.setPrintRange(QPrinter::AllPages);

    // The pane's text with its font and tab stops, laid out over the printable area of each page.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(widgets_.ReportRichEdit->font());
    QTextOption option = widgets_.ReportRichEdit->document()->defaultTextOption();
    option.setTabs(TabStopsAt(form_->ReportRichEdit.TabStops(), printer.resolution()));
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    QStringList all;
    for (const std::string& line : lines) all << Text(line);
    document.setPlainText(all.join('\n'));
    document.setDocumentMargin(0);
    document.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    QPainter painter;
    if (!painter.begin(&printer)) throw Error("Printing failed: the printer could not be opened");
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage()) throw Error("Printing failed: no new page");
        painter.save();
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    painter.end();
}

void TMainWindow::PostBatchMessage() {
    QMetaObject::invokeMethod(this, "WMStartBatch", Qt::QueuedConnection);
}

void TMainWindow::Quit(int exitCode) { QCoreApplication::exit(exitCode); }

std::string TMainWindow::ExecutableFileName() { return Bytes(QCoreApplication::applicationFilePath()); }

std::vector<std::string> TMainWindow::CommandLineParameters() { return parameters_; }

void TMainWindow::ShowProgress(const RunProgress& progress) {
    // A candidate's start repaints the progress at once.
    if (!progress.Running.empty()) RequireAddressSpace(PaintRoom);
    progressShown_ = true;
    QProgressBar* bar = widgets_.Progress;
    bar->setRange(0, std::max(progress.Total, 1));
    bar->setValue(std::min(progress.Done, std::max(progress.Total, 1)));
    bar->setFormat(Text(ProgressText(progress)).replace('%', "%%"));
    widgets_.ProgressLabel->setText(progress.Finished ? QString() : Text(progress.Running));
    widgets_.ProgressLabel->setToolTip(widgets_.ProgressLabel->text());
    // The field names the candidate from its start, also in runs that repaint only after it.
    if (!progress.Running.empty()) {
        bar->repaint();
        widgets_.ProgressLabel->repaint();
    }
    if (batchRunning_ && !progress.Running.empty())
        std::fprintf(stderr, "%s %d/%d %s\n", progress.Command.c_str(), progress.Done + 1, progress.Total,
                     progress.Running.c_str());
}

void TMainWindow::ClearProgress() {
    widgets_.Progress->reset();
    widgets_.Progress->setFormat(QString());
    widgets_.ProgressLabel->clear();
}

void TMainWindow::WMStartBatch() {
    // The run starts only once the message loop runs: a repaint during the window's creation
    // may dispatch the posted message early, so it is posted again until the loop has begun.
    if (QThread::currentThread()->loopLevel() == 0) {
        PostBatchMessage();
        return;
    }
    const BatchSwitches switches = ParseBatchSwitches(parameters_);
    // A file that could not be deleted stays, and the next run appends to it; the program says
    // why, and a run that otherwise succeeds ends with 1.
    const std::vector<std::string> resultFiles = {form_->ValidationFileName, form_->BenchmarkFileName};
    const ResultFileDeletion deletion = switches.Clean ? DeleteResultFiles(resultFiles) : ResultFileDeletion{};
    const std::vector<UndeletedFile>& undeleted = deletion.Undeleted;
    Button* run = switches.Benchmark ? &form_->BenchmarkAllButton
                  : switches.Validate ? &form_->ValidateAllButton
                                      : nullptr;
    // Without a display and without a run there is no window to stay open for: the ending says
    // why the program ends, and what "C" did.
    if (run == nullptr && Unattended()) {
        const HeadlessEnding ending = EndingWithoutRun(parameters_, deletion, resultFiles);
        std::fprintf(stderr, "%s\n", ending.Message.c_str());
        EndUnattendedRun(ending.ExitCode);
        return;
    }
    if (switches.Clean) std::fprintf(stderr, "casewright: %s\n", DeletionText(deletion, resultFiles).c_str());
    if (run == nullptr) return;
    bool roomToPaint = false;
    RunHandler([&] {
        RequireAddressSpace(PaintRoom);
        roomToPaint = true;
    });
    if (!roomToPaint) return;
    show();
    raise();
    setEnabled(false);
    QCoreApplication::processEvents();
    setEnabled(true);
    batchRunning_ = true;
    BatchRunOutcome outcome;
    outcome.Benchmark = switches.Benchmark;
    outcome.ChartFile = switches.ChartFile;
    outcome.FilesUndeleted = !undeleted.empty();
    if (!switches.Benchmark) form_->JUnitFileName = switches.JUnitFile;
    RunHandler([&] {
        run->Click();
        outcome.Finished = true;
    });
    batchRunning_ = false;
    if (outcome.Finished) {
        outcome.Stopped = form_->RunStopped();
        outcome.Progress = ProgressText(form_->Progress());
        outcome.Signal = StopSignals::Received();
    }
    if (outcome.Finished && !outcome.Stopped) {
        outcome.Written.push_back(switches.Benchmark ? form_->BenchmarkFileName : form_->ValidationFileName);
        if (switches.Benchmark && !session_.LatestJsonFile().empty()) outcome.Written.push_back(session_.LatestJsonFile());
        if (!form_->JUnitFileName.empty()) outcome.Written.push_back(form_->JUnitFileName);
    }
    if (BatchChartWanted(outcome)) {
        try {
            SaveSessionChart(session_, switches.ChartFile, MainWindowChartStyle(*this));
            outcome.Written.push_back(switches.ChartFile);
        } catch (const std::exception& error) {
            outcome.ChartError = ErrorMessage(error);
        }
    }
    const BatchRunEnding ending = EndOfBatchRun(outcome);
    for (const std::string& line : ending.Messages) std::fprintf(stderr, "%s\n", line.c_str());
    if (!ending.ExitCode) {
        if (closeRequested_) close();
        return;
    }
    EndUnattendedRun(*ending.ExitCode);
}

}  // namespace casewright
