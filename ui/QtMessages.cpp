#include "ui/QtMessages.h"

#include <QStringView>

namespace casewright {

namespace {

// These warnings come from Qt's default category, which carries Qt's useful warnings too,
// so a logging rule cannot single them out: they are matched by their text.
constexpr QStringView DroppedPrefixes[] = {
    u"QStandardPaths: XDG_RUNTIME_DIR not set",
    u"This plugin does not support propagateSizeHints()",
    u"This plugin does not support raise()",
};

QtMessageHandler previousHandler = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsDroppedQtMessage(type, message)) return;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

bool IsDroppedQtMessage(QtMsgType type, const QString& message) {
    if (type != QtWarningMsg) return false;
    for (QStringView prefix : DroppedPrefixes)
        if (message.startsWith(prefix)) return true;
    return false;
}

void InstallQtMessageFilter() {
    const QtMessageHandler previous = qInstallMessageHandler(FilterMessage);
    if (previous != FilterMessage) previousHandler = previous;
}

}  // namespace casewright
