// The application object and module start-up shared by the window tests (offscreen platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "ui/MainUnit.h"

namespace casewright::testing {

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "casewright-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* app = new QApplication(argc, argv);
        StartModules();
        return app;
    }();
    return *application;
}

// Runs `inspect` on the next modal window once it is shown (a message box or a dialog), then
// closes it with `close`, so a test can go through a modal exec().
inline void WhenModalShows(std::function<void(QWidget*)> inspect) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            inspect(modal);
        }
    });
    timer->start();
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

}  // namespace casewright::testing
