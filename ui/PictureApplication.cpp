#include "ui/PictureApplication.h"

#include <cstdlib>

#include "ui/QtMessages.h"

namespace casewright {

PictureApplication::PictureApplication() {
    if (QCoreApplication::instance()) return;
    // QApplication keeps a reference to its argument count for its whole life.
    static int argc = 1;
    static char name[] = "casewright";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    InstallQtMessageFilter();
    application_.emplace(argc, argv);
}

}  // namespace casewright
