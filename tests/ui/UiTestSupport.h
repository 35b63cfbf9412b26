// The application object and module start-up shared by the window tests (offscreen platform).
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>

#include "app/Modules.h"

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

}  // namespace casewright::testing
