// The application object and module start-up shared by the window tests (offscreen platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "app/Modules.h"
#include "ui/MainUnit.h"

namespace casewright::testing {

// The window's remembered settings go to a directory of this test process, emptied for each
// window test, so no test reads what another one (or the user) left.
inline void UseTemporarySettings() {
    static QTemporaryDir directory;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory.path());
    qputenv("XDG_CONFIG_HOME", directory.path().toUtf8());
    WindowSettings()->clear();
}

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "casewright-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        UseTemporarySettings();
        auto* app = new QApplication(argc, argv);
        StartModules();
        return app;
    }();
    return *application;
}

// Answers the next modal window (a message box or a dialog) once it is shown, so a test can go
// through a modal exec(): `answer` inspects it and closes it. The answer is scoped: keep the
// returned object while the command that opens the window runs. Its polling timer belongs to
// it, so nothing the answer captured is used after the object is gone. It fails the test
//  - when no modal window has opened within the deadline, or by the object's end;
//  - when the answer leaves the window open (a failed assertion inside it returns early):
//    the window is then closed, so exec() returns instead of waiting for ctest's timeout.
class [[nodiscard]] ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : answer_(std::move(answer)) {
        started_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, deadline] { Poll(deadline); });
        timer_.start();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;
    ~ModalAnswer() {
        timer_.stop();
        if (!answered_ && !timedOut_) ADD_FAILURE() << "no modal window opened while the answer was waiting";
    }
    bool Answered() const { return answered_; }
    // Whether its deadline passed with no modal window (the failure has been told then).
    bool TimedOut() const { return timedOut_; }

private:
    void Poll(std::chrono::milliseconds deadline) {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (started_.elapsed() > deadline.count()) {
                timer_.stop();
                timedOut_ = true;
                ADD_FAILURE() << "no modal window opened within " << deadline.count() << " ms";
            }
            return;
        }
        timer_.stop();
        answered_ = true;
        answer_(modal);
        if (modal != nullptr && modal->isVisible()) {
            ADD_FAILURE() << "the answer left the modal window " << modal->metaObject()->className()
                          << " open; closed it";
            if (auto* dialog = qobject_cast<QDialog*>(modal.data())) dialog->reject();
            else modal->close();
        }
    }

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QElapsedTimer started_;
    bool answered_ = false;
    bool timedOut_ = false;
};

inline ModalAnswer WhenModalShows(std::function<void(QWidget*)> answer,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    return ModalAnswer(std::move(answer), deadline);
}

// A window created as the program creates it, without parameters, and shown.
inline std::unique_ptr<TMainWindow> CreateShownWindow() {
    auto window = std::make_unique<TMainWindow>(std::vector<std::string>{});
    window->Create();
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// A window as the program creates it, shown, in a temporary current directory.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        UseTemporarySettings();
        ASSERT_TRUE(directory.isValid());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory.path().toStdString());
        window = CreateShownWindow();
    }
    void TearDown() override {
        window.reset();
        std::filesystem::current_path(previous);
    }
    MainWidgets& W() { return window->Widgets(); }
    QString ReportText() { return W().ReportRichEdit->toPlainText(); }

    QTemporaryDir directory;
    std::filesystem::path previous;
    std::unique_ptr<TMainWindow> window;
};

// Runs the current test again in a new process of this test program, with the variables set
// for it (toolkit settings such as scaling are read once per process); the child must pass,
// or, given `passed`, whether it did is told there instead. Returns what the child wrote.
inline std::string RunCurrentTestInChild(const std::vector<std::pair<std::string, std::string>>& environment,
                                         bool* passed = nullptr) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Built by appending: GCC 12 warns falsely about "'" + std::string.
    std::string command = "'";
    command += std::filesystem::read_symlink("/proc/self/exe").string();
    command += "' --gtest_filter='";
    command += test->test_suite_name();
    command += ".";
    command += test->name();
    command += "' 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    for (const auto& [name, value] : environment) ::unsetenv(name.c_str());
    std::string output;
    if (child == nullptr) {
        ADD_FAILURE() << "could not start " << command;
        return output;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
    const int status = ::pclose(child);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
    if (passed) {
        *passed = ok;
    } else {
        EXPECT_TRUE(ok) << output;
    }
    return output;
}

}  // namespace casewright::testing
