// Whole-file replacement between real processes: the lock that makes a second writer wait and
// then give up, the named temporary files of file systems without unnamed ones and their
// removal after a kill, and what is no regular file. Appends: the file stays the same file
// (owner, group, mode, extended attributes, hard links) wherever it lies, in place where a new
// file would not be it, a failed write in place cut back, a kill in place, the reason of a
// refusal, and the check before a run.
#include "platform/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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

// What others see of a file: who owns it, its mode, its names and its extended attributes.
struct FileLook {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    nlink_t Links = 0;
    std::map<std::string, std::string> Attributes;
    bool operator==(const FileLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileLook& look) {
    out << "owner " << look.Owner << ", group " << look.Group << ", mode " << std::oct
        << look.Mode << std::dec << ", links " << look.Links << ", attributes";
    for (const auto& [name, value] : look.Attributes) out << " " << name << "=" << value;
    return out;
}

FileLook LookAt(const std::string& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    FileLook look{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777),
                  info.st_nlink, {}};
    std::string names(4096, '\0');
    const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        std::string value(4096, '\0');
        const ssize_t length = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        look.Attributes[name] = value;
    }
    return look;
}

// Gives the file a user attribute; false where the file system keeps none.
bool SetUserAttribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// The message of the Error that `write` raises, or "no error".
std::string MessageOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// An appended file stays the file it is, whoever appends and wherever it lies: its owner,
// group, mode, extended attributes and other names, in a directory of every kind.
TEST_F(Files, AnAppendedFileStaysTheSameFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the cases need files of other users (run as root)";
    // The cases' directories lie in this one; the unprivileged writer must reach them.
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const struct {
        const char* name;
        bool asNobody;  // appended by the user nobody, else by root
        // Makes the case's directory and file (which holds "former\r\n") what the case is.
        std::function<void(const fs::path& folder, const std::string& file)> prepare;
        std::vector<std::string> entries;  // what the directory holds afterwards
    } cases[] = {
        {"another user's file", false,
         [](const fs::path&, const std::string& file) {
             ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         },
         {"results.txt"}},
        {"a world-writable file of root's, appended by nobody", true,
         [](const fs::path& folder, const std::string& file) {
             fs::permissions(folder, fs::perms::all);
             fs::permissions(file, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                       ~fs::perms::others_exec);
         },
         {"results.txt"}},
        {"an extended attribute", false,
         [](const fs::path&, const std::string& file) {
             if (!SetUserAttribute(file, "user.casewright.origin", "lab 3"))
                 GTEST_SKIP() << "the file system of " << file << " keeps no user attributes";
         },
         {"results.txt"}},
        {"an extended attribute, appended by nobody", true,
         [](const fs::path& folder, const std::string& file) {
             ASSERT_EQ(::chown(folder.c_str(), NobodyId, NobodyId), 0);
             ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
             if (!SetUserAttribute(file, "user.casewright.origin", "lab 3"))
                 GTEST_SKIP() << "the file system of " << file << " keeps no user attributes";
         },
         {"results.txt"}},
        {"a hard link", false,
         [](const fs::path& folder, const std::string& file) {
             fs::create_hard_link(file, folder / "second-name.txt");
         },
         {"results.txt", "second-name.txt"}},
        {"a directory the writer may not write", true,
         [](const fs::path& folder, const std::string& file) {
             ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         {"results.txt"}},
        {"a sticky world-writable directory", true,
         [](const fs::path& folder, const std::string& file) {
             fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::group_write |
                                       fs::perms::others_read | fs::perms::others_write);
         },
         {"results.txt"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = directory / std::to_string(number++);
        fs::create_directory(folder);
        const std::string file = (folder / "results.txt").string();
        std::ofstream(file, std::ios::binary) << "former\r\n";
        c.prepare(folder, file);
        if (IsSkipped()) return;
        const FileLook before = LookAt(file);
        const pid_t writer = StartChild([&] {
            if (c.asNobody) DropSuperUser();
            try {
                AppendFile(file, "block\r\n", "\r\n");
            } catch (const Error& error) {
                std::fprintf(stderr, "%s\n", error.what());
                return 3;
            }
            return 0;
        });
        EXPECT_EQ(ExitCodeOf(writer), 0) << "the append failed (its message is above)";
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(LookAt(file), before);
        for (const std::string& name : c.entries) {
            std::ifstream in(folder / name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "former\r\nblock\r\n") << name;
        }
        EXPECT_EQ(DirectoryEntries(folder), c.entries);
    }
}

// The former content's line breaks: a replacement writes each of them as the given break, an
// append in place (here for a hard link) leaves them; both end a last line that has none.
TEST_F(Files, LineBreaksOfTheFormerContentWhenReplacedAndInPlace) {
    const struct {
        const char* former;
        const char* replaced;
        const char* inPlace;
    } cases[] = {
        {"", "B\r\n", "B\r\n"},
        {"a", "a\r\nB\r\n", "a\r\nB\r\n"},
        {"a\r\n", "a\r\nB\r\n", "a\r\nB\r\n"},
        {"a\nb", "a\r\nb\r\nB\r\n", "a\nb\r\nB\r\n"},
        {"a\rb\nc\r\n", "a\r\nb\r\nc\r\nB\r\n", "a\rb\nc\r\nB\r\n"},
        {"a\n\rb\r", "a\r\n\r\nb\r\nB\r\n", "a\n\rb\rB\r\n"},
        {"x\r\n\r\n", "x\r\n\r\nB\r\n", "x\r\n\r\nB\r\n"},
    };
    const std::string link = (directory / "link.txt").string();
    for (const auto& c : cases) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(c.former)) +
                         (inPlace ? " in place" : " replaced"));
            fs::remove(link);
            Write(c.former);
            if (inPlace) fs::create_hard_link(path, link);
            AppendFile(path, "B\r\n", "\r\n");
            EXPECT_EQ(Read(), inPlace ? c.inPlace : c.replaced);
        }
    }
    // Without a break the content is copied as it is and the text follows directly.
    Write("a\nb");
    AppendFile(path, "B", "");
    EXPECT_EQ(Read(), "a\nbB");
    // Breaks that straddle two chunks of the copy: CR at the end of one, LF at the start of
    // the next, and a last line of a big file.
    fs::remove(link);
    const std::string big = std::string((1 << 16) - 1, 'x') + "\r\nyy\nz";
    Write(big);
    AppendFile(path, "B\r\n", "\r\n");
    EXPECT_EQ(Read(), std::string((1 << 16) - 1, 'x') + "\r\nyy\r\nz\r\nB\r\n");
}

// A write in place that fails (the file size limit stops it midway, for every user) cuts the
// file back to its former length and names the file and the reason.
TEST_F(Files, AFailedWriteInPlaceCutsTheFileBack) {
    const std::string former(4000, 'x');
    Write(former + "\r\n");
    fs::create_hard_link(path, directory / "second-name.txt");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = MessageOf([&] { AppendFile(path, std::string(500, 'b'), "\r\n"); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". File too large");
    EXPECT_EQ(Read(), former + "\r\n");
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(DirectoryEntries(directory), (std::vector<std::string>{"results.txt", "second-name.txt"}));
}

// An append in place takes the same lock on the file as a replacement: it waits for the holder
// and appends behind what the holder wrote, or gives up after the timeout leaving the file.
TEST_F(Files, AnAppendInPlaceWaitsForTheFilesLock) {
    Write("former\r\n");
    fs::create_hard_link(path, directory / "second-name.txt");
    for (const bool waitLong : {true, false}) {
        SCOPED_TRACE(waitLong ? "waits" : "gives up");
        ProcessSignal holding, release;
        const pid_t holder = StartChild([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 2;
            holding.Signal();
            release.Wait();
            const bool written = ::write(fd, "A\r\n", 3) == 3;
            ::close(fd);
            return written ? 0 : 3;
        });
        ASSERT_TRUE(holding.Wait());
        const std::string before = Read();
        const pid_t appender = StartChild([&] {
            FileReplaceOptions options;
            options.LockTimeout = waitLong ? 60'000ms : 300ms;
            const std::string message = MessageOf([&] { AppendFile(path, "B\r\n", "\r\n", options); });
            if (waitLong) return message == "no error" ? 0 : 3;
            return message == "Cannot create file \"" + path + "\". The file is locked by another process."
                       ? 0
                       : 4;
        });
        if (waitLong) {
            std::this_thread::sleep_for(300ms);
            int status = 0;
            EXPECT_EQ(::waitpid(appender, &status, WNOHANG), 0) << "the append did not wait";
            release.Signal();
            EXPECT_EQ(ExitCodeOf(holder), 0);
            EXPECT_EQ(ExitCodeOf(appender), 0);
            EXPECT_EQ(Read(), before + "A\r\nB\r\n");
        } else {
            EXPECT_EQ(ExitCodeOf(appender), 0);
            EXPECT_EQ(Read(), before);
            release.Signal();
            EXPECT_EQ(ExitCodeOf(holder), 0);
        }
    }
    EXPECT_EQ(fs::hard_link_count(path), 2u);
}

// A writer killed while it appends in place leaves the former content, the blocks it finished
// and a first part of the block it was writing. That part stays: the next append starts its
// whole block behind it, on a line of its own.
TEST_F(Files, AKillDuringAnAppendInPlaceLeavesAPartThatTheNextAppendKeeps) {
    std::string block;
    for (int i = 0; block.size() < (4u << 20); ++i) block += "UpperCase_RTL_GEN_a\t4\t10\t20\t" + std::to_string(i) + "\r\n";
    const std::string former = "former\r\n";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 30000);
    int partials = 0;
    // Until a few kills have landed inside a block's write, which a loaded machine makes rarer.
    for (int round = 0; round < 200 && partials < 3 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(directory / "second-name.txt");
        Write(former);
        fs::create_hard_link(path, directory / "second-name.txt");
        const int status = KillWriterAfter(std::chrono::microseconds(delay(random)),
                                           [&](int) { AppendFile(path, block, "\r\n"); });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed";
        const std::string now = Read();
        ASSERT_EQ(now.compare(0, former.size(), former), 0);
        std::size_t at = former.size();
        while (now.size() - at >= block.size() && now.compare(at, block.size(), block) == 0)
            at += block.size();
        const std::string part = now.substr(at);
        ASSERT_EQ(block.compare(0, part.size(), part), 0) << "the end is no first part of a block";
        if (!part.empty()) ++partials;

        AppendFile(path, "next\r\n", "\r\n");
        // A part cut after the CR of a CR LF already ends its line.
        const bool endsInsideALine = !part.empty() && part.back() != '\n' && part.back() != '\r';
        const std::string expected = now + (endsInsideALine ? "\r\n" : "") + "next\r\n";
        const std::string after = Read();
        // Compared as a whole: a diff of two files of a million bytes is too big to print.
        EXPECT_TRUE(after == expected) << "the part ends with "
                                       << ::testing::PrintToString(part.substr(part.size() - std::min<std::size_t>(part.size(), 8)))
                                       << "; " << after.size() << " bytes, expected " << expected.size();
        EXPECT_EQ(fs::hard_link_count(path), 2u);
    }
    // The kills did land inside a block's write.
    EXPECT_GT(partials, 0);
}

// A file that cannot be written is refused with its name and the reason, by the append and by
// the check before a run alike, and both leave everything as it was.
TEST_F(Files, ARefusalNamesTheFileAndTheReason) {
    fs::create_directory(directory / "folder");
    std::ofstream(directory / "read-only.txt") << "kept";
    fs::permissions(directory / "read-only.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const struct {
        std::string file;
        std::string reason;
        bool asNobody;
    } cases[] = {
        {(directory / "no/such/dir/results.txt").string(), "No such file or directory", false},
        {(directory / "folder").string(), "Is a directory", false},
        {(directory / "read-only.txt").string(), "Permission denied", true},
    };
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const auto& c : cases) {
        for (const bool check : {true, false}) {
            SCOPED_TRACE(c.file + (check ? ", checked" : ", appended"));
            const pid_t writer = StartChild([&] {
                if (c.asNobody) DropSuperUser();
                const std::string message = MessageOf([&] {
                    if (check)
                        CheckFileWritable(c.file);
                    else
                        AppendFile(c.file, "block\r\n", "\r\n");
                });
                return message == "Cannot create file \"" + c.file + "\". " + c.reason ? 0 : 3;
            });
            EXPECT_EQ(ExitCodeOf(writer), 0) << "not the message of " << c.reason;
        }
    }
    std::ifstream in(directory / "read-only.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_EQ(DirectoryEntries(directory), (std::vector<std::string>{"folder", "read-only.txt"}));
}

// The check before a run: a run whose working directory was deleted is refused at once; a
// writable file, one that can be created and one in a read-only directory pass, and the check
// creates and changes nothing.
TEST_F(Files, TheCheckBeforeARunCreatesAndChangesNothing) {
    const pid_t deleted = StartChild([&] {
        const fs::path gone = directory / "gone";
        fs::create_directory(gone);
        if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) return 2;
        return MessageOf([] { CheckFileWritable("results.txt"); }) ==
                       "Cannot create file \"results.txt\". No such file or directory"
                   ? 0
                   : 3;
    });
    EXPECT_EQ(ExitCodeOf(deleted), 0) << "a deleted directory was not refused by its reason";

    Write("former\r\n");
    const auto written = fs::last_write_time(path);
    const fs::path readOnly = directory / "read-only";
    fs::create_directory(readOnly);
    std::ofstream(readOnly / "results.txt") << "kept";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::string& file : {path, (directory / "new.txt").string(), (readOnly / "results.txt").string()}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(MessageOf([&] { CheckFileWritable(file); }), "no error");
    }
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_EQ(Read(), "former\r\n");
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(DirectoryEntries(directory), (std::vector<std::string>{"read-only", "results.txt"}));
    EXPECT_EQ(DirectoryEntries(readOnly), std::vector<std::string>{"results.txt"});
}

}  // namespace
}  // namespace casewright::testing
