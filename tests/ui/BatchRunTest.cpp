// The program itself, started with batch switches in a temporary directory under the offscreen
// platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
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
    void Start(const QStringList& parameters, const QString& platform = "offscreen") {
        process.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", platform);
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
    EXPECT_EQ(Count(text, "\tPassed\r\n"), CandidateCount - 1);
    EXPECT_EQ(Count(text, "UpperCase_RTL_IA32_1\t8\tFailed\r\n"), 1);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    // One progress line per candidate on standard error.
    const std::string progress = process.readAllStandardError().toStdString();
    EXPECT_EQ(Count(progress, "UpperCase_"), CandidateCount) << progress;
}

TEST_F(BatchRun, AHeadlessRunWritesOnlyItsOwnLinesOnStandardError) {
    Start({"-c", "-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_EQ(process.exitCode(), 0);
    // Every line is one candidate's progress line: none of Qt's warnings about the platform.
    const std::regex progressLine("Validate All [0-9]+/" + std::to_string(CandidateCount) + " UpperCase(_[A-Za-z0-9]+)*");
    std::istringstream error(process.readAllStandardError().toStdString());
    std::string line;
    int lines = 0;
    while (std::getline(error, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, progressLine)) << line;
    }
    EXPECT_EQ(lines, CandidateCount);
}

TEST_F(BatchRun, CleanAloneWithoutADisplayDeletesBothFilesAndEndsWithZero) {
    const fs::path results = fs::path(directory.path().toStdString()) / names.Results;
    WriteFile(results, "kept\r\n");
    // A directory with content in the place of the validation result file cannot be deleted.
    for (bool deletable : {true, false}) {
        SCOPED_TRACE(deletable ? "both files deletable" : "validation file not deletable");
        if (deletable) {
            WriteFile(validation, "old\r\n");
        } else {
            fs::create_directory(validation);
            WriteFile(validation / "inside", "x");
        }
        WriteFile(benchmark, "old\r\n");
        Start({"-c"});
        ASSERT_TRUE(Finish(60));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(fs::exists(validation), !deletable);
        EXPECT_FALSE(fs::exists(benchmark));
        EXPECT_EQ(ReadFile(results), "kept\r\n");
        const std::string expected =
            std::string("casewright: ") +
            (deletable ? "the result files were deleted" : "could not delete " + names.Validation) +
            "; no run switch given and no display, so the program ends\n";
        EXPECT_EQ(process.readAllStandardError().toStdString(), expected);
    }
}

TEST_F(BatchRun, ParametersThatAreNoSwitchWithoutADisplayEndWithTwoAndSayWhy) {
    const std::string switches =
        " and no display for the window; switches: -v runs Validate All, -b runs Benchmark All, "
        "-c deletes the result files first\n";
    const struct {
        QStringList parameters;
        std::string message;
    } cases[] = {
        {{}, "casewright: no run switch given" + switches},
        {{"-x"}, "casewright: no run switch given (-x is no switch)" + switches},
        {{"--B", "results.txt"}, "casewright: no run switch given (--B results.txt are no switches)" + switches},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        WriteFile(validation, "old\r\n");
        Start(c.parameters);
        ASSERT_TRUE(Finish(60));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.message);
        EXPECT_EQ(ReadFile(validation), "old\r\n");
        EXPECT_FALSE(fs::exists(benchmark));
    }
}

// With a display (Qt's VNC platform serves the window to a viewer) a start that asks for no
// run leaves the window open for interactive use; "C" still deletes both files first.
TEST_F(BatchRun, WithADisplayParametersThatStartNoRunLeaveTheWindowOpen) {
    for (const char* parameter : {"-c", "-x"}) {
        SCOPED_TRACE(parameter);
        WriteFile(validation, "old\r\n");
        Start({parameter}, "vnc:port=0");
        const bool clean = std::string(parameter) == "-c";
        for (int i = 0; i < 300 && clean && fs::exists(validation); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(fs::exists(validation), !clean);
        ExpectStillRunning();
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
        const std::string fourth = "Validate All 4/" + std::to_string(CandidateCount) + " ";
        std::string error;
        while (error.find(fourth) == std::string::npos && process.waitForReadyRead(120000))
            error += process.readAllStandardError().toStdString();
        ASSERT_NE(error.find(fourth), std::string::npos) << error;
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
        EXPECT_LT(done, CandidateCount) << error;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes terabytes of address space, so no limit can be set.
TEST_F(BatchRun, DISABLED_UnderAnAddressSpaceLimitARunSucceedsOrEndsWithOutOfMemory) {}
#else
// Under a limit on address space (ulimit -v) the run either completes or ends with the
// message and exit code 1, never with a signal.
TEST_F(BatchRun, UnderAnAddressSpaceLimitARunSucceedsOrEndsWithOutOfMemory) {
    for (rlim_t megabytes : {200, 300, 400, 650}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        fs::remove(validation);
        process.setChildProcessModifier([megabytes] {
            const rlimit limit{megabytes << 20, megabytes << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(99);
        });
        Start({"-v"});
        ASSERT_TRUE(Finish(900));
        const std::string error = process.readAllStandardError().toStdString();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << error;
        if (process.exitCode() == 0) {
            EXPECT_EQ(Count(ReadFile(validation), "\tPassed\r\n"), CandidateCount - 1);
        } else {
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_NE(error.find("casewright: Out of memory\n"), std::string::npos) << error;
        }
    }
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Benchmark All runs every candidate through two timed workloads of eight repetitions each:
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
    EXPECT_EQ(Count(text, "\r\n"), 2 + CandidateCount + 1);
    // Every candidate has a benchmark line (five fields) or a failure line.
    std::istringstream lines(text);
    std::string line;
    int results = 0;
    while (std::getline(lines, line))
        if (line.rfind("UpperCase_", 0) == 0) {
            ++results;
            EXPECT_EQ(Count(line, "\t"), 4) << line;
        }
    EXPECT_EQ(results, CandidateCount);
}
#endif

}  // namespace
}  // namespace casewright
