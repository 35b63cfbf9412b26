// Result files: header and environment lines, blocks appended across runs, line breaks of an
// existing file, and a failed write that leaves the former file whole.
#include "form/ReportLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>

#include "form/ReportLine.h"
#include "support/ProcessHelpers.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

TEST(ResultHeader, ValidationAndBenchmarkLines) {
    const ResultEnvironment e = SampleEnvironment();
    EXPECT_EQ(ResultHeaderLine(ResultKind::Validation, e),
              "[12/24/24 18:30:05] Running \"casewright\" validation version 3.6.5 with compiler "
              "settings: \"O+,Q-,R-\".");
    EXPECT_EQ(ResultHeaderLine(ResultKind::Benchmark, e),
              "[12/24/24 18:30:05] Running \"casewright\" benchmark version 3.6.5 with compiler "
              "settings: \"O+,Q-,R-\".");
    EXPECT_EQ(ResultEnvironmentLine(ResultKind::Validation, e),
              "OS: \"Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)\". CPU :\"Intel CPU\".");
    EXPECT_EQ(ResultEnvironmentLine(ResultKind::Benchmark, e),
              "OS: \"Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)\". CPU :\"Intel CPU / "
              "Intel CPU\".");
}

TEST(ResultHeader, AMemoryManagerOtherThanTheDefaultEndsTheEnvironmentLine) {
    ResultEnvironment e = SampleEnvironment();
    e.MemoryManagerName = "mimalloc";
    EXPECT_EQ(ResultEnvironmentLine(ResultKind::Validation, e),
              "OS: \"Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)\". CPU :\"Intel CPU\". "
              "Memory manager: \"mimalloc\".");
    EXPECT_EQ(ResultEnvironmentLine(ResultKind::Benchmark, e),
              "OS: \"Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)\". CPU :\"Intel CPU / "
              "Intel CPU\". Memory manager: \"mimalloc\".");
    // A program that runs with its default manager names none.
    EXPECT_EQ(CurrentResultEnvironment("casewright").MemoryManagerName, "");
}

TEST(ResultHeader, CurrentEnvironmentUsesTheLocaleFormatsAndTheSystemTexts) {
    const std::time_t before = std::time(nullptr);
    const ResultEnvironment e = CurrentResultEnvironment("/usr/local/bin/casewright");
    EXPECT_EQ(e.ExecutableName, "casewright");
    EXPECT_EQ(e.CompilerSettings, "O+,Q-,R-");
    EXPECT_EQ(e.ProgramVersion, StringBytes(ProgramVersionText().Get()));
    EXPECT_EQ(e.OsDescription, StringBytes(OsVersionText().Get()));
    EXPECT_EQ(e.CpuDescription, StringBytes(CpuDescriptionText().Get()));
    // %x and %X of the C locale in force: a date with two slashes, a time with two colons.
    std::tm local{};
    localtime_r(&before, &local);
    char date[64];
    std::strftime(date, sizeof date, "%x", &local);
    EXPECT_EQ(e.Date.size(), std::string(date).size());
    EXPECT_EQ(std::count(e.Time.begin(), e.Time.end(), ':'), 2) << e.Time;
}

TEST(ResultFileReading, LineBreaksOfEveryKind) {
    TemporaryDirectory directory;
    const std::string path = directory.File("r.txt");
    struct Case {
        const char* bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n\r\n", {"a", "", "b", ""}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadResultFile(path), c.lines) << "bytes: " << ::testing::PrintToString(c.bytes);
    }
    EXPECT_TRUE(ReadResultFile(directory.File("absent.txt")).empty());
}

using ResultFiles = FormFixture;

TEST_F(ResultFiles, TwoRunsGiveTwoBlocksWithTheSecondRepeatingTheReport) {
    const std::string path = form->BenchmarkFileName;
    const ResultEnvironment e = SampleEnvironment();
    form->ReportRichEdit.Add("A\t8\t10\t20\t30");
    AppendResultBlock(*form, path, ResultKind::Benchmark, e);
    const std::string header = ResultHeaderLine(ResultKind::Benchmark, e) + "\r\n" +
                               ResultEnvironmentLine(ResultKind::Benchmark, e) + "\r\n";
    const std::string first = header + "A\t8\t10\t20\t30\r\n\r\n";
    EXPECT_EQ(ReadBytes(path), first);

    form->ReportRichEdit.Add("B\t4\t11\t21\t32");
    AppendResultBlock(*form, path, ResultKind::Benchmark, e);
    EXPECT_EQ(ReadBytes(path), first + header + "A\t8\t10\t20\t30\r\nB\t4\t11\t21\t32\r\n\r\n");
    // The buffer holds the block just written, not the file, whose size must not matter.
    EXPECT_EQ(first + JoinLines(*form->ResultFileLines, LineBreaks::AfterEach), ReadBytes(path));
    EXPECT_EQ(form->ResultFileLines->size(), 5u);
}

TEST_F(ResultFiles, ALastLineWithoutBreakIsKeptAndTheBlockStartsOnTheNextLine) {
    const std::string path = form->ValidationFileName;
    WriteBytes(path, "old block\r\nlast line");
    form->ReportRichEdit.Add("A\t8\tPassed");
    const ResultEnvironment e = SampleEnvironment();
    AppendResultBlock(*form, path, ResultKind::Validation, e);
    EXPECT_EQ(ReadBytes(path), "old block\r\nlast line\r\n" +
                                   ResultHeaderLine(ResultKind::Validation, e) + "\r\n" +
                                   ResultEnvironmentLine(ResultKind::Validation, e) +
                                   "\r\nA\t8\tPassed\r\n\r\n");
}

TEST_F(ResultFiles, AnEmptyReportStillGivesAWholeBlock) {
    const std::string path = form->ValidationFileName;
    AppendResultBlock(*form, path, ResultKind::Validation, SampleEnvironment());
    EXPECT_EQ(ReadResultFile(path).size(), 3u);  // header, environment, empty line
}

// The file is root's and not writable for the writer either: a directory that cannot be written
// alone does not refuse a writable file (see Files.AnAppendedFileStaysTheSameFile).
TEST_F(ResultFiles, ADirectoryThatCannotBeWrittenLeavesTheFormerFileAndNamesIt) {
    const std::string path = form->BenchmarkFileName;
    const std::string former = "former block\r\n\r\n";
    WriteBytes(path, former);
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read);
    fs::permissions(directory.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    form->ReportRichEdit.Add("A\t8\t10\t20\t30");
    // Exit code 3: the error named the file; 4: another message; 5: no error at all.
    EXPECT_EXIT(
        {
            DropSuperUser();
            try {
                AppendResultBlock(*form, path, ResultKind::Benchmark, SampleEnvironment());
            } catch (const Error& e) {
                ::_exit(std::string(e.what()).find(path) != std::string::npos ? 3 : 4);
            }
            ::_exit(5);
        },
        ::testing::ExitedWithCode(3), "");
    fs::permissions(directory.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(path), former);
    EXPECT_EQ(form->ReportRichEdit.Count(), 1);
}

// A write cut short (the file size limit stops it midway, for every user) leaves the former
// file whole, no temporary file behind, and an error that names the file.
TEST_F(ResultFiles, AWriteCutShortLeavesTheFormerFileWhole) {
    const std::string path = form->BenchmarkFileName;
    const std::string former(4000, 'x');
    WriteBytes(path, former + "\r\n");
    for (int i = 0; i < 50; ++i) form->ReportRichEdit.Add("UpperCase_RTL_GEN_a\t4\t10\t20\t30");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4100;  // the new content is longer
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        AppendResultBlock(*form, path, ResultKind::Benchmark, SampleEnvironment());
    } catch (const Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    EXPECT_NE(message.find(path), std::string::npos) << "message: " << message;
    EXPECT_EQ(ReadBytes(path), former + "\r\n");
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"benchmark.txt"});
}

TEST_F(ResultFiles, AMissingDirectoryNamesTheFile) {
    const std::string path = directory.File("no/such/dir/benchmark.txt");
    try {
        AppendResultBlock(*form, path, ResultKind::Benchmark, SampleEnvironment());
        ADD_FAILURE() << "no error for a missing directory";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST_F(ResultFiles, AFileThatCannotBeReadNamesTheFile) {
    // A directory in the file's place cannot be read as lines, for every user.
    const std::string path = form->ValidationFileName;
    std::filesystem::create_directory(path);
    try {
        AppendResultBlock(*form, path, ResultKind::Validation, SampleEnvironment());
        ADD_FAILURE() << "a directory was read as a result file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ResultFiles, AReplacedFileKeepsItsPermissions) {
    const std::string path = form->ValidationFileName;
    WriteBytes(path, "x\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    AppendResultBlock(*form, path, ResultKind::Validation, SampleEnvironment());
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// A read-only result file in a writable directory is refused for an unprivileged user: the
// blocks of Validate All and Benchmark All and Save end with the error that names the file,
// and the file keeps its content.
TEST_F(ResultFiles, AReadOnlyFileIsRefusedAndKeepsItsContent) {
    namespace fs = std::filesystem;
    const std::string path = form->ValidationFileName;
    const std::string former = "former block\r\n\r\n";
    WriteBytes(path, former);
    // The directory and the file belong to the user who writes; the directory is writable.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(directory.Path().c_str(), NobodyId, NobodyId), 0);
        ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0);
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    form->ReportRichEdit.Add("A\t8\tPassed");
    toolkit.AnswerSaveDialog(path);
    const ResultEnvironment e = SampleEnvironment();
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"Validate All", [&] { AppendResultBlock(*form, path, ResultKind::Validation, e); }},
        {"Benchmark All", [&] { AppendResultBlock(*form, path, ResultKind::Benchmark, e); }},
        {"Save", [&] { form->SaveReportSpeedButton.Click(); }},
    };
    const std::string expected = "Cannot create file \"" + path + "\". ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit code 3: the error named the file; 4: another message; 5: no error at all.
        EXPECT_EXIT(
            {
                DropSuperUser();
                try {
                    c.write();
                } catch (const Error& error) {
                    ::_exit(std::string(error.what()).rfind(expected, 0) == 0 ? 3 : 4);
                }
                ::_exit(5);
            },
            ::testing::ExitedWithCode(3), "");
        EXPECT_EQ(ReadBytes(path), former);
        EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"validation.txt"});
    }
    // The same user may append once the file is writable again.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EXIT(
        {
            DropSuperUser();
            AppendResultBlock(*form, path, ResultKind::Validation, e);
            ::_exit(6);
        },
        ::testing::ExitedWithCode(6), "");
    EXPECT_EQ(ReadBytes(path), former + ResultHeaderLine(ResultKind::Validation, e) + "\r\n" +
                                   ResultEnvironmentLine(ResultKind::Validation, e) +
                                   "\r\nA\t8\tPassed\r\n\r\n");
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"validation.txt"});
}

// A result file that is a symbolic link (relative, absolute, through a second link, or to a
// file not there yet) gets the block in the file the link names, and the link stays.
TEST_F(ResultFiles, ASymbolicLinkIsWrittenThroughAndStays) {
    namespace fs = std::filesystem;
    struct Link {
        std::string at, text;  // both relative to the case's directory; "@" in the text stands for it
    };
    const struct {
        const char* name;
        std::vector<Link> links;  // the first is the result file
        std::string target;
        bool targetExists;
    } cases[] = {
        {"relative", {{"benchmark.txt", "store/target.txt"}}, "store/target.txt", true},
        {"absolute", {{"benchmark.txt", "@/store/target.txt"}}, "store/target.txt", true},
        {"chain", {{"benchmark.txt", "store/link"}, {"store/link", "target.txt"}}, "store/target.txt", true},
        {"dangling", {{"benchmark.txt", "store/new.txt"}}, "store/new.txt", false},
    };
    const ResultEnvironment e = SampleEnvironment();
    const std::string former = "former block\r\n\r\n";
    const std::string block = ResultHeaderLine(ResultKind::Benchmark, e) + "\r\n" +
                              ResultEnvironmentLine(ResultKind::Benchmark, e) +
                              "\r\nA\t8\t10\t20\t30\r\n\r\n";
    form->ReportRichEdit.Add("A\t8\t10\t20\t30");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = directory.Path() / std::to_string(number++);
        fs::create_directories(root / "store");
        if (c.targetExists) WriteBytes((root / c.target).string(), former);
        std::vector<std::string> texts;
        for (const Link& link : c.links) {
            std::string text = link.text;
            if (text[0] == '@') text = root.string() + text.substr(1);
            fs::create_symlink(text, root / link.at);
            texts.push_back(text);
        }
        AppendResultBlock(*form, (root / "benchmark.txt").string(), ResultKind::Benchmark, e);
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const fs::path at = root / c.links[i].at;
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(at))) << at;
            EXPECT_EQ(fs::read_symlink(at).string(), texts[i]);
        }
        EXPECT_EQ(ReadBytes((root / c.target).string()), (c.targetExists ? former : "") + block);
        EXPECT_EQ(DirectoryEntries(root), (std::vector<std::string>{"benchmark.txt", "store"}));
        std::vector<std::string> stored{fs::path(c.target).filename().string()};
        if (c.links.size() > 1) stored.push_back("link");
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(DirectoryEntries(root / "store"), stored);
    }
}

// A writer killed at any moment while it replaces a big result file leaves the former or the
// new content whole. Only a kill between naming the temporary file and the rename, a few system
// calls, leaves that file; the next write removes it.
TEST_F(ResultFiles, AWriterKilledAtAnyMomentLeavesAWholeFileAndNoDebris) {
    const std::string path = form->BenchmarkFileName;
    std::vector<std::string> contents[2];
    std::string texts[2];
    for (int i = 0; i < 40000; ++i) {
        contents[0].push_back("UpperCase_RTL_GEN_a\t4\t10\t20\t" + std::to_string(i));
        contents[1].push_back("UpperCase_VAM_SSE2_6_c\tC\t11\t21\t" + std::to_string(i));
        for (int k = 0; k < 2; ++k) texts[k] += contents[k].back() + "\r\n";
    }
    WriteResultFile(path, contents[0]);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 20000);
    std::size_t strays = 0;
    for (int round = 0; round < 100 && !HasFailure(); ++round) {
        const int status = KillWriterAfter(std::chrono::microseconds(delay(random)),
                                           [&](int i) { WriteResultFile(path, contents[i % 2]); });
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer failed";
        const std::string now = ReadBytes(path);
        EXPECT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": " << now.size();
        strays += DirectoryEntries(directory.Path()).size() - 1;
        WriteResultFile(path, contents[round % 2]);
        EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"benchmark.txt"})
            << "round " << round;
    }
    EXPECT_LE(strays, 10u);
}

// The super-user replacing another user's result file leaves that user its owner.
TEST_F(ResultFiles, AReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the super-user may give a file away";
    const std::string path = form->ValidationFileName;
    WriteBytes(path, "x\r\n");
    ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0);
    AppendResultBlock(*form, path, ResultKind::Validation, SampleEnvironment());
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, NobodyId);
    EXPECT_EQ(info.st_gid, NobodyId);
}

// Validate All and Benchmark All whose result file lies in a directory that was deleted stop
// before their first candidate, with the message the write of the block would give.
TEST_F(ResultFiles, ARunInADeletedDirectoryFailsBeforeItsFirstCandidate) {
    namespace fs = std::filesystem;
    const fs::path gone = directory.Path() / "gone";
    fs::create_directory(gone);
    form->ValidationFileName = (gone / "validation.txt").string();
    form->BenchmarkFileName = (gone / "benchmark.txt").string();
    fs::remove(gone);
    // Were the runs to start, their candidates would be quick: validation fails at once on
    // the do-nothing candidate, the benchmarks on a counter that cannot be read.
    form->FunctionSelectionRadioGroup.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    counter.FailReads = true;
    const struct {
        Button& button;
        std::string file;
    } cases[] = {
        {form->ValidateAllButton, form->ValidationFileName},
        {form->BenchmarkAllButton, form->BenchmarkFileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button.Caption());
        toolkit.ClearCalls();
        std::string message;
        try {
            c.button.Click();
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "Cannot create file \"" + c.file + "\". No such file or directory");
        EXPECT_EQ(form->ReportRichEdit.Count(), 0);
        EXPECT_EQ(toolkit.CountOf("ShowProgress"), 0);
        EXPECT_EQ(c.button.Caption(), c.button.DesignCaption());
    }
    EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
}  // namespace casewright::testing
