// Program entry: module start-up, the application, the main and About windows, the message
// loop, then shutdown in reverse order.
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "strings/MemoryManager.h"
#include "ui/BatchMode.h"
#include "ui/MainUnit.h"

int main(int argc, char** argv) {
    // The user's regional settings give the decimal separator and the date and time formats.
    std::setlocale(LC_ALL, "");
    std::vector<std::string> parameters(argv + 1, argv + argc);
    try {
        // The string memory manager is chosen before anything allocates a string.
        if (const auto name = casewright::TakeMemoryManagerOption(parameters)) {
            const auto choice = casewright::ParseMemoryManagerChoice(*name);
            if (!choice) throw casewright::Error("unknown memory manager \"" + *name + "\" (glibc, mimalloc or default)");
            casewright::ChooseMemoryManager(*choice);
        }
        casewright::StartModules();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: start-up failed: %s\n", error.what());
        return 1;
    }
    int exitCode;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName("Casewright");
        std::setlocale(LC_ALL, "");
        // Qt may have taken its own options out of argv; the batch switches are the rest.
        parameters.assign(argv + 1, argv + argc);
        casewright::TakeMemoryManagerOption(parameters);
        casewright::TMainWindow window(parameters);
        window.Create();
        if (window.ExitCode() >= 0) {
            exitCode = window.ExitCode();
        } else {
            window.show();
            exitCode = QApplication::exec();
        }
    }
    casewright::FinishModules();
    return exitCode;
}
