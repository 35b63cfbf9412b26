// The filter of Qt's messages, with real qWarning calls through the installed handler.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <vector>

#include "ui/QtMessages.h"

namespace casewright {
namespace {

// Puts a recording handler under the filter, sends messages through Qt's own logging and compares
// what reached the recorder; the second test asks the filter's predicate directly. The recorder
// must be installed before the filter, which hands on to it what it lets through.
std::vector<QString> received;

void Record(QtMsgType, const QMessageLogContext&, const QString& message) { received.push_back(message); }

TEST(QtMessages, OnlyTheHeadlessNoiseIsDroppedAndEverythingElsePasses) {
    QtMessageHandler original = qInstallMessageHandler(Record);
    InstallQtMessageFilter();
    InstallQtMessageFilter();  // a second call keeps one filter in front of the recorder
    received.clear();
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-x'");
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support grabbing the keyboard");
    qWarning("QStandardPaths: wrong permissions on runtime directory /tmp/x");
    // The same text as a dropped warning: the type decides too, so the critical and the debug
    // message must arrive.
    qCritical("This plugin does not support raise()");
    qDebug("This plugin does not support raise()");
    QLoggingCategory category("qt.qpa.test");
    qCWarning(category, "raise() failed");
    // Put back before the comparison, so that later messages of the test program no longer end in
    // the recorder.
    qInstallMessageHandler(original);
    const std::vector<QString> expected = {
        "This plugin does not support grabbing the keyboard",
        "QStandardPaths: wrong permissions on runtime directory /tmp/x",
        "This plugin does not support raise()",  // critical
        "This plugin does not support raise()",  // debug
        "raise() failed",
    };
    EXPECT_EQ(received, expected);
}

TEST(QtMessages, DropsExactlyTheThreeWarnings) {
    EXPECT_TRUE(IsDroppedQtMessage(QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'"));
    EXPECT_TRUE(IsDroppedQtMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()"));
    EXPECT_TRUE(IsDroppedQtMessage(QtWarningMsg, "This plugin does not support raise()"));
    EXPECT_FALSE(IsDroppedQtMessage(QtWarningMsg, "This plugin does not support setParent!"));
    EXPECT_FALSE(IsDroppedQtMessage(QtInfoMsg, "This plugin does not support raise()"));
    // A real qFatal would end the test program, so this type is checked through the predicate
    // alone.
    EXPECT_FALSE(IsDroppedQtMessage(QtFatalMsg, "This plugin does not support raise()"));
}

}  // namespace
}  // namespace casewright
