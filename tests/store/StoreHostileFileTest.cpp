// Files the import must not trust: text that is not UTF-8 or holds NUL, files that are no
// regular files or are too large, names, texts and numbers out of bounds. Each is refused (or
// stored cut and marked) alike on both backends, and never stops the files after it.
#include "store/StoreImport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/store/StoreFixtures.h"

namespace casewright::store::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs each test on one backend, against a store of its own. The files to import lie in a
// directory apart from the store's, so that a test can import that whole directory without meeting
// the SQLite file in it.
class StoreHostileFile : public ::testing::TestWithParam<StoreBackend> {
protected:
    // Connects to the same location at each call, so a test can also look at what a child process
    // stored there.
    std::unique_ptr<Database> Open() { return OpenResultsStore(location_); }
    TemporaryDirectory directory_;
    TemporaryDirectory files_;
    // Made from `directory_`, which must stay declared above it: members are initialised in the
    // order of their declaration.
    std::string location_ = GetParam().NewStore(directory_);
};

// The tag in the file's name becomes the machine's tag in the store, which the queries below look
// for.
std::string ValidationFile(const std::string& tag) { return "UpperCase_3.6.5.129_Validation_" + tag + ".txt"; }
std::string JsonFile(const std::string& tag) { return "UpperCase_3.6.5.129_Benchmark_" + tag + "_20261224-120000.json"; }

std::string OneBlock(const std::string& line) {
    return ResultBlock("validation", "12/24/26 10:00:00", "Intel Core i7", {line});
}

// A Benchmark JSON file of one candidate, changed by `edit`. Its entries: the baseline's two
// (0, 1), then the candidate's Bench1 (2) and Bench2 (3).
std::string EditedJson(const std::function<void(Json&)>& edit) {
    // Starts from a file of the program's own writer, so that what `edit` changes is the only
    // ground for refusing it.
    Json document = Json::parse(BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel Core i7",
                                              {Candidate("UpperCase_RTL_GEN_a", "4", 10, 20)}));
    edit(document);
    return document.dump(1);
}

std::string ProfileFile(const std::string& tag) { return "UpperCase_3.6.5.129_Profile_" + tag + "_20261224-120000.json"; }

// A profile file of one member at lengths 0 and 16, changed by `edit`. Its entries: the
// baseline's two (0, 1), then the member's at 0 (2) and 16 (3).
std::string EditedProfile(const std::function<void(Json&)>& edit) {
    // Each member's figures are its median and the two ends of its interval: 3 ns (2 to 4) at
    // length 0, and 5 ns (4 to 6) at length 16.
    Json document = Json::parse(ProfileJson("2026-12-24T12:00:00+01:00", "Intel Core i7", {0, 16},
                                            {{"UpperCase_RTL_GEN_a", "4", {ProfileFigures{3, 2, 4}, ProfileFigures{5, 4, 6}}}}));
    edit(document);
    return document.dump(1);
}

// The line of `text` that holds `part`, counted from 1.
std::size_t LineOf(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Imports the refused files ahead of a good one, first as a list of paths and then as a directory,
// and checks that the good file alone leaves rows.
TEST_P(StoreHostileFile, TextThatIsNoUtf8OrHoldsNulRefusesItsFileAndTheFilesAfterItImport) {
    // MARK holds the place of the bytes FE FF. They are put in after the document is written out,
    // since the JSON library does not write a string that is not UTF-8.
    const std::string badCpu = EditedJson([](Json& d) { d["context"]["cpu_description"] = "CPU MARK"; });
    // Texts with a NUL inside are built with an explicit length, because a string made from a
    // plain literal would end at the NUL and the case would test nothing.
    const struct {
        std::string tag, text, reason;
        bool json = false;
    } cases[] = {
        {"A1", OneBlock("UpperCase_RTL_GEN_a\xff\t4\tPassed"), "line 3 is not valid UTF-8"},
        {"A2", OneBlock(std::string("UpperCase_RTL_GEN_a\0evil\t4\tPassed", 29)), "line 3 holds a NUL byte"},
        {"A3", OneBlock("UpperCase_RTL_GEN_a\t4\tPassed \xed\xa0\x80"), "line 3 is not valid UTF-8"},  // a surrogate
        {"A4", OneBlock("UpperCase_RTL_GEN_a\t4\tPassed \xc0\xa0"), "line 3 is not valid UTF-8"},      // overlong
        {"J1", std::string(badCpu).replace(badCpu.find("MARK"), 4, "\xfe\xff"),
         "line " + std::to_string(LineOf(badCpu, "MARK")) + " is not valid UTF-8", true},
        {"J2", EditedJson([](Json& d) { d["benchmarks"][2]["name"] = std::string("UpperCase_RTL_GEN_a\0evil/Bench1", 31); }),
         "entry 2 holds a text with a NUL character (\\u0000)", true},
        {"J3", EditedJson([](Json& d) { d["context"]["host_name"] = std::string("h\0st", 4); }),
         "the context holds a text with a NUL character (\\u0000)", true},
        {"J4", EditedJson([](Json& d) {
             // Replaces the whole entry with that of a failed workload, so that the NUL sits in
             // the error message and not in a name. The length 9 counts the three letters, the NUL
             // and the five characters after it.
             d["benchmarks"][3] = {{"name", "UpperCase_RTL_GEN_a/Bench2"}, {"error_occurred", true},
                                   {"error_message", std::string("bad\0 tail", 9)}, {"real_time", 0.0}};
         }),
         "entry 3 holds a text with a NUL character (\\u0000)", true},
    };
    // Both lists grow in step: the report at a position must match the path at that position.
    std::vector<std::string> paths, expected;
    for (const auto& c : cases) {
        const std::string path = files_.File(c.json ? JsonFile(c.tag) : ValidationFile(c.tag));
        WriteText(path, c.text);
        paths.push_back(path);
        expected.push_back(path + ": refused: " + c.reason);
    }
    // A path that is no UTF-8 would be stored with the runs.
    const std::string badPath = files_.File(ValidationFile("\xff"));
    // The contents are a proper block, so only the byte FF in the file's name can refuse it.
    WriteText(badPath, OneBlock("UpperCase_RTL_GEN_a\t4\tPassed"));
    paths.push_back(badPath);
    expected.push_back(badPath + ": refused: its path is not valid UTF-8");
    // Given last, so that its import shows that none of the refusals before it ended the run.
    const std::string good = files_.File(ValidationFile("Zeta"));
    WriteText(good, OneBlock("UpperCase_RTL_GEN_b\t8\tPassed"));
    paths.push_back(good);
    expected.push_back(good + ": added 1 block");

    auto database = Open();
    std::vector<std::string> seen;
    for (const ImportReport& report : ImportPaths(*database, paths)) seen.push_back(report.Text());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(database->Query("SELECT m.tag, v.candidate FROM verdicts v JOIN runs r ON r.id = v.run_id "
                              "JOIN machines m ON m.id = r.machine_id"),
              (std::vector<SqlRow>{{std::string("Zeta"), std::string("UpperCase_RTL_GEN_b")}}));
    // A refused file must not leave its machine behind either, though each of them has a tag of
    // its own.
    EXPECT_EQ(Count(*database, "machines"), 1);
    // The same as a directory, in name order: the refused files come first and stop nothing.
    fs::remove(badPath);
    const TemporaryDirectory other;
    // A new store is needed here: the first one already holds the good file's block, which would
    // not be added a second time.
    auto fresh = OpenResultsStore(GetParam().NewStore(other));
    const std::vector<ImportReport> reports = ImportPaths(*fresh, {files_.Path().string()});
    // The eight cases and the good file; the file with the bad name was removed just before.
    ASSERT_EQ(reports.size(), std::size(cases) + 1);
    // Only the outcome is compared, as name order differs from the order of the cases: the
    // Benchmark files J1 to J4 come before the Validation files A1 to A4. Zeta sorts last.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(reports[i].Outcome, ImportOutcome::Refused);
    EXPECT_EQ(reports.back().Text(), good + ": added 1 block");
}

// Runs the import of `paths` in a child process and gives its report lines, or nothing when it
// did not finish within a minute (it blocked on a file): the child is killed then.
std::optional<std::vector<std::string>> ImportInChild(const std::string& location, const std::vector<std::string>& paths) {
    // The child sends its report lines through this pipe, and the end of the stream tells the
    // parent that it is done.
    int pipe[2];
    if (::pipe(pipe) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // The reports are gathered here and sent only after the import. The inner block closes the
        // database first, since `_exit` runs no destructors.
        std::string out;
        {
            auto database = OpenResultsStore(location);
            for (const ImportReport& report : ImportPaths(*database, paths)) out += report.Text() + "\n";
        }
        const char* at = out.data();
        std::size_t left = out.size();
        // A write to a pipe may take only part of the bytes, so the loop goes on from where the
        // last one stopped. A failed write ends the child with status 3, which the parent turns
        // into no result.
        while (left > 0) {
            const ssize_t put = ::write(pipe[1], at, left);
            if (put <= 0) ::_exit(3);
            at += put;
            left -= static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{pipe[0], POLLIN, 0};
        // Waits a second at most, so that the deadline is looked at again even while a blocked
        // child sends nothing.
        if (::poll(&ready, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        // A read of 0 bytes means that no writer is left. It can come only because the parent
        // closed its own copy of the write end above.
        if (got <= 0) ended = true;
        else text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    // Without the kill, the wait below would last as long as the blocked child.
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Lines from a child that was killed, crashed or ended with another status than 0 are dropped,
    // as they may be incomplete.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::string> lines;
    // Relies on the line feed that the child puts after each report. For "a\nb\n" it takes "a"
    // from 0 to 1 and "b" from 2 to 3, then stops at 4, the size.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Mixes paths that would block, never end or exceed the limit with three files that must be
// imported, and expects one report for each, in the order given.
TEST_P(StoreHostileFile, OnlyRegularFilesUpToTheLimitAreRead) {
    const std::string fifo = files_.File(ValidationFile("Fifo"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = files_.File(ValidationFile("Zero"));
    // Reading this one would never come to an end, while /dev/null below reads as an empty file;
    // both are refused for what they are, not for their contents.
    fs::create_symlink("/dev/zero", zero);
    const std::string null = files_.File(ValidationFile("Null"));
    fs::create_symlink("/dev/null", null);
    const std::string directory = files_.File(ValidationFile("Directory"));
    fs::create_directory(directory);
    const std::string large = files_.File(ValidationFile("Large"));
    WriteText(large, "");
    // One byte above the limit: 67108864 + 1. Growing the empty file sets its size without writing
    // 64 MiB from here.
    fs::resize_file(large, (std::uintmax_t{64} << 20) + 1);
    // A file of just the limit's size is read: a block with a long line of text in its report.
    const std::string limit = files_.File(ValidationFile("Limit"));
    // A further line adds its text and two bytes for CR LF to the block. A text of 67108864 -
    // blockSize - 2 characters therefore brings the file to the limit exactly.
    const std::size_t blockSize = OneBlock("UpperCase_RTL_GEN_c\t8\tPassed").size();
    WriteText(limit, ResultBlock("validation", "12/24/26 10:00:00", "Intel Core i7",
                                 {"UpperCase_RTL_GEN_c\t8\tPassed", std::string((std::size_t{64} << 20) - blockSize - 2, 'x')}));
    // Guards the sum above: should the block's layout change, the test stops here instead of
    // trying some other size.
    ASSERT_EQ(fs::file_size(limit), std::uintmax_t{64} << 20);
    const std::string linked = files_.File(ValidationFile("Linked"));
    // A link may be made before its target exists. The target is written on the next line and is
    // not itself in the list of paths.
    fs::create_symlink(files_.File(ValidationFile("Target")), linked);
    WriteText(files_.File(ValidationFile("Target")), OneBlock("UpperCase_RTL_GEN_b\t8\tPassed"));
    const std::string good = files_.File(ValidationFile("Zeta"));
    WriteText(good, OneBlock("UpperCase_RTL_GEN_a\t4\tPassed"));
    {
        // A FIFO held open for writing: a reader that opens and reads it waits for ever.
        const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        // Runs in a child because an import that blocks on the FIFO would hang the test. The
        // parent opens the store only afterwards, so the fork does not share a connection to it.
        const auto lines = ImportInChild(location_, {fifo, zero, null, large, limit, linked, good});
        ::close(writer);
        ASSERT_TRUE(lines) << "the import blocked or failed";
        EXPECT_EQ(*lines, (std::vector<std::string>{
                              fifo + ": refused: not a regular file (a FIFO)",
                              zero + ": refused: not a regular file (a symbolic link to a character device)",
                              null + ": refused: not a regular file (a symbolic link to a character device)",
                              large + ": refused: larger than the import's limit of 64 MiB",
                              limit + ": added 1 block",
                              linked + ": added 1 block",
                              good + ": added 1 block",
                          }));
    }
    // Given by name, a directory is a file to import like any other: refused.
    auto database = Open();
    // `ImportPaths` would import the files inside a directory, as the test above uses it, so the
    // directory is given to `ImportFile` here.
    EXPECT_EQ(ImportFile(*database, directory).Text(), directory + ": refused: not a regular file (a directory)");
    // The runs of Limit, Linked and Zeta, stored by the child.
    EXPECT_EQ(Count(*database, "runs"), 3);
}

// First two files whose long texts are cut and still stored, then a series of files with one value
// out of bounds each, which must add nothing.
TEST_P(StoreHostileFile, NamesAndTextsAreCutAndMarkedAndNumbersOutOfRangeRefuseTheirFile) {
    const std::string huge(100000, 'N');
    const std::string named = files_.File(ValidationFile("Names"));
    // Two blocks in one file: the first is ordinary, the second has a processor text of 5000
    // characters and two candidates that the store marks as unknown, one of them with the huge
    // name.
    WriteText(named, OneBlock("UpperCase_RTL_GEN_a\t4\tPassed") +
                         ResultBlock("validation", "12/24/26 11:00:00", std::string(5000, 'C'),
                                     {"UpperCase_Foo_a\t4\tFailed", huge + "\t4\tFailed"}));
    const std::string message(3000, 'm');
    const std::string json = files_.File(JsonFile("Names"));
    WriteText(json, EditedJson([&](Json& d) {
                  // Makes the candidate's Bench2 a failed entry, whose message is longer than the
                  // store keeps.
                  d["benchmarks"][3] = {{"name", "UpperCase_RTL_GEN_a/Bench2"}, {"error_occurred", true},
                                        {"error_message", message}, {"real_time", 0.0}};
                  d["context"]["warnings"] = {"w1", std::string(2000, 'w')};
              }));
    auto database = Open();
    EXPECT_EQ(ImportFile(*database, named).Text(), named + ": added 2 blocks");
    // The baseline's two entries count as well as the candidate's two.
    EXPECT_EQ(ImportFile(*database, json).Text(), json + ": added 4 entries");
    // Of the huge name 128 characters are kept, and of the message 1024, each followed by the mark
    // of a cut. The passed candidate has NULL for its message. Its second row comes from the
    // failed Bench2 of the JSON file.
    EXPECT_EQ(database->Query("SELECT candidate, message FROM verdicts ORDER BY candidate"),
              (std::vector<SqlRow>{
                  {std::string(128, 'N') + "[...] (unknown)", std::string("failed validation")},
                  {std::string("UpperCase_Foo_a (unknown)"), std::string("failed validation")},
                  {std::string("UpperCase_RTL_GEN_a"), std::monostate{}},
                  {std::string("UpperCase_RTL_GEN_a"), std::string(1024, 'm') + "[...]"}}));
    // Both files carry the tag Names and so share one machine, whose processor the second block's
    // long text must not replace.
    EXPECT_EQ(database->Query("SELECT processor FROM machines WHERE tag = 'Names'"),
              (std::vector<SqlRow>{{std::string("Intel Core i7")}}))
        << "the first block's processor";
    const auto runs = database->Query("SELECT context_json, warnings_json FROM runs WHERE kind = 'benchmark json'");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(Json::parse(std::get<std::string>(runs[0][0])).contains("warnings")) << "warnings are stored once";
    // Two strings in braces make a JSON array, not an object. The short warning stays whole, the
    // one of 2000 characters is cut to 1024 and marked.
    EXPECT_EQ(Json::parse(std::get<std::string>(runs[0][1])), (Json{"w1", std::string(1024, 'w') + "[...]"}));

    // Entry 2 is the candidate's Bench1, so the cases that edit `benchmarks[2]` share this
    // beginning of the reason.
    const std::string entry1 = "entry \"UpperCase_RTL_GEN_a/Bench1\": its ";
    // Values lie just outside a bound or far beyond it: length 65537 is one above the largest, and
    // a score of 5000000000 does not fit 32 bits. In "len:016" the number itself is in range, but
    // its leading zero refuses the entry.
    const struct {
        std::string what, name, text, reason;
    } cases[] = {
        {"a score that does not fit the program's", JsonFile("S"),
         EditedJson([](Json& d) { d["benchmarks"][2]["score"] = 5000000000; }),
         entry1 + "score 5000000000 is out of range (0 to 2147483647)"},
        {"a negative score", JsonFile("S2"), EditedJson([](Json& d) { d["benchmarks"][2]["score"] = -3; }),
         entry1 + "score -3 is out of range (0 to 2147483647)"},
        {"a negative time", JsonFile("T"), EditedJson([](Json& d) { d["benchmarks"][2]["real_time"] = -1.0; }),
         entry1 + "real_time -1 is out of range (0 to 1000000000000)"},
        {"a negative median", JsonFile("M"), EditedJson([](Json& d) { d["benchmarks"][2]["median_ns"] = -2.5; }),
         entry1 + "median_ns -2.5 is out of range (0 to 1000000000000)"},
        {"a negative repetition time", JsonFile("R"),
         EditedJson([](Json& d) { d["benchmarks"][2]["repetition_times_ns"] = {10.0, -10.0}; }),
         entry1 + "repetition time -10 is out of range (0 to 1000000000000)"},
        {"a negative count of iterations", JsonFile("I"),
         EditedJson([](Json& d) { d["benchmarks"][2]["iterations"] = -5; }),
         entry1 + "iterations -5 is out of range (0 to 9000000000000000)"},
        {"a negative count of CPUs", JsonFile("C"), EditedJson([](Json& d) { d["context"]["logical_cpus"] = -4; }),
         "the context: its logical_cpus -4 is out of range (0 to 1048576)"},
        {"a context beyond its limit", JsonFile("K"),
         EditedJson([](Json& d) { d["context"]["notes"] = std::string(70000, 'n'); }),
         "its context is larger than the limit of 64 KiB"},
        {"a profile's length beyond its limit", ProfileFile("L1"),
         EditedProfile([](Json& d) { d["context"]["lengths"][1] = 65537; }),
         "the context: its length 65537 is out of range (0 to 65536)"},
        {"a profile's negative length", ProfileFile("L2"),
         EditedProfile([](Json& d) { d["context"]["lengths"][0] = -1; }),
         "the context: its length -1 is out of range (0 to 65536)"},
        {"a profile entry's length beyond its limit", ProfileFile("L3"),
         EditedProfile([](Json& d) { d["benchmarks"][3]["name"] = "UpperCase_RTL_GEN_a/len:70000"; }),
         "entry \"UpperCase_RTL_GEN_a/len:70000\": its length is not one of 0 to 65536"},
        {"a profile entry's length written otherwise", ProfileFile("L4"),
         EditedProfile([](Json& d) { d["benchmarks"][3]["name"] = "UpperCase_RTL_GEN_a/len:016"; }),
         "entry \"UpperCase_RTL_GEN_a/len:016\": its length is not one of 0 to 65536"},
        {"a workload's entry in a profile", ProfileFile("L5"),
         EditedProfile([](Json& d) { d["benchmarks"][3]["name"] = "UpperCase_RTL_GEN_a/Bench1"; }),
         "entry \"UpperCase_RTL_GEN_a/Bench1\": a workload's entry in a profile file"},
        {"a negative time in a profile", ProfileFile("L6"),
         EditedProfile([](Json& d) { d["benchmarks"][3]["real_time"] = -1.0; }),
         "entry \"UpperCase_RTL_GEN_a/len:16\": its real_time -1 is out of range (0 to 1000000000000)"},
        {"a score of a result file", "UpperCase_3.6.5.129_Benchmark_X.txt",
         ResultBlock("benchmark", "12/24/26 12:00:00", "AMD", {"UpperCase_RTL_GEN_a\t4\t5000000000\t80\t200"}),
         "line 3: its Bench1 score 5000000000 is out of range (0 to 2147483647)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = files_.File(c.name);
        WriteText(path, c.text);
        // The whole text is compared, so a file refused for another reason than the one meant
        // fails the test too.
        EXPECT_EQ(ImportFile(*database, path).Text(), path + ": refused: " + c.reason);
    }
    // That is two blocks and one JSON file.
    EXPECT_EQ(Count(*database, "runs"), 3) << "only the first two files' runs";
}

// Each test above runs once on SQLite and once on PostgreSQL, with the backend's name as the
// ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, StoreHostileFile, ::testing::ValuesIn(StoreBackends()), BackendName);

}  // namespace
}  // namespace casewright::store::testing
