// The program itself, started with batch switches in a temporary directory under the offscreen
// platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Modules.h"
#include "form/MainForm.h"
#include "sysinfo/WindowTitle.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class BatchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartModules();
        names = BuildMachineTexts(MainFormDesignCaption).FileNames;
    }
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(fs::exists(Program)) << Program;
        validation = fs::path(directory.path().toStdString()) / names.Validation;
        benchmark = fs::path(directory.path().toStdString()) / names.Benchmark;
    }
    void Start(const QStringList& parameters) {
        process.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(Program, parameters);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Waits for the end of the program; false if it still runs after `seconds`.
    bool Finish(int seconds) { return process.waitForFinished(seconds * 1000); }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // The window stays open: the program still runs a while after its start-up.
    void ExpectStillRunning() {
        EXPECT_FALSE(process.waitForFinished(4000)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    static inline ResultFileNames names;
    QTemporaryDir directory;
    fs::path validation, benchmark;
    QProcess process;
};

TEST_F(BatchRun, CleanAndValidateWritesOneValidationBlockAndExits) {
    WriteFile(validation, "old block\r\n");
    WriteFile(benchmark, "old block\r\n");
    Start({"-c", "-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(benchmark));
    const std::string text = ReadFile(validation);
    EXPECT_EQ(Count(text, "validation version 3.6.5 with compiler settings: \"O+,Q-,R-\"."), 1) << text;
    EXPECT_EQ(text.find("old block"), std::string::npos);
    EXPECT_EQ(Count(text, "\tPassed\r\n"), 120);
    EXPECT_EQ(Count(text, "UpperCase_RTL_IA32_1\t8\tFailed\r\n"), 1);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    // One progress line per candidate on standard error.
    const std::string progress = process.readAllStandardError().toStdString();
    EXPECT_EQ(Count(progress, "UpperCase_"), 121) << progress;
}

TEST_F(BatchRun, CleanAloneDeletesBothFilesAndLeavesTheWindowOpen) {
    WriteFile(validation, "old\r\n");
    WriteFile(benchmark, "old\r\n");
    const fs::path results = fs::path(directory.path().toStdString()) / names.Results;
    WriteFile(results, "kept\r\n");
    Start({"-c"});
    for (int i = 0; i < 300 && (fs::exists(validation) || fs::exists(benchmark)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(validation));
    EXPECT_FALSE(fs::exists(benchmark));
    EXPECT_TRUE(fs::exists(results));
    ExpectStillRunning();
}

TEST_F(BatchRun, ParametersThatAreNoSwitchDoNothing) {
    for (const char* parameter : {"-x", "--B"}) {
        SCOPED_TRACE(parameter);
        WriteFile(validation, "old\r\n");
        Start({parameter});
        ExpectStillRunning();
        EXPECT_EQ(ReadFile(validation), "old\r\n");
        EXPECT_FALSE(fs::exists(benchmark));
        process.kill();
        process.waitForFinished(10000);
    }
}

TEST_F(BatchRun, AnUnattendedRunWhoseResultFileCannotBeWrittenFailsWithTheMessage) {
    // A directory in the place of the validation result file cannot be read or replaced.
    fs::create_directory(validation);
    WriteFile(validation / "inside", "x");
    Start({"-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_NE(process.exitCode(), 0);
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_NE(error.find(names.Validation), std::string::npos) << error;
}

TEST_F(BatchRun, AStopSignalEndsTheRunAfterTheCurrentCandidateWithoutABlock) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(validation, "old block\r\n");
        Start({"-v"});
        process.setReadChannel(QProcess::StandardError);
        // The signal comes once a few candidates are done.
        std::string error;
        while (error.find("Validate All 4/121 ") == std::string::npos && process.waitForReadyRead(120000))
            error += process.readAllStandardError().toStdString();
        ASSERT_NE(error.find("Validate All 4/121 "), std::string::npos) << error;
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signal), 0);
        ASSERT_TRUE(Finish(900));
        error += process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << error;
        EXPECT_EQ(process.exitCode(), 128 + c.signal) << error;
        // The file keeps its former content, and nothing else was left in the directory.
        EXPECT_EQ(ReadFile(validation), "old block\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(directory.path().toStdString()), fs::directory_iterator()), 1);
        const auto at = error.find("Validate All: stopped after ");
        ASSERT_NE(at, std::string::npos) << error;
        const int done = std::atoi(error.c_str() + at + std::strlen("Validate All: stopped after "));
        EXPECT_GE(done, 4) << error;
        EXPECT_LT(done, 121) << error;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Benchmark All runs 121 candidates through two timed workloads of eight repetitions each:
// the sanitizer build's string layer makes that too slow for a test, the release build runs it.
TEST_F(BatchRun, DISABLED_ValidateAndBenchmarkSwitchesRunOnlyTheBenchmark) {}
#else
TEST_F(BatchRun, ValidateAndBenchmarkSwitchesRunOnlyTheBenchmark) {
    Start({"/V", "/B"});
    ASSERT_TRUE(Finish(3600));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(validation));
    const std::string text = ReadFile(benchmark);
    EXPECT_EQ(Count(text, "benchmark version 3.6.5 with compiler settings"), 1) << text;
    EXPECT_EQ(Count(text, "CPU :\""), 1);
    EXPECT_EQ(Count(text, " / "), 1);
    EXPECT_EQ(Count(text, "\r\n"), 2 + 121 + 1);
    // Every candidate has a benchmark line (five fields) or a failure line.
    std::istringstream lines(text);
    std::string line;
    int results = 0;
    while (std::getline(lines, line))
        if (line.rfind("UpperCase_", 0) == 0) {
            ++results;
            EXPECT_EQ(Count(line, "\t"), 4) << line;
        }
    EXPECT_EQ(results, 121);
}
#endif

}  // namespace
}  // namespace casewright
