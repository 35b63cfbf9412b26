// Qt's own messages on standard error: the few warnings every run without a display prints,
// which tell the user nothing, are dropped; every other message goes to the previous handler.
#pragma once

#include <QString>
#include <QtGlobal>

namespace casewright {

// Whether `message` of type `type` is one of the dropped warnings: no XDG_RUNTIME_DIR set, and
// the offscreen and minimal platforms' lack of size hints and of raising a window.
bool IsDroppedQtMessage(QtMsgType type, const QString& message);

// Installs the handler that drops those warnings; call before the application object exists.
void InstallQtMessageFilter();

}  // namespace casewright
