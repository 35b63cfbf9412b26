// The program started with another string memory manager: it runs an unattended validation
// with it and names it in the result file's environment line; an unknown name stops it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "strings/MemoryManager.h"
#include "support/TextSearch.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

using testing::Count;

// Starts the built program as a separate process and judges it by its exit code, its standard
// error and the file it leaves behind. RunProgram gives each start a fresh temporary directory and
// returns these three as a ProgramRun. One test passes accepted manager names and looks for them
// in the result file; the other passes parameters that must be refused and expects an empty
// ResultFile.
const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

struct ProgramRun {
    int ExitCode;
    std::string Errors;
    std::string ResultFile;  // the one file the run wrote, empty if none
};

// Everything is read before returning, since the temporary directory is deleted with its contents
// when the function ends. The waits use EXPECT, so a failed start or a run beyond 900 seconds is
// reported and a ProgramRun still comes back.
ProgramRun RunProgram(const QStringList& parameters) {
    QTemporaryDir directory;
    QProcess process;
    process.setWorkingDirectory(directory.path());
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(Program, parameters);
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(900 * 1000));
    ProgramRun run{process.exitCode(), process.readAllStandardError().toStdString(), {}};
    for (const auto& entry : fs::directory_iterator(directory.path().toStdString())) {
        // Binary mode keeps the line ends as written; the caller counts texts that end in "\r\n".
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        run.ResultFile = text.str();
    }
    return run;
}

TEST(MemoryManagerOption, ValidateAllRunsWithTheChosenManagerAndNamesIt) {
    ASSERT_TRUE(fs::exists(Program)) << Program;
    // The sanitizer build starts with the C library's allocator: there glibc is the default.
    const bool glibcIsDefault = DefaultMemoryManager().AllocateBlock != &SizeClassAllocate;
    // The name follows the option after "=" or as the next parameter.
    const struct {
        const char* name;
        QStringList parameters;
    } cases[] = {
        {"glibc", {"--memory-manager=glibc", "-v"}},
        {"mimalloc", {"--memory-manager=mimalloc", "-v"}},
        {"glibc", {"--memory-manager", "glibc", "-v"}},
        {"mimalloc", {"-v", "--memory-manager", "mimalloc"}},
    };
    for (const auto& [name, parameters] : cases) {
        SCOPED_TRACE(parameters.join(' ').toStdString());
        const ProgramRun run = RunProgram(parameters);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(run.Errors.find("unknown parameter"), std::string::npos) << run.Errors;
        EXPECT_EQ(Count(run.ResultFile, "\tPassed\r\n"), 120) << run.ResultFile;
        // Only a manager other than the default is expected in the file: where glibc is the
        // default, the two glibc cases expect 0 mentions and the two mimalloc cases 1.
        const bool named = !(glibcIsDefault && std::string(name) == "glibc");
        EXPECT_EQ(Count(run.ResultFile, std::string("\". Memory manager: \"") + name + "\".\r\n"),
                  named ? 1 : 0)
            << run.ResultFile;
        // Counting the bare words as well catches a mention in another form or place, which the
        // full phrase above would miss.
        EXPECT_EQ(Count(run.ResultFile, "Memory manager"), named ? 1 : 0);
    }
}

TEST(MemoryManagerOption, AnUnknownOrMissingManagerIsAUsageErrorBeforeAnythingStarts) {
    const struct {
        QStringList parameters;
        std::string error;
    } cases[] = {
        {{"--memory-manager=tcmalloc", "-v"}, "casewright: unknown memory manager \"tcmalloc\" (glibc, mimalloc or default)\n"},
        {{"--memory-manager", "tcmalloc", "-v"}, "casewright: unknown memory manager \"tcmalloc\" (glibc, mimalloc or default)\n"},
        {{"-v", "--memory-manager"}, "casewright: --memory-manager needs NAME (see --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.parameters);
        EXPECT_EQ(run.ExitCode, 2);
        // The whole of standard error is compared, so an extra line of output fails the case too.
        EXPECT_EQ(run.Errors, c.error);
        EXPECT_EQ(run.ResultFile, "");
    }
}

}  // namespace
}  // namespace casewright
