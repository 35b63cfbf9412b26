// Program entry: module start-up, the application, the main and About windows, the message
// loop, then shutdown in reverse order.
#include <QApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <exception>
#include <iostream>
#include <new>
#include <ctime>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "platform/AddressSpace.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "benchmark/RankWorker.h"
#include "results/BenchmarkJson.h"
#include "strings/MemoryManager.h"
#include "sysinfo/WindowTitle.h"
#include "ui/BatchMode.h"
#include "ui/CommandLine.h"
#include "ui/CompareCommand.h"
#include "ui/MainUnit.h"
#include "ui/ProfileCommand.h"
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
    // The installed desktop entry's name, so that a Wayland desktop matches the window to it.
    QGuiApplication::setDesktopFileName("casewright");
    QThreadPool::globalInstance()->setMaxThreadCount(QtPoolThreads);
    QThreadPool::globalInstance()->setStackSize(QtPoolStackBytes);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    casewright::RequireAddressSpace(QtStartUpRoom);
    StartQtPoolThreads();
    std::setlocale(LC_ALL, "");
    // Qt has taken its own options out of argv; the rest, read before by the same table, are
    // the window's, and what the table does not know among them is noted.
    parameters.assign(argv + 1, argv + argc);
    for (const std::string& note : casewright::UnknownParameterNotes(parameters, casewright::TMainWindow::Unattended()))
        std::fprintf(stderr, "%s\n", note.c_str());
    if (parameters.empty() && casewright::TMainWindow::Unattended()) {
        // Without a display and without a switch nothing would ever happen.
        const casewright::HeadlessEnding ending = casewright::EndingWithoutRun(parameters, {}, {});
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

// The string memory manager (chosen before anything allocates a string), then the modules;
// false, with the message, when either fails.
bool StartModulesFor(const casewright::CommandLine& line) {
    try {
        if (line.Has("--memory-manager"))
            casewright::ChooseMemoryManager(*casewright::ParseMemoryManagerChoice(line.Option("--memory-manager")));
        casewright::StartModules();
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: start-up failed: %s\n", casewright::ErrorMessage(error).c_str());
        return false;
    }
}

int ShowHelp(const casewright::CommandLine&, int, char**) {
    std::fputs(casewright::HelpText().c_str(), stdout);
    return 0;
}

int ShowVersion(const casewright::CommandLine&, int, char**) {
    std::fputs(casewright::VersionText().c_str(), stdout);
    return 0;
}

// A comparison of two benchmark files needs neither the modules nor the window.
int Compare(const casewright::CommandLine& line, int, char**) {
    return casewright::RunCompareCommand(line, std::cout, std::cerr);
}

// The results store answers without the modules or the window.
int Store(const casewright::CommandLine& line, int, char**) {
    return casewright::RunStoreRequest(casewright::StoreRequestOf(line), std::cout, std::cerr);
}

// A Rank needs the modules but no window; its JSON file goes to the current directory, which
// must take it before the Rank starts.
int Rank(const casewright::CommandLine& line, int, char**) {
    if (!StartModulesFor(line)) return 1;
    int ranked = 1;
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        casewright::CheckFileWritable(casewright::RankJsonFileName(
            casewright::BuildMachineTexts("").FileNames.Benchmark, local));
        ranked = casewright::RunRankCommand(casewright::RankRequestOf(line), std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
    }
    casewright::FinishModules();
    return ranked;
}

// A profile as a Rank: the modules, no window, its JSON file in the current directory.
int Profile(const casewright::CommandLine& line, int, char**) {
    if (!StartModulesFor(line)) return 1;
    int profiled = 1;
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        casewright::CheckFileWritable(casewright::ProfileJsonFileName(
            casewright::BuildMachineTexts("").FileNames.Benchmark, local));
        profiled = casewright::RunProfileCommand(casewright::ProfileRequestOf(line), std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
    }
    casewright::FinishModules();
    return profiled;
}

// A validation of a set needs the modules but no window.
int Validate(const casewright::CommandLine& line, int, char**) {
    if (!StartModulesFor(line)) return 1;
    const int validated =
        casewright::RunValidateCommand(line.Values.at(0), std::cout, std::cerr, line.Option("--junit"));
    casewright::FinishModules();
    return validated;
}

// A block of a Rank's rounds, for the Rank that started this process.
int RankWorker(const casewright::CommandLine& line, int, char**) {
    if (!StartModulesFor(line)) return 1;
    const int worked = casewright::RunRankWorker(std::cin, std::cout);
    casewright::FinishModules();
    return worked;
}

// The window, or an unattended run of -v, -b or -c.
int Window(const casewright::CommandLine& line, int argc, char** argv) {
    std::vector<std::string> parameters(argv + 1, argv + argc);
    // Without a display Qt could not start the window's platform and would abort: a run goes on
    // off the screen, and a start that asks for no run gets the ending of a start without one.
    if (casewright::NeedsOffscreenPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                           std::getenv("WAYLAND_DISPLAY"), parameters))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // GLib aborts the process when an allocation of its own fails; Qt's own event dispatcher
    // reports it as an error instead.
    ::setenv("QT_NO_GLIB", "1", 0);
    if (!StartModulesFor(line)) return 1;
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

// The handler of each command of the table (ui/CommandLine.cpp); "" is the window and the
// batch switches. A new command is its entry in the table and its line here.
struct Handler {
    std::string_view Command;
    int (*Run)(const casewright::CommandLine& line, int argc, char** argv);
};
constexpr Handler Handlers[] = {
    {"", &Window},           {"--help", &ShowHelp},   {"--version", &ShowVersion}, {"--compare", &Compare},
    {"--rank", &Rank},       {"--rank-worker", &RankWorker}, {"--validate", &Validate},
    {"--profile", &Profile},
    {"--import", &Store},    {"--machines", &Store},  {"--best", &Store},          {"--failures", &Store},
    {"--alignment", &Store}, {"--matrix", &Store},
};

}  // namespace

int main(int argc, char** argv) {
    casewright::KeepAddressSpaceSmall();
    // The user's regional settings give the decimal separator and the date and time formats.
    std::setlocale(LC_ALL, "");
    // The whole command line is read and checked before anything starts: a usage error ends
    // with 2, a file that could not be written later with 1.
    casewright::CommandLine line;
    try {
        line = casewright::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        casewright::CheckOutputFiles(line);
    } catch (const casewright::UsageError& error) {
        std::fprintf(stderr, "casewright: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "casewright: %s\n", casewright::ErrorMessage(error).c_str());
        return 1;
    }
    for (const Handler& handler : Handlers) {
        if (handler.Command != line.Command) continue;
        int exitCode = handler.Run(line, argc, argv);
        // What standard output could not take is a failure of the command.
        if (std::string message; !casewright::FlushStandardOutput(message) && exitCode == 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
            exitCode = 1;
        }
        return exitCode;
    }
    std::fprintf(stderr, "casewright: %s has no handler\n", line.Command.c_str());
    return 1;
}
