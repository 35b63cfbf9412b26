// The main window on small screens with a normal and a large font: it opens inside the screen,
// leaves room for a title bar and a panel, and every control lies whole inside the window at
// the size it opens with, at its minimum size and at the room the screen leaves. Each case has
// an application of its own on an offscreen screen of the case's size; the renderings are saved
// in the build directory.
//
// The same on a real X server with a window manager (Xvfb and openbox, when installed): there
// the frame and title bar are the window manager's, known only once it has framed the window,
// and the window with its frame must lie inside the screen's free room. Each case starts its
// own Xvfb on a free display and openbox on it; the screen with the framed window is saved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QRadioButton>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "ui/ChartWindow.h"
#include "ui/FiguresStatus.h"
#include "ui/RankDialog.h"
#include "ui/MainUnit.h"
#include "support/ProcessHelpers.h"
#include "tests/ui/ProfileFixture.h"
#include "tests/ui/UiTestSupport.h"

namespace casewright {
namespace {

struct ScreenCase {
    const char* Name;
    int Width, Height;  // the screen in device pixels
    std::vector<std::pair<const char*, const char*>> Environment;
};

// What a title bar and a desktop panel take from the screen's height, in device pixels.
constexpr int TitleAndPanel = 60;

std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.Name; }

// What a child on a real X server says when the window manager never framed its window.
constexpr const char* NotFramed = "the window manager did not frame the window";

// Names the case a child process runs.
constexpr const char* ChildCaseVariable = "CASEWRIGHT_WINDOW_FIT_CASE";
// Set for a child that runs on a real X server (DISPLAY) instead of the offscreen platform.
constexpr const char* RealXVariable = "CASEWRIGHT_WINDOW_FIT_REAL_X";

// The program of that name in PATH, or nothing.
std::optional<std::string> FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t end = std::min(all.find(':', at), all.size());
        const std::string candidate = all.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// A program started for a test, ended (SIGTERM, then waited for) when the object goes.
class StartedProgram {
public:
    // Starts `argv` with the extra environment; `keepOpen` is a descriptor the program
    // inherits (all others it gets as the test has them).
    StartedProgram(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> environment,
                   int keepOpen = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            if (keepOpen >= 0) ::fcntl(keepOpen, F_SETFD, 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // A program that ignores the request is killed.
        if (!testing::WaitUntil(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
            testing::KillAndReap(pid_);
    }
    bool Started() const { return pid_ > 0; }
    // Whether it still runs.
    bool Running() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// An X server of its own (Xvfb on a free display, the screen of the case's size) with the
// openbox window manager on it.
class XServerWithWindowManager {
public:
    XServerWithWindowManager(const std::string& xvfb, const std::string& openbox, const std::string& xprop, int width,
                             int height) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server_.emplace(std::vector<std::string>{xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                                 screen, "-nolisten", "tcp"},
                        std::vector<std::pair<std::string, std::string>>{}, ready[1]);
        ::close(ready[1]);
        // Xvfb writes the display's number once it accepts connections.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        manager_.emplace(std::vector<std::string>{openbox}, std::vector<std::pair<std::string, std::string>>{
                                                                {"DISPLAY", display_}});
        // openbox announces on the root window that it manages the screen; on a busy machine
        // that takes seconds, and a window shown before is framed late or not at all.
        WaitForWindowManager(xprop);
    }
    // The display, empty when the server did not start.
    const std::string& Display() const { return display_; }
    bool ManagerRunning() const { return manager_ && manager_->Running(); }

private:
    // Asks the root window until openbox has set its property there, openbox has ended, or 30
    // seconds have passed.
    void WaitForWindowManager(const std::string& xprop) const {
        const std::string command = "'" + xprop + "' -display " + display_ + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && ManagerRunning()) {
            std::string output;
            if (FILE* answer = ::popen(command.c_str(), "r")) {
                char buffer[256];
                while (std::size_t n = std::fread(buffer, 1, sizeof buffer, answer)) output.append(buffer, n);
                ::pclose(answer);
            }
            if (output.find("window id") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::optional<StartedProgram> server_;   // ended last: declared first
    std::optional<StartedProgram> manager_;
    std::string display_;
};

class WindowFit : public ::testing::TestWithParam<ScreenCase> {
protected:
    // Scaling and font settings are read once per process, when its first application starts,
    // so each case runs in a process of its own: this test program started again for the case.
    static bool InChild() { return std::getenv(ChildCaseVariable) != nullptr; }
    // Given `passed`, the child's failure is told there, and what it wrote returned, instead of
    // failing the test.
    std::string RunInChild(std::vector<std::pair<std::string, std::string>> environment = {}, bool* passed = nullptr) {
        environment.emplace_back(ChildCaseVariable, GetParam().Name);
        const std::string output = testing::RunCurrentTestInChild(environment, passed);
        // What the case measured, for the test's log.
        for (std::size_t at = output.find("free room"); at != std::string::npos; at = output.find("free room", at + 1)) {
            const std::size_t begin = output.rfind('\n', at) + 1;
            std::printf("%s\n", output.substr(begin, output.find('\n', at) - begin).c_str());
        }
        return output;
    }

    static bool OnRealX() { return std::getenv(RealXVariable) != nullptr; }

    void SetUp() override {
        if (!InChild()) return;
        ASSERT_TRUE(directory.isValid());
        const ScreenCase& c = GetParam();
        for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING"})
            qunsetenv(name);
        for (const auto& [name, value] : c.Environment) qputenv(name, value);
        if (OnRealX()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            StartApplication();
            return;
        }
        const QString config = directory.filePath("screen.json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString(R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(c.Width)
                       .arg(c.Height)
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
        StartApplication();
    }
    void StartApplication() {
        testing::UseTemporarySettings();
        application = std::make_unique<QApplication>(argc, argv);
        static const bool started = [] {
            StartModules();
            return true;
        }();
        (void)started;
        window = testing::CreateShownWindow();
    }
    void TearDown() override {
        window.reset();
        application.reset();
    }

    double Ratio() const { return window->devicePixelRatioF(); }
    QSize DevicePixels(QSize logical) const {
        return QSize(static_cast<int>(logical.width() * Ratio() + 0.5),
                     static_cast<int>(logical.height() * Ratio() + 0.5));
    }

    // Every control of the window's control list as a widget, and the two progress fields.
    std::vector<QWidget*> Controls() {
        MainWidgets& w = window->Widgets();
        std::vector<QWidget*> all;
        for (std::size_t i = 0; i < MainFormControlCount; ++i)
            if (MainFormControls[i].Place.Area != ControlArea::None) all.push_back(w.Of(static_cast<ControlId>(i)));
        all.push_back(w.Progress);
        all.push_back(w.ProgressLabel);
        return all;
    }

    // At the window's present size: every control shown whole inside the window and inside
    // each of its parents, none on top of another, buttons and fields not squeezed below the
    // size their text needs; the list and the report keep room for a few lines.
    void ExpectEveryControlInside(const std::string& when) {
        SCOPED_TRACE(when + " at " + std::to_string(window->width()) + "x" +
                     std::to_string(window->height()));
        const std::vector<QWidget*> controls = Controls();
        std::vector<QRect> placed;
        for (QWidget* control : controls) {
            ASSERT_NE(control, nullptr);
            const std::string name = control->objectName().toStdString();
            EXPECT_TRUE(control->isVisible()) << name;
            const QRect inWindow(control->mapTo(window.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << name << " at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width()
                << "x" << inWindow.height();
            for (QWidget* parent = control->parentWidget(); parent != window.get() && parent;
                 parent = parent->parentWidget()) {
                const QRect inParent(control->mapTo(parent, QPoint(0, 0)), control->size());
                EXPECT_TRUE(parent->rect().contains(inParent))
                    << name << " cut off by " << parent->objectName().toStdString();
            }
            EXPECT_FALSE(control->size().isEmpty()) << name;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)) {
                EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name;
                EXPECT_GE(control->width(), control->minimumWidth()) << name;
            }
            // A button shows its whole caption; the check box's long caption is cut off, as in
            // the design.
            if (qobject_cast<QAbstractButton*>(control) &&
                control != window->Widgets().ShowErrorDialogCheckBox) {
                EXPECT_GE(control->width(), control->sizeHint().width()) << name;
            }
            placed.push_back(inWindow);
        }
        for (std::size_t a = 0; a < controls.size(); ++a) {
            for (std::size_t b = a + 1; b < controls.size(); ++b) {
                if (controls[a]->isAncestorOf(controls[b]) || controls[b]->isAncestorOf(controls[a]))
                    continue;
                EXPECT_FALSE(placed[a].intersects(placed[b]))
                    << controls[a]->objectName().toStdString() << " overlaps "
                    << controls[b]->objectName().toStdString();
            }
        }
        // The list shows at least one whole column of several names; the report several lines.
        MainWidgets& w = window->Widgets();
        auto* list = w.FunctionSelectionRadioGroup->findChild<QScrollArea*>();
        ASSERT_NE(list, nullptr);
        QWidget* viewport = list->viewport();
        QRadioButton* first = w.FunctionSelectionItems.at(0);
        const QRect firstItem(first->mapTo(viewport, QPoint(0, 0)), first->size());
        EXPECT_GE(viewport->width(), firstItem.right() + 1);
        EXPECT_GE(viewport->height(), 5 * first->height());
        // Every name of the list shows whole: each item as wide as its name, and the items of
        // a row inside the width the list shows.
        for (QRadioButton* item : w.FunctionSelectionItems) {
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString() << " cut";
            const int right = item->mapTo(viewport, QPoint(item->width(), 0)).x();
            EXPECT_LE(right, viewport->width()) << item->text().toStdString() << " reaches past the list";
        }
        const int lineHeight = w.ReportRichEdit->fontMetrics().lineSpacing();
        EXPECT_GE(w.ReportRichEdit->viewport()->height(), 5 * lineHeight);
    }

    // The window as a user sees it during a run: a result line with a five-digit total, the
    // figures and a warning in the status line, the progress with its candidate.
    void ShowARun() {
        TMainForm& form = window->Form();
        form.ReportRichEdit.Add("UpperCase_RUK_SSE2_4_d\tC\t45678\t45678\t91356");
        form.Figures.Show(form.ReportRichEdit.Line(0),
                          "UpperCase_RUK_SSE2_4_d  Bench 1: 3.70 ns/call, median 3.71, err 0.3 %, net 2.10 ns"
                          "  Bench 2: 5.56 ns/call, median 5.58, err 0.4 %, net 3.20 ns");
        form.Figures.SetWarnings({"The load average was 3.2 at the start (above 1): other work may have disturbed the times."});
        window->ShowProgress(RunProgress{"Benchmark All", 12, 121, "UpperCase_VAM_SSE2_MMX_72_c", false, false, 250});
        QCoreApplication::processEvents();
    }

    // What the run shows can be read: the report's total whole, the progress text inside its
    // field and clear of the Close button, the warning's first words.
    void ExpectTheRunReadable(const std::string& when) {
        SCOPED_TRACE(when);
        MainWidgets& w = window->Widgets();
        QPlainTextEdit* report = w.ReportRichEdit;
        const QTextBlock line = report->document()->firstBlock();
        const QTextLine laid = line.layout()->lineAt(0);
        const qreal end = laid.cursorToX(line.length() - 1) + report->document()->documentMargin() -
                          report->horizontalScrollBar()->value();
        EXPECT_LE(end, report->viewport()->width()) << "the total is cut: the line ends at " << end;
        QLabel* progress = w.ProgressLabel;
        const bool elided = progress->fontMetrics().horizontalAdvance(progress->text()) > progress->contentsRect().width();
        EXPECT_TRUE(!elided || progress->toolTip() == progress->text()) << progress->text().toStdString();
        const QRect label(progress->mapTo(window.get(), QPoint(0, 0)), progress->size());
        const QRect close(w.BitBtn1->mapTo(window.get(), QPoint(0, 0)), w.BitBtn1->size());
        EXPECT_FALSE(label.intersects(close));
        auto* warnings = static_cast<ElidedLabel*>(w.WarningsLabel);
        EXPECT_TRUE(warnings->ShownText().startsWith("The load average was 3.2"))
            << warnings->ShownText().toStdString();
    }

    void Render(const std::string& when) {
        const std::string picture =
            std::string(CASEWRIGHT_BINARY_DIR) + "/window-fit-" + GetParam().Name + "-" + when + ".png";
        EXPECT_TRUE(window->grab().save(QString::fromStdString(picture))) << picture;
    }

    int argc = 1;
    char name[16] = "casewright-test";
    char* argv[2] = {name, nullptr};
    QTemporaryDir directory;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<TMainWindow> window;
};

TEST_P(WindowFit, EveryControlLiesInsideTheWindowOnTheScreen) {
    if (!InChild()) {
        RunInChild();
        return;
    }
    const ScreenCase& c = GetParam();
    QScreen* screen = window->screen();
    const QSize screenPixels = DevicePixels(screen->geometry().size());
    EXPECT_NEAR(screenPixels.width(), c.Width, 1);
    EXPECT_NEAR(screenPixels.height(), c.Height, 1);
    const QRect room = screen->availableGeometry();

    // As it opens: whole on the screen.
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    ExpectEveryControlInside("as opened");
    Render("opened");
    ShowARun();
    ExpectTheRunReadable("as opened, during a run");
    Render("run");

    // Its smallest size leaves room for a title bar and a panel.
    const QSize smallest = DevicePixels(window->minimumSizeHint());
    EXPECT_LE(smallest.width(), c.Width) << smallest.width();
    EXPECT_LE(smallest.height(), c.Height - TitleAndPanel) << smallest.height();
    window->resize(window->minimumSizeHint());
    QCoreApplication::processEvents();
    ExpectEveryControlInside("at its minimum size");
    Render("minimum");

    // Maximised below a title bar and a panel.
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(room.width() - frame.width(),
                   room.height() - static_cast<int>(TitleAndPanel / Ratio()));
    QCoreApplication::processEvents();
    ExpectEveryControlInside("filling the screen");
    Render("screen");
}

// The size and place the window was closed with come back at the next start, inside the
// screen; a place off the screen (a screen that has gone, say) comes back inside it.
TEST_P(WindowFit, TheWindowOpensWithTheSizeAndPlaceItWasClosedWith) {
    if (!InChild()) {
        RunInChild();
        return;
    }
    const QRect room = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize size = (window->minimumSizeHint() + QSize(20, 10)).boundedTo(room.size() - frame);
    window->resize(size);
    window->move(room.x() + std::max(0, room.width() - size.width()) / 3, room.y() + 5);
    QCoreApplication::processEvents();
    const QRect closedAt = window->geometry();
    window->close();
    window = testing::CreateShownWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), closedAt);

    window->resize(room.size() * 2);
    window->move(room.right() + 500, room.bottom() + 500);
    window->close();
    window = testing::CreateShownWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    ExpectEveryControlInside("restored from a place off the screen");
}

INSTANTIATE_TEST_SUITE_P(
    SmallScreens, WindowFit,
    ::testing::Values(ScreenCase{"normal_font_1024x768", 1024, 768, {}},
                      ScreenCase{"scale_1_5_1366x768", 1366, 768, {{"QT_SCALE_FACTOR", "1.5"}}},
                      ScreenCase{"font_dpi_144_1366x768", 1366, 768, {{"QT_FONT_DPI", "144"}}},
                      ScreenCase{"font_dpi_144_unscaled_1366x768",
                                 1366,
                                 768,
                                 {{"QT_FONT_DPI", "144"}, {"QT_ENABLE_HIGHDPI_SCALING", "0"}}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.Name); });

using WindowFitOnX = WindowFit;

TEST_P(WindowFitOnX, TheFramedWindowLiesInsideTheScreen) {
    if (!InChild()) {
        const std::optional<std::string> xvfb = FindProgram("Xvfb");
        const std::optional<std::string> openbox = FindProgram("openbox");
        // xprop asks the server whether openbox manages the screen yet.
        const std::optional<std::string> xprop = FindProgram("xprop");
        if (!xvfb || !openbox || !xprop)
            GTEST_SKIP() << "Xvfb, openbox and xprop are not installed (scripts/install-deps)";
        // On a loaded machine openbox now and then leaves a window unframed for good (rarely,
        // and not again on a new server; a dialog about one run in four); that says nothing of
        // the window's fit, so such a run is tried again on a new server, up to five servers.
        // Any other failure counts at once.
        // Under the full suite's load openbox has also been seen to end at once on a new
        // server; a server whose window manager is not running is likewise replaced.
        constexpr int Attempts = 5;
        for (int attempt = 1;; ++attempt) {
            const XServerWithWindowManager server(*xvfb, *openbox, *xprop, GetParam().Width, GetParam().Height);
            if (attempt < Attempts && (server.Display().empty() || !server.ManagerRunning())) {
                std::printf("%s: Xvfb or openbox did not start, tried again on a new X server\n", GetParam().Name);
                continue;
            }
            ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
            ASSERT_TRUE(server.ManagerRunning()) << "openbox did not start on " << server.Display();
            bool passed = false;
            const std::string output = RunInChild({{"DISPLAY", server.Display()}, {RealXVariable, "1"}}, &passed);
            if (passed) return;
            const bool unframed = output.find(NotFramed) != std::string::npos;
            if (!unframed || attempt == Attempts) {
                ADD_FAILURE() << output;
                return;
            }
            std::printf("%s: not framed on %s, tried again on a new X server\n", GetParam().Name, server.Display().c_str());
        }
    }
    const ScreenCase& c = GetParam();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = window->screen();
    const QSize screenPixels = DevicePixels(screen->geometry().size());
    EXPECT_NEAR(screenPixels.width(), c.Width, 1);
    EXPECT_NEAR(screenPixels.height(), c.Height, 1);
    // The window manager frames the window a moment after it is shown; the window is fitted
    // again then. Wait until it is framed and the fitting has brought the frame inside the free
    // room, at most 30 seconds; what did not come by then is told below.
    auto framed = [&] {
        return window->windowHandle()->frameMargins().top() > 0 &&
               window->frameGeometry().height() > window->height();
    };
    static_cast<void>(QTest::qWaitFor(
        [&] { return framed() && screen->availableGeometry().contains(window->frameGeometry()); }, 30000));
    ASSERT_TRUE(framed()) << NotFramed << ": margins top "
                          << window->windowHandle()->frameMargins().top() << ", frame "
                          << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
                          << window->frameGeometry().x() << "," << window->frameGeometry().y() << ", window "
                          << window->width() << "x" << window->height() << ", state "
                          << static_cast<int>(window->windowState());
    const QSize frame = window->frameGeometry().size() - window->size();
    const QRect room = screen->availableGeometry();
    const QRect outline = window->frameGeometry();
    const std::string picture =
        std::string(CASEWRIGHT_BINARY_DIR) + "/window-fit-x-" + c.Name + ".png";
    EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(picture))) << picture;
    std::printf("%s: screen %dx%d, free room %d,%d %dx%d, window with frame %d,%d %dx%d (frame %dx%d)\n",
                c.Name, c.Width, c.Height, room.x(), room.y(), room.width(), room.height(), outline.x(),
                outline.y(), outline.width(), outline.height(), frame.width(), frame.height());
    EXPECT_TRUE(room.contains(outline)) << "the window with its frame, " << outline.x() << "," << outline.y()
                                        << " " << outline.width() << "x" << outline.height()
                                       << ", reaches outside the free room " << room.width() << "x"
                                       << room.height();
    ExpectEveryControlInside("framed by the window manager");
    ShowARun();
    ExpectTheRunReadable("framed, during a run");
    // Painted and sent to the server before the screen is read back on the same connection.
    window->repaint();
    EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(
        std::string(CASEWRIGHT_BINARY_DIR) + "/window-fit-x-" + c.Name + "-run.png")));

    // The window's other windows as they open on this screen: each inside the free room.
    std::vector<std::string> names;
    for (const CandidateRow& row : CandidateTable()) names.push_back(row.Name);
    // With the extra candidates' two sets, as on a processor that runs them.
    RankDialog rank(window.get(), names, 5, 12345, 8);
    // The chart window on its Profile view of a profile file, at the font the main window has.
    const std::string profile = directory.filePath("UpperCase_3.6.5.129_Profile_Fit_20270104-120000.json").toStdString();
    WriteBenchmarkJson(profile, testing::ProfileFixture());
    ChartWindow charts(window.get());
    charts.SetStyle({'.', QApplication::font().pointSize()});
    const struct {
        const char* Name;
        std::function<QWidget*()> Open;
    } others[] = {
        {"about", [&]() -> QWidget* { window->About().show(); return &window->About(); }},
        {"help", [&]() -> QWidget* {
             window->raise();
             window->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 20000)) << "the main window did not become active";
             QTest::keyClick(window.get(), Qt::Key_F1);
             EXPECT_TRUE(QTest::qWaitFor([&] { return window->HelpPage() != nullptr; }, 10000)) << "F1 opened no help page";
             return window->HelpPage();
         }},
        {"rank-dialog", [&]() -> QWidget* { rank.show(); return &rank; }},
        {"chart-window-profile", [&]() -> QWidget* {
             charts.show();
             EXPECT_TRUE(charts.OpenProfile(profile)) << charts.Note(ChartViewKind::Profile).toStdString();
             return &charts;
         }},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        QWidget* shown = other.Open();
        ASSERT_NE(shown, nullptr);
        // Framed and placed inside the free room, at most 20 seconds.
        static_cast<void>(QTest::qWaitFor(
            [&] { return shown->frameGeometry().height() > shown->height() && room.contains(shown->frameGeometry()); },
            20000));
        // A window openbox never framed (it happens on a loaded machine, as for the main window
        // above) says nothing of its fit: the run is tried once more on a new server.
        ASSERT_GT(shown->frameGeometry().height(), shown->height())
            << NotFramed << ": " << shown->frameGeometry().x() << "," << shown->frameGeometry().y() << " "
            << shown->frameGeometry().width() << "x" << shown->frameGeometry().height() << ", visible "
            << shown->isVisible();
        EXPECT_TRUE(room.contains(shown->frameGeometry()))
            << shown->frameGeometry().x() << "," << shown->frameGeometry().y() << " "
            << shown->frameGeometry().width() << "x" << shown->frameGeometry().height();
        if (shown == &charts) {
            // The Profile view's parts whole inside the framed window: its button, its chart with
            // a plot a person can read, its table with a few rows in view.
            QApplication::processEvents();
            const auto inside = [&](QWidget* part, const char* what) {
                ASSERT_NE(part, nullptr) << what;
                EXPECT_TRUE(part->isVisible()) << what;
                const QRect in(part->mapTo(&charts, QPoint(0, 0)), part->size());
                EXPECT_TRUE(charts.rect().contains(in)) << what << " at " << in.x() << "," << in.y() << " " << in.width()
                                                        << "x" << in.height();
            };
            auto* open = charts.findChild<QPushButton*>("OpenProfileButton");
            inside(open, "OpenProfileButton");
            EXPECT_GE(open->width(), open->sizeHint().width());
            const QList<QChart*> drawn = charts.Charts(ChartViewKind::Profile);
            ASSERT_EQ(drawn.size(), 1);
            inside(qobject_cast<QWidget*>(drawn[0]->scene()->views().value(0)), "the profile's chart");
            EXPECT_GE(drawn[0]->plotArea().height(), charts.height() / 5.0);
            QTableWidget* table = charts.ProfileTableWidget();
            inside(table, "the profile's table");
            EXPECT_GE(table->viewport()->height(), 3 * table->verticalHeader()->defaultSectionSize());
            charts.repaint();
        }
        EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(
            std::string(CASEWRIGHT_BINARY_DIR) + "/window-fit-x-" + c.Name + "-" + other.Name + ".png")));
        shown->close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    SmallScreens, WindowFitOnX,
    ::testing::Values(ScreenCase{"normal_font_1024x768", 1024, 768, {}},
                      ScreenCase{"scale_1_5_1366x768", 1366, 768, {{"QT_SCALE_FACTOR", "1.5"}}},
                      ScreenCase{"font_dpi_144_1366x768", 1366, 768, {{"QT_FONT_DPI", "144"}}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace casewright
