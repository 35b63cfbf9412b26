// Whole-file replacement between real processes: the lock that makes a second writer wait and
// then give up, the named temporary files of file systems without unnamed ones and their
// removal after a kill, and what is no regular file.
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "support/ProcessHelpers.h"

namespace casewright::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "casewright-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        path = (directory / "results.txt").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
    std::string Read() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& content) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    // A child that holds the file inside its update until `release` is signalled, after it
    // has signalled `holding`; it appends "A" to the content.
    pid_t StartHolder(ProcessSignal& holding, ProcessSignal& release) const {
        return StartChild([&] {
            UpdateFile(path, [&](std::string former) {
                holding.Signal();
                release.Wait();
                return former + "A";
            });
            return 0;
        });
    }

    fs::path directory;
    std::string path;
};

TEST_F(Files, AWriterGivesUpWhenTheFileStaysLockedAndNamesTheFile) {
    Write("former");
    ProcessSignal holding, release;
    const pid_t holder = StartHolder(holding, release);
    ASSERT_TRUE(holding.Wait());

    FileReplaceOptions options;
    options.LockTimeout = 300ms;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    try {
        UpdateFile(path, [](std::string former) { return former + "B"; }, options);
    } catch (const Error& error) {
        message = error.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(message.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << message;
    EXPECT_GE(waited, options.LockTimeout);
    EXPECT_EQ(Read(), "former");

    release.Signal();
    EXPECT_EQ(ExitCodeOf(holder), 0);
    EXPECT_EQ(Read(), "formerA");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"results.txt"});
}

// The second writer reads the file only once the first has put its content in place, for a
// file that exists and for one that the first writer creates.
TEST_F(Files, ASecondWriterWaitsForTheFirstAndBuildsOnItsContent) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing file" : "new file");
        fs::remove(path);
        if (exists) Write("former");
        ProcessSignal holding, release;
        const pid_t holder = StartHolder(holding, release);
        ASSERT_TRUE(holding.Wait());
        const pid_t second = StartChild([&] {
            UpdateFile(path, [](std::string former) { return former + "B"; });
            return 0;
        });
        // Without the lock the second writer would be done long before this.
        std::this_thread::sleep_for(300ms);
        int status = 0;
        EXPECT_EQ(::waitpid(second, &status, WNOHANG), 0) << "the second writer did not wait";
        release.Signal();
        EXPECT_EQ(ExitCodeOf(holder), 0);
        EXPECT_EQ(ExitCodeOf(second), 0);
        EXPECT_EQ(Read(), exists ? "formerAB" : "AB");
        EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"results.txt"});
    }
}

// Where a file system has no unnamed temporary files, a kill leaves the named one; the next
// write removes it, and the file is always whole.
TEST_F(Files, NamedTemporariesThatAKillLeavesAreRemovedByTheNextWrite) {
    FileReplaceOptions named;
    named.UnnamedTemporary = false;
    const std::string contents[2] = {std::string(1 << 20, 'a'), std::string(1 << 20, 'b')};
    ReplaceFile(path, contents[0], named);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 20000);
    std::size_t strays = 0;
    for (int round = 0; round < 100 && !HasFailure(); ++round) {
        const int status = KillWriterAfter(std::chrono::microseconds(delay(random)), [&](int i) {
            UpdateFile(path, [&](std::string) { return contents[i % 2]; }, named);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer failed";
        const std::string now = Read();
        EXPECT_TRUE(now == contents[0] || now == contents[1]) << "round " << round;
        strays += DirectoryEntries(directory).size() - 1;
        ReplaceFile(path, contents[round % 2], named);
        EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"results.txt"})
            << "round " << round;
    }
    // The kills did land while a named temporary file existed.
    EXPECT_GT(strays, 0u);
}

// Only temporary files of this file whose process has gone are removed; those of a live
// process, of another file and names of another form stay.
TEST_F(Files, OnlyStaleTemporariesOfTheFileAreRemoved) {
    const pid_t gone = StartChild([] { return 0; });
    ASSERT_EQ(ExitCodeOf(gone), 0);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> removed = {".results.txt.tmp." + dead + ".0",
                                              ".results.txt.tmp." + dead + ".17"};
    const std::vector<std::string> kept = {
        ".results.txt.tmp." + alive + ".0", ".other.txt.tmp." + dead + ".0",
        ".results.txt.tmp.x" + dead + ".0", ".results.txt.tmp." + dead + ".",
        "results.txt.tmp." + dead + ".0", ".results.txt.tmp." + dead + ".1.2"};
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        for (const auto& name : removed) std::ofstream(directory / name) << "debris";
        for (const auto& name : kept) std::ofstream(directory / name) << "kept";
        FileReplaceOptions options;
        options.UnnamedTemporary = unnamed;
        ReplaceFile(path, "new", options);
        std::vector<std::string> expected = kept;
        expected.push_back("results.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(DirectoryEntries(directory), expected);
        EXPECT_EQ(Read(), "new");
    }
}

// A FIFO, a directory or a loop of links in the file's place is refused with the file's name,
// and nothing hangs on the FIFO.
TEST_F(Files, WhatIsNoRegularFileIsRefused) {
    const std::string link = (directory / "loop").string();
    fs::create_symlink("loop2", link);
    fs::create_symlink("loop", directory / "loop2");
    const std::string fifo = (directory / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = (directory / "folder").string();
    fs::create_directory(folder);
    for (const std::string& target : {fifo, folder, link}) {
        for (const bool read : {true, false}) {
            SCOPED_TRACE(target + (read ? ", updated" : ", replaced"));
            std::string message;
            try {
                if (read)
                    UpdateFile(target, [](std::string former) { return former + "x"; });
                else
                    ReplaceFile(target, "x");
            } catch (const Error& error) {
                message = error.what();
            }
            EXPECT_EQ(message.rfind("Cannot create file \"" + target + "\". ", 0), 0u) << message;
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(DirectoryEntries(directory), (std::vector<std::string>{"fifo", "folder", "loop", "loop2"}));
}

// An update that fails on a file that did not exist leaves no file behind.
TEST_F(Files, AFailedUpdateOfANewFileLeavesNoFile) {
    EXPECT_THROW(UpdateFile(path, [](std::string) -> std::string { throw Error("no content"); }),
                 Error);
    EXPECT_TRUE(DirectoryEntries(directory).empty());
}

}  // namespace
}  // namespace casewright::testing
