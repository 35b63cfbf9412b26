// Program entry: module start-up, the application, the main and About windows, the message
// loop, then shutdown in reverse order.
#include <QApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "platform/AddressSpace.h"
#include "platform/Error.h"
#include "benchmark/RankWorker.h"
#include "strings/MemoryManager.h"
#include "ui/BatchMode.h"
#include "ui/CompareCommand.h"
#include "ui/MainUnit.h"
#include "ui/RankCommand.h"
#include "ui/StoreCommand.h"
#include "ui/QtMessages.h"
#include "ui/StopSignals.h"
#include "ui/ValidateCommand.h"

namespace {

// Qt's global pool runs image conversions and scaling while the window paints, one thread per
// processor by default; each thread's stack and allocator heap take address space, so a few
// threads with small stacks serve this window. They are kept once started: a thread that
// cannot be started again later, when memory is short, would leave a paint waiting for it.
constexpr int QtPoolThreads = 2;
constexpr unsigned QtPoolStackBytes = 512 * 1024;

// Qt does not survive memory running out in its own start-up (a crash while it loads its
// platform plugin, a thread that aborts while it makes its event dispatcher): it starts only
// with this much address space to spare.
constexpr std::size_t QtStartUpRoom = 8u << 20;

// Starts the pool's threads now and waits until each runs. Qt's pool does not notice a thread
// that could not start: work handed to it later would never run, and a paint waiting for it
// would wait for ever. A thread that does not come up here is memory running out.
void StartQtPoolThreads() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    // They outlive the call: a thread that comes up only after the wait below still finds them.
    static QSemaphore started, release;
    for (int i = 0; i < QtPoolThreads; ++i)
        pool.start([] {
            started.release();
            release.acquire();
        });
    const bool allRunning = started.tryAcquire(QtPoolThreads, 10000);
    release.release(QtPoolThreads);
    if (!allRunning) {
        // The pool counts the thread that did not start as busy, so waiting for it to be done
        // would never end.
        pool.clear();
        throw std::bad_alloc();
    }
    pool.waitForDone();
}

// The application, the window and the message loop; returns the exit code.
int RunApplication(int argc, char** argv, std::vector<std::string>& parameters) {
    casewright::InstallQtMessageFilter();
    casewright::RequireAddressSpace(QtStartUpRoom);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Casewright");
    QThreadPool::globalInstance()->setMaxThreadCount(QtPoolThreads);
    QThreadPool::globalInstance()->setStackSize(QtPoolStackBytes);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    casewright::RequireAddressSpace(QtStartUpRoom);
    StartQtPoolThreads();
    std::setlocale(LC_ALL, "");
    // Qt may have taken its own options out of argv; the batch switches are the rest.
    parameters.assign(argv + 1, argv + argc);
    casewright::TakeMemoryManagerOption(parameters);
    for (const std::string& note : casewright::UnknownParameterNotes(parameters, casewright::TMainWindow::Unattended()))
        std::fprintf(stderr, "%s\n", note.c_str());
    if (parameters.empty() && casewright::TMainWindow::Unattended()) {
        // Without a display and without a switch nothing would ever happen.
        const casewright::HeadlessEnding ending = casewright::EndingWithoutRun(parameters, {});
        std::fprintf(stderr, "%s\n", ending.Message.c_str());
        return ending.ExitCode;
    }
    casewright::TMainWindow window(parameters);
    // The window's Rank runs its blocks of rounds in processes of this program.
    window.RankSettings().Worker = window.ExecutableFileName();
    window.Create();
    if (window.ExitCode() >= 0) return window.ExitCode();
    window.show();
    const int exitCode = QApplication::exec();
    // A window closed by SIGINT or SIGTERM ends as a run stopped by one does.
    if (const int signal = casewright::StopSignals::Received(); signal != 0 && exitCode == 0) return 128 + signal;
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    casewright::KeepAddressSpaceSmall();
    // The user's regional settings give the decimal separator and the date and time formats.
    std::setlocale(LC_ALL, "");
    std::vector<std::string> parameters(argv + 1, argv + argc);
    // --help and --version are answered before anything starts, so they need no display.
    if (const std::optional<std::string> answer = casewright::InformationRequested(parameters)) {
        std::fputs(answer->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A comparison of two benchmark files needs neither the modules nor the window.
    if (const std::optional<int> compared = casewright::RunCompareCommand(argc, argv)) return *compared;
    // The results store answers without the modules or the window.
    if (const std::optional<int> stored = casewright::RunStoreCommand(parameters, std::cout, std::cerr)) return *stored;
    // A Rank needs the modules but no window; its parameters are checked before anything starts.
    std::optional<casewright::RankRequest> rank;
    if (std::find(parameters.begin(), parameters.end(), casewright::RankOption) != parameters.end()) {
        try {
            std::vector<std::string> rest = parameters;
            casewright::TakeMemoryManagerOption(rest);
            rank = casewright::ParseRankRequest(rest);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
            return 2;
        }
    }
    // A validation of a set needs the modules but no window; its set is checked first as well.
    std::optional<std::string> validate;
    if (std::find(parameters.begin(), parameters.end(), casewright::ValidateOption) != parameters.end()) {
        try {
            std::vector<std::string> rest = parameters;
            casewright::TakeMemoryManagerOption(rest);
            validate = casewright::ParseValidateRequest(rest);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
            return 2;
        }
    }
    // Without a display Qt could not start the window's platform and would abort: a run goes on
    // off the screen, and a start that asks for no run gets the ending of a start without one.
    if (casewright::NeedsOffscreenPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                           std::getenv("WAYLAND_DISPLAY"), parameters))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // GLib aborts the process when an allocation of its own fails; Qt's own event dispatcher
    // reports it as an error instead.
    ::setenv("QT_NO_GLIB", "1", 0);
    try {
        // The string memory manager is chosen before anything allocates a string.
        if (const auto name = casewright::TakeMemoryManagerOption(parameters)) {
            const auto choice = casewright::ParseMemoryManagerChoice(*name);
            if (!choice) throw casewright::Error("unknown memory manager \"" + *name + "\" (glibc, mimalloc or default)");
            casewright::ChooseMemoryManager(*choice);
        }
        casewright::StartModules();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: start-up failed: %s\n", casewright::ErrorMessage(error).c_str());
        return 1;
    }
    // A block of a Rank's rounds, for the Rank that started this process.
    if (parameters.size() == 1 && parameters.front() == casewright::RankWorkerOption) {
        const int worked = casewright::RunRankWorker(std::cin, std::cout);
        casewright::FinishModules();
        return worked;
    }
    if (validate) {
        const int validated = casewright::RunValidateCommand(*validate, std::cout, std::cerr);
        casewright::FinishModules();
        return validated;
    }
    if (rank) {
        const int ranked = casewright::RunRankCommand(*rank, std::cout, std::cerr);
        casewright::FinishModules();
        return ranked;
    }
    int exitCode;
    try {
        exitCode = RunApplication(argc, argv, parameters);
    } catch (const std::exception& error) {
        // An error outside the window's handlers, such as memory running out while Qt lays
        // out or paints the window, ends the program with its message.
        std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
        exitCode = 1;
    }
    casewright::FinishModules();
    return exitCode;
}
