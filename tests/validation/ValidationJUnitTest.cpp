// The JUnit XML file of the validation's verdicts: texts escaped so that any name or message
// leaves the file well-formed (read back by junitparser as given), a suite's log of its tests,
// the file written whole or not at all, and paths refused before a run.
#include "validation/ValidationJUnit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "support/JUnitReader.h"
#include "support/ProcessHelpers.h"
#include "support/TemporaryFiles.h"
#include "validation/ValidationSuite.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ReadBytes;
using testing::TemporaryDirectory;
using testing::WriteBytes;

// The three UTF-8 bytes of U+FFFD, the replacement character. As this is an array, one side of
// each + below has to be a std::string.
constexpr char Fffd[] = "\xEF\xBF\xBD";

TEST(ValidationJUnit, EveryTextIsEscapedAndStaysWellFormed) {
    // The text with the zero byte needs its length, 13, as the zero would end it otherwise, and
    // its literal is split because the d and e of "del" would be read as part of the escape \x07.
    // Malformed UTF-8 is replaced byte by byte, so ED A0 80 gives three replacement characters,
    // while a well-formed sequence that XML does not allow, such as EF BF BE, gives one. Tab, line
    // feed and carriage return become references, since a parser turns them into blanks inside an
    // attribute.
    const struct {
        std::string Text, Escaped;
    } cases[] = {
        {"UpperCase_RTL_IA32_1", "UpperCase_RTL_IA32_1"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"a&b\"c'd]]>", "a&amp;b&quot;c&apos;d]]&gt;"},
        {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
        {std::string("nul\0bell\x07" "del\x7F", 13), std::string("nul") + Fffd + "bell" + Fffd + "del" + Fffd},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // No UTF-8: a stray byte, a cut sequence, an overlong form, a surrogate.
        {"\xFFx\xC3", std::string(Fffd) + "x" + Fffd},
        {"\xC0\xAF", std::string(Fffd) + Fffd},
        {"\xED\xA0\x80", std::string(Fffd) + Fffd + Fffd},
        // UTF-8, but no XML characters (U+FFFE, U+FFFF) or control characters (U+0085).
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xC2\x85\xC2\xA0", std::string(Fffd) + Fffd + Fffd + "\xC2\xA0"},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlEscaped(c.Text), c.Escaped) << c.Text;
}

// A suite of hostile texts in every place a text goes, read back by a JUnit reader.
TEST(ValidationJUnit, HostileTextsReadBackAsTheyWereGiven) {
    const std::string hostile = "<img src=x onerror=alert(1)>";
    const std::string message = "failed \"&'<>]]>\tat\nValidate13\r \x01\xFF";
    // What the reader has to give back: the control character and the stray byte come out as one
    // replacement character each, and the rest is unchanged. The carriage return survives because
    // it is written as a reference; a raw one would be read as a line feed.
    const std::string messageRead = "failed \"&'<>]]>\tat\nValidate13\r " + std::string(Fffd) + Fffd;
    // Two suites with four cases, one failed and one skipped, which are the totals checked below.
    // The start times are in seconds since 1970, so 86400 must read back as the second of January.
    const std::vector<JUnitSuite> suites = {
        {hostile, "8", 0,
         {{"ValidateEmptySource", CaseOutcome::Passed, "", std::chrono::nanoseconds(1'234'567)},
          {"</testcase>", CaseOutcome::Failed, message, std::chrono::nanoseconds(2'000'000'499)},
          {"ValidateSingleBytes", CaseOutcome::Skipped, NotReachedText, {}}}},
        {"second", "C", 86400, {{"ValidateEmptySource", CaseOutcome::Passed, "", std::chrono::nanoseconds(500)}}},
    };
    // Given once for the file but expected in the suite, where the host also serves as its
    // hostname.
    const std::vector<JUnitProperty> properties = {{"machine", "SSE2_AuthenticAMD_F15_M1"},
                                                   {"host", "host&<name>"},
                                                   {"processor", "CPU \"x\" \xC3\xA9 \x02"}};
    TemporaryDirectory directory;
    const std::string path = directory.File("junit.xml");
    WriteJUnitFile(path, JUnitText("Validate \"All\" <x>", suites, properties));

    const testing::JUnitRead read = testing::ReadJUnitFile(path);
    // The checks below read the parsed file, so they make sense only after the reader has
    // succeeded.
    ASSERT_EQ(read.Status, 0);
    const nlohmann::json& file = read.File;
    EXPECT_EQ(file["name"], "Validate \"All\" <x>");
    EXPECT_EQ(file["tests"], 4);
    EXPECT_EQ(file["failures"], 1);
    EXPECT_EQ(file["errors"], 0);
    EXPECT_EQ(file["skipped"], 1);
    ASSERT_EQ(file["suites"].size(), 2u);
    const nlohmann::json& first = file["suites"][0];
    EXPECT_EQ(first["name"], hostile);
    EXPECT_EQ(first["tests"], 3);
    EXPECT_EQ(first["failures"], 1);
    EXPECT_EQ(first["skipped"], 1);
    // The sum of the three cases: 0.001234567 + 2.000000499 + 0 seconds.
    EXPECT_DOUBLE_EQ(first["time"].get<double>(), 2.001235066);
    EXPECT_EQ(first["timestamp"], "1970-01-01T00:00:00");
    EXPECT_EQ(file["suites"][1]["timestamp"], "1970-01-02T00:00:00");
    EXPECT_EQ(first["hostname"], "host&<name>");
    // Compares the whole object, so a property too many fails as well. The alignment digit is not
    // among the properties passed in: it comes from the suite.
    EXPECT_EQ(first["properties"],
              (nlohmann::json{{"machine", "SSE2_AuthenticAMD_F15_M1"},
                              {"host", "host&<name>"},
                              {"processor", "CPU \"x\" \xC3\xA9 " + std::string(Fffd)},
                              {"alignment_digit", "8"}}));
    const nlohmann::json& cases = first["cases"];
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0]["result"], "passed");
    EXPECT_DOUBLE_EQ(cases[0]["time"].get<double>(), 0.001234567);
    EXPECT_EQ(cases[0]["classname"], hostile);
    EXPECT_EQ(cases[1]["name"], "</testcase>");
    EXPECT_EQ(cases[1]["result"], "failure");
    EXPECT_EQ(cases[1]["message"], messageRead);
    // The body of a failure puts the name of the suite before the message, so it can be understood
    // without the lines around it.
    EXPECT_EQ(cases[1]["text"], hostile + " " + messageRead);
    EXPECT_DOUBLE_EQ(cases[1]["time"].get<double>(), 2.000000499);
    EXPECT_EQ(cases[2]["result"], "skipped");
    EXPECT_EQ(cases[2]["message"], NotReachedText);
    EXPECT_DOUBLE_EQ(cases[2]["time"].get<double>(), 0.0);
    // 500 nanoseconds are 0.0000005 seconds, which a time written with six decimals could not
    // hold.
    EXPECT_DOUBLE_EQ(file["suites"][1]["cases"][0]["time"].get<double>(), 0.0000005) << "to the nanosecond";
}

TEST(ValidationJUnit, ASuitesLogHasACaseForEveryTest) {
    const auto& tests = ValidationTests();
    // A failure the test returned, an error that left a test, and a candidate never run.
    const struct {
        int Failing;               // the test that fails
        bool Returned;             // it returned false (else an error left it)
    } runs[] = {{11, true}, {4, false}, {0, true}};
    for (const auto& run : runs) {
        JUnitSuiteLog log("candidate", "4");
        // Plays the calls a suite run makes. With {4, false} tests 0 to 3 are started and finished
        // as passed, and test 4 is started but not finished, as when an error leaves it.
        for (int k = 0; k <= run.Failing; ++k) {
            log.Started(tests[static_cast<std::size_t>(k)]);
            if (k < run.Failing || run.Returned) log.Finished(k < run.Failing);
        }
        // Gives the message to the test that was started last, whether or not it was finished
        // before.
        log.Failed("failed " + std::string(tests[static_cast<std::size_t>(run.Failing)].Name));
        // Finish uses up the log, hence the move. It adds the tests that were not started as
        // skipped, with the text given here: seven of them when test 4 failed.
        const JUnitSuite suite = std::move(log).Finish(NotReachedText);
        EXPECT_EQ(suite.Name, "candidate");
        EXPECT_EQ(suite.Digit, "4");
        ASSERT_EQ(suite.Cases.size(), tests.size());
        for (std::size_t k = 0; k < tests.size(); ++k) {
            SCOPED_TRACE(std::to_string(run.Failing) + ": " + tests[k].Name);
            const JUnitCase& c = suite.Cases[k];
            EXPECT_EQ(c.Name, tests[k].Name);
            const int at = static_cast<int>(k);
            EXPECT_EQ(c.Outcome, at < run.Failing    ? CaseOutcome::Passed
                                 : at == run.Failing ? CaseOutcome::Failed
                                                     : CaseOutcome::Skipped);
            EXPECT_EQ(c.Message, at < run.Failing    ? ""
                                 : at == run.Failing ? "failed " + std::string(tests[k].Name)
                                                     : NotReachedText);
            if (at > run.Failing) {
                EXPECT_EQ(c.Time.count(), 0);
            } else {
                // Holds for the test that an error left too, so its time has to be taken although
                // Finished was not called for it.
                EXPECT_GT(c.Time.count(), 0);
            }
        }
    }
    // A log that is finished without a single start gives the suite of a candidate that does not
    // run here: all tests are present, each with the reason.
    const JUnitSuite absent = JUnitSuiteLog("extra", "0").Finish("not available on this processor (needs AVX2)");
    ASSERT_EQ(absent.Cases.size(), tests.size());
    for (const JUnitCase& c : absent.Cases) {
        EXPECT_EQ(c.Outcome, CaseOutcome::Skipped);
        EXPECT_EQ(c.Message, "not available on this processor (needs AVX2)");
    }
}

// A write cut short (the file size limit stops it midway, for every user) leaves the former
// file whole, nothing beside it, and an error that names the file.
TEST(ValidationJUnit, AWriteCutShortLeavesTheFormerFileWhole) {
    TemporaryDirectory directory;
    const std::string path = directory.File("junit.xml");
    const std::string former = "<?xml version=\"1.0\"?><testsuites/>\n";
    WriteBytes(path, former);
    std::vector<JUnitSuite> suites;
    // Two hundred suites with a case for each test make the text longer than the limit set below.
    for (int i = 0; i < 200; ++i)
        suites.push_back(JUnitSuiteLog("UpperCase_VAM_SSE2_" + std::to_string(i), "0").Finish(NotReachedText));
    const std::string text = JUnitText("Validate All", suites, {{"machine", "SSE2_GenuineIntel_F6_M15"}});
    // The premise of the test: a text within 16384 bytes would be written whole, and nothing would
    // be cut short.
    ASSERT_GT(text.size(), 20000u);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. When it is ignored, the write past the limit fails
    // with EFBIG instead, and that is the "File too large" of the message. It has to be ignored
    // before the limit is set.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowers only the soft limit, because a process may raise that one again up to the hard limit
    // without special rights.
    limited.rlim_cur = 16384;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The message is kept and checked after the limit is lifted, since the limit applies to every
    // file the process writes, such as a log its output goes to.
    std::string message = "(no error)";
    try {
        WriteJUnitFile(path, text);
    } catch (const Error& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back after the limit, so that no write can meet the limit while the signal would end the
    // process.
    std::signal(SIGXFSZ, savedSignal);

    // Names the file that was asked for, even if the bytes went to another name first.
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". File too large");
    EXPECT_EQ(ReadBytes(path), former);
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"junit.xml"});
    // Without the limit the whole file takes its place.
    WriteJUnitFile(path, text);
    EXPECT_EQ(ReadBytes(path), text);
}

TEST(ValidationJUnit, APathThatCannotBeWrittenIsRefused) {
    TemporaryDirectory directory;
    // Serves twice: as a part of a path that is no directory, and as an existing file that may be
    // replaced.
    WriteBytes(directory.File("plain"), "x");
    // The first three reasons are the system's own texts for the path. The empty path is answered
    // with the usage of the option, without a system reason.
    const struct {
        std::string Path, Message;
    } cases[] = {
        {directory.Path().string(),
         "--junit " + directory.Path().string() + ": Cannot create file \"" + directory.Path().string() +
             "\". Is a directory"},
        {directory.File("missing/junit.xml"),
         "--junit " + directory.File("missing/junit.xml") + ": Cannot create file \"" +
             directory.File("missing/junit.xml") + "\". No such file or directory"},
        {directory.File("plain/junit.xml"),
         "--junit " + directory.File("plain/junit.xml") + ": Cannot create file \"" +
             directory.File("plain/junit.xml") + "\". Not a directory"},
        {"", "--junit needs FILE, the name of the file to write"},
    };
    for (const auto& c : cases) {
        std::string message = "(no error)";
        try {
            CheckJUnitFile(c.Path);
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.Message);
    }
    // The file does not exist yet, and the listing below shows that it does not exist after the
    // check either.
    EXPECT_NO_THROW(CheckJUnitFile(directory.File("new.xml")));
    EXPECT_NO_THROW(CheckJUnitFile(directory.File("plain")));
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{"plain"}) << "a check leaves nothing";
}

}  // namespace
}  // namespace casewright
