// Unattended runs of the program at once in one directory, both appending a block to the
// same large result file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "form/MainForm.h"
#include "support/ProcessHelpers.h"
#include "sysinfo/WindowTitle.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// More runs than two make an overlap of their writes likelier.
constexpr int Runs = 4;

TEST(SharedDirectory, ValidationRunsAtOnceKeepEveryBlock) {
    ASSERT_TRUE(fs::exists(Program)) << Program;
    StartModules();
    const ResultFileNames names = BuildMachineTexts(MainFormDesignCaption).FileNames;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const fs::path validation = fs::path(directory.path().toStdString()) / names.Validation;

    // A large former file keeps each run long between reading it and putting the new one in
    // place, so the two runs overlap there.
    const std::string line = "UpperCase_RTL_GEN_a\t4\tPassed\r\n";
    std::string former;
    former.reserve(34'000'000 + line.size());
    while (former.size() < 34'000'000) former += line;
    std::ofstream(validation, std::ios::binary) << former;

    QProcess runs[Runs];
    for (QProcess& run : runs) {
        run.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.start(Program, {"-v"});
        ASSERT_TRUE(run.waitForStarted(10000));
    }
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(1800 * 1000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }

    std::stringstream read;
    read << std::ifstream(validation, std::ios::binary).rdbuf();
    const std::string text = read.str();
    ASSERT_GE(text.size(), former.size());
    EXPECT_EQ(text.compare(0, former.size(), former), 0) << "the former content is not kept";
    const std::string blocks = text.substr(former.size());
    EXPECT_EQ(Count(blocks, "validation version 3.6.5 with compiler settings"), Runs);
    EXPECT_EQ(Count(blocks, "UpperCase_RTL_IA32_1\t8\tFailed\r\n"), Runs);
    EXPECT_EQ(Count(blocks, "\r\n\r\n"), Runs);
    EXPECT_EQ(Count(blocks, "\tPassed\r\n"), Runs * (CandidateCount - 1));
    EXPECT_EQ(testing::DirectoryEntries(directory.path().toStdString()),
              std::vector<std::string>{names.Validation});
}

}  // namespace
}  // namespace casewright
