// Unattended runs of the program at once in one directory, both appending a block to the
// same large result file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "form/MainForm.h"
#include "support/ProcessHelpers.h"
#include "sysinfo/WindowTitle.h"
#include "support/TextSearch.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

using testing::Count;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

// A descriptor closed when it goes, which also gives up its lock.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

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
    // place.
    const std::string line = "UpperCase_RTL_GEN_a\t4\tPassed\r\n";
    std::string former;
    former.reserve(34'000'000 + line.size());
    while (former.size() < 34'000'000) former += line;
    std::ofstream(validation, std::ios::binary) << former;

    // The test holds the file's lock while the runs validate, so none of them can write its
    // block before all of them have reached their write: the writes meet for certain. The
    // program waits up to a minute for a lock, far longer than the runs take to get there.
    const Descriptor held(::open(validation.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(held.Get(), 0);
    ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);

    // Every wait of the test is inside ctest's limit of the test, so a run that hangs fails here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1500);
    auto left = [&deadline] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    QProcess runs[Runs];
    std::string errors[Runs];
    for (QProcess& run : runs) {
        run.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.start(Program, {"-v"});
        ASSERT_TRUE(run.waitForStarted(10000));
    }
    // The last candidate's progress line is printed as it starts; after it comes the write.
    const std::string last = "Validate All " + std::to_string(CandidateCount) + "/" + std::to_string(CandidateCount) + " ";
    auto atTheWrite = [&](int i) { return errors[i].find(last) != std::string::npos; };
    for (bool all = false; !all && left() > 0;) {
        all = true;
        for (int i = 0; i < Runs; ++i) {
            if (atTheWrite(i)) continue;
            all = false;
            runs[i].waitForReadyRead(100);
            errors[i] += runs[i].readAllStandardError().toStdString();
            ASSERT_EQ(runs[i].state(), QProcess::Running) << "run " << i << " ended before the lock was free\n" << errors[i];
        }
    }
    for (int i = 0; i < Runs; ++i) {
        ASSERT_TRUE(atTheWrite(i)) << "run " << i << " never reached its last candidate\n" << errors[i];
        EXPECT_EQ(runs[i].state(), QProcess::Running) << "run " << i << " did not wait for the lock";
    }
    {
        std::stringstream unchanged;
        unchanged << std::ifstream(validation, std::ios::binary).rdbuf();
        ASSERT_EQ(unchanged.str().size(), former.size()) << "a run wrote while another held the lock";
    }
    ASSERT_EQ(::flock(held.Get(), LOCK_UN), 0);

    for (int i = 0; i < Runs; ++i) {
        QProcess& run = runs[i];
        ASSERT_TRUE(run.waitForFinished(left())) << "run " << i << " still runs after the test's 1500 s";
        errors[i] += run.readAllStandardError().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << errors[i];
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
