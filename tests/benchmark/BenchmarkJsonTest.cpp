// The benchmark JSON file: Google Benchmark's schema with this run's context and figures, read
// back by Google Benchmark's own compare.py and by the program's reader, its name beside the
// result file, and the reader's errors for files that are not such a file.
#include "benchmark/BenchmarkJson.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/Workloads.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "sysinfo/WindowTitle.h"
#include "tests/benchmark/ScriptedExport.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

// An absolute path rather than a search through PATH, so the script found is the system package's.
// The test that runs it checks first that the path is readable.
constexpr char ComparePy[] = "/usr/share/benchmark/compare.py";
// Debian's interpreter, which sees Debian's scipy.
constexpr char DebianPython[] = "/usr/bin/python3";

// Status stays -1 when the shell could not be started or did not exit normally, so a check for
// status 0 fails in those cases too.
struct ProcessResult {
    int Status = -1;
    std::string Output;
};

// Runs a shell command and returns its exit status and its standard output and error.
ProcessResult RunProcess(const std::string& command) {
    ProcessResult result;
    // The redirection is appended as text, so in a pipeline or a list it would cover only the last
    // command. Callers should pass one simple command.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // The pipe is drained to its end before pclose: closing it earlier would end a child that is
    // still writing with SIGPIPE, and its status would then say nothing about its work.
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
    // pclose gives a wait status, not an exit code: a shell that exits with 2 has to be unpacked
    // to 2 by WEXITSTATUS.
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Catches the program's own Error only; another exception passes through to Google Test and fails
// the test there. The fixed text for "nothing thrown" makes a comparison with an expected message
// fail readably.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

// The indexes below rest on the entries' order: the baseline's two workloads first, then two
// entries for each candidate. Candidate c (from 0) and workload w (0 or 1) are at 2 + 2c + w, so 4
// is candidate 1's Bench1 and 7 is candidate 2's Bench2.
TEST(BenchmarkJson, ContextAndEntriesInGoogleBenchmarksSchema) {
    const BenchmarkExport run = ScriptedExport(1.0);
    const nlohmann::json document = nlohmann::json::parse(BenchmarkJsonText(run));

    const nlohmann::json& context = document.at("context");
    EXPECT_EQ(context.at("date"), "2026-12-23T15:53:19+01:00");
    EXPECT_EQ(context.at("host_name"), "testhost");
    EXPECT_EQ(context.at("executable"), "/opt/casewright/casewright");
    EXPECT_EQ(context.at("num_cpus"), 8);
    EXPECT_EQ(context.at("mhz_per_cpu"), 2400);
    EXPECT_EQ(context.at("cpu_scaling_enabled"), true);
    EXPECT_EQ(context.at("library_build_type"), "release");
    ASSERT_EQ(context.at("caches").size(), 2u);
    // Comparing the whole object also catches an extra or a missing key, which checks of single
    // keys would let through. The braces build an object here because each element is a pair that
    // starts with a string; the plain numbers of load_avg build an array.
    EXPECT_EQ(context.at("caches")[1],
              (nlohmann::json{{"type", "Unified"}, {"level", 3}, {"size", 8388608}, {"num_sharing", 8}}));
    EXPECT_EQ(context.at("load_avg"), (nlohmann::json{1.5, 0.75, 0.25}));
    EXPECT_EQ(context.at("cpu_description"), "GenuineIntel Test CPU 2400 MHz");
    EXPECT_EQ(context.at("program_version"), "3.6.5.129");
    EXPECT_EQ(context.at("logical_cpus"), 8);
    EXPECT_EQ(context.at("affinity"), "2-3");
    EXPECT_EQ(context.at("nice"), -5);
    EXPECT_EQ(context.at("clock_source"), "CLOCK_MONOTONIC (tsc)");
    EXPECT_EQ(context.at("clock_frequency"), 1'000'000'000);
    EXPECT_EQ(context.at("governor_cpu"), 2);
    EXPECT_EQ(context.at("scaling_governor"), "powersave");
    EXPECT_EQ(context.at("boost"), true);
    EXPECT_EQ(context.at("load_avg_end"), (nlohmann::json{0.5, 0.5, 0.5}));
    EXPECT_EQ(context.at("priority_raise_refused"), false);
    ASSERT_EQ(context.at("warnings").size(), 2u) << "governor and load";
    EXPECT_EQ(context.at("warnings")[0], run.Context.Run.Warnings[0]);

    const nlohmann::json& benchmarks = document.at("benchmarks");
    // A failed candidate counts too: it keeps both of its entries, so positions in the list do not
    // depend on what succeeded.
    ASSERT_EQ(benchmarks.size(), 2u + 2u * run.Candidates.size());
    EXPECT_EQ(benchmarks[0].at("name"), "HarnessBaseline/Bench1");
    EXPECT_EQ(benchmarks[1].at("name"), "HarnessBaseline/Bench2");
    EXPECT_EQ(benchmarks[1].at("label"), "baseline");
    EXPECT_EQ(benchmarks[1].at("iterations"), Bench2CallsPerRepetition);
    // net_ns is a candidate's time less the baseline's, so the baseline's own entries leave it
    // out.
    EXPECT_FALSE(benchmarks[1].contains("net_ns"));

    const nlohmann::json& sse = benchmarks[4];
    const WorkloadResult& result = *run.Candidates[1].Bench1;
    const WorkloadFigures& base = run.Baseline->Bench1;
    EXPECT_EQ(sse.at("name"), "UpperCase_VAM_SSE2_7_a/Bench1");
    EXPECT_EQ(sse.at("run_name"), "UpperCase_VAM_SSE2_7_a/Bench1");
    EXPECT_EQ(sse.at("run_type"), "iteration");
    EXPECT_EQ(sse.at("repetitions"), 8);
    EXPECT_EQ(sse.at("threads"), 1);
    EXPECT_EQ(sse.at("iterations"), 13'500'075);
    // Both standard time fields carry the best repetition's time per call. Exact equality is
    // intended here: the text must hold enough digits for the double to parse back to the same
    // value.
    EXPECT_EQ(sse.at("real_time").get<double>(), result.Figures.BestNs);
    EXPECT_EQ(sse.at("cpu_time").get<double>(), result.Figures.BestNs);
    EXPECT_EQ(sse.at("time_unit"), "ns");
    EXPECT_EQ(sse.at("score"), result.Score);
    EXPECT_EQ(sse.at("median_ns").get<double>(), result.Figures.MedianNs);
    EXPECT_EQ(sse.at("err_pct").get<double>(), result.Figures.ErrPercent);
    // The same subtraction on the same doubles, so a net value rounded for display would fail
    // here.
    EXPECT_EQ(sse.at("net_ns").get<double>(), result.Figures.BestNs - base.BestNs);
    // A number in the file, though the record takes the digit as text.
    EXPECT_EQ(sse.at("alignment_digit"), 0);
    EXPECT_EQ(sse.at("repetition_times_ns").get<std::vector<double>>(), result.Figures.RepetitionNs);
    EXPECT_FALSE(sse.contains("error_occurred"));
    EXPECT_EQ(benchmarks[7].at("alignment_digit"), 8);
    EXPECT_EQ(benchmarks[7].at("iterations"), 8'995'499);

    // The last candidate failed as a whole, so entries 8 and 9 both carry its message, and neither
    // has a score that a reader could take for a result.
    for (int w = 0; w < 2; ++w) {
        const nlohmann::json& failed = benchmarks[8 + w];
        EXPECT_EQ(failed.at("name"), w == 0 ? "UpperCase_RUK_SSE3_1_a/Bench1" : "UpperCase_RUK_SSE3_1_a/Bench2");
        EXPECT_EQ(failed.at("error_occurred"), true);
        EXPECT_EQ(failed.at("error_message"), "Illegal instruction at address 00007F0000001234");
        EXPECT_FALSE(failed.contains("score"));
    }
}

// Write and read must be inverse for each field checked here, including the doubles, which are
// compared exactly.
TEST(BenchmarkJson, TheReaderGivesBackWhatWasWritten) {
    const BenchmarkExport run = ScriptedExport(1.0);
    const BenchmarkJsonFile file = ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
    EXPECT_EQ(file.Path, "run.json");
    EXPECT_EQ(file.Date, run.Context.Date);
    EXPECT_EQ(file.Executable, run.Context.Executable);
    EXPECT_EQ(file.Warnings, run.Context.Run.Warnings);
    // Two baseline entries and two for each of four candidates.
    ASSERT_EQ(file.Entries.size(), 10u);
    EXPECT_TRUE(file.Entries[0].Baseline);
    EXPECT_FALSE(file.Entries[2].Baseline);
    // Only the first three candidates have results. The fourth failed, so its optionals must not
    // be dereferenced; its entry is checked after the loop.
    for (std::size_t c = 0; c < 3; ++c) {
        const CandidateRecord& record = run.Candidates[c];
        const WorkloadResult* results[] = {&*record.Bench1, &*record.Bench2};
        for (int w = 0; w < 2; ++w) {
            // Skips the two baseline entries: c = 1 and w = 0 give entry 4, c = 2 and w = 1 give
            // entry 7.
            const JsonEntry& entry = file.Entries[2 + 2 * c + static_cast<std::size_t>(w)];
            const WorkloadFigures& figures = results[w]->Figures;
            EXPECT_EQ(entry.Name, record.Name + (w == 0 ? "/Bench1" : "/Bench2"));
            EXPECT_FALSE(entry.Failed);
            EXPECT_EQ(entry.Iterations, figures.CallsPerRepetition);
            EXPECT_EQ(entry.BestNs, figures.BestNs);
            EXPECT_EQ(entry.MedianNs, figures.MedianNs);
            EXPECT_EQ(entry.ErrPercent, figures.ErrPercent);
            EXPECT_EQ(entry.Score, results[w]->Score);
            EXPECT_EQ(entry.RepetitionNs, figures.RepetitionNs) << entry.Name;
        }
    }
    EXPECT_TRUE(file.Entries[9].Failed);
    EXPECT_EQ(file.Entries[9].ErrorMessage, "Illegal instruction at address 00007F0000001234");
}

TEST(BenchmarkJson, GoogleBenchmarksCompareScriptReadsTwoFiles) {
    // An assertion and not a skip: on a machine without the script the test fails with the install
    // hint instead of passing unnoticed.
    ASSERT_EQ(::access(ComparePy, R_OK), 0) << ComparePy << " is missing: run scripts/install-deps "
                                            << "(Debian packages libbenchmark-tools and python3-scipy)";
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ScriptedExport(1.0));
    WriteBenchmarkJson(newer, ScriptedExport(0.9));
    // "benchmarks" is the script's mode for comparing two files, the older one first. The paths go
    // to the shell unquoted, so the temporary directory's path must hold no spaces or shell
    // characters.
    const ProcessResult result = RunProcess(std::string(DebianPython) + " " + ComparePy +
                                            " benchmarks " + older + " " + newer);
    EXPECT_EQ(result.Status, 0) << result.Output;
    // The names to look for come from the file itself, so the baseline's and the failed
    // candidate's entries must show up in the script's output as well.
    const BenchmarkJsonFile file = ReadBenchmarkJson(older);
    ASSERT_EQ(file.Entries.size(), 10u);
    for (const JsonEntry& entry : file.Entries) {
        EXPECT_NE(result.Output.find(entry.Name), std::string::npos) << entry.Name << "\n" << result.Output;
    }
}

TEST(BenchmarkJson, FileNameBesideTheBenchmarkResultFile) {
    const ResultFileNames names = FormatResultFileNames("3.6.5", "SSE2_GenuineIntel_F6_M85");
    // std::tm counts years from 1900 and months from 0, so 11 is December. Hour, minute and second
    // have one digit each to show the zero padding: 5, 3 and 9 become 050309.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 23;
    local.tm_hour = 5;
    local.tm_min = 3;
    local.tm_sec = 9;
    EXPECT_EQ(BenchmarkJsonFileName(names.Benchmark, local),
              "UpperCase_3.6.5_Benchmark_SSE2_GenuineIntel_F6_M85_20261223-050309.json");
    // The directory part stays, and the date and time go between the stem and the new extension,
    // which replaces ".txt".
    EXPECT_EQ(BenchmarkJsonFileName("results/UpperCase_3.6.5_Benchmark_Prescott.txt", local),
              "results/UpperCase_3.6.5_Benchmark_Prescott_20261223-050309.json");

    // The second argument is the offset from UTC in seconds. It changes only the suffix and never
    // shifts the clock time: -16200 is -(4 * 3600 + 30 * 60), hence -04:30. An offset of zero is
    // written as +00:00, not as Z.
    EXPECT_EQ(IsoDateTime(local, 0), "2026-12-23T05:03:09+00:00");
    EXPECT_EQ(IsoDateTime(local, 3600), "2026-12-23T05:03:09+01:00");
    EXPECT_EQ(IsoDateTime(local, -16200), "2026-12-23T05:03:09-04:30");
}

TEST(BenchmarkJson, WrittenBesideTheResultFileUnderTodaysName) {
    TemporaryDirectory directory;
    const std::string resultFile = directory.File("UpperCase_3.6.5_Benchmark_Prescott.txt");
    // The clock may pass into another second during the write, so the times before and after
    // bracket it, and the name of any second between them is accepted.
    const std::time_t before = std::time(nullptr);
    const std::string path = WriteBenchmarkJsonBeside(resultFile, ScriptedExport(1.0));
    const std::time_t after = std::time(nullptr);
    std::vector<std::string> names;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        names.push_back(BenchmarkJsonFileName(resultFile, local));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), path), names.end()) << path;
    // The second export must equal the first for this to hold, so ScriptedExport may not depend on
    // the clock or on earlier calls.
    EXPECT_EQ(ReadBytes(path), BenchmarkJsonText(ScriptedExport(1.0)));
}

TEST(BenchmarkJson, TheRecordOfTheLastBenchmarkHasTheFiguresOfTheWorkloadsThatRan) {
    // The workloads run on global state: the counter, the strings, the frequency, the arrays of
    // run times and the selected function. All of it is set up before the first run, and the
    // counter is installed before its frequency is read.
    ScriptedCounter counter;
    SetBenchmarkCounter(&counter);
    BuildBench1Strings();
    BuildBench2Strings();
    ReadCounterFrequency();
    SizeRunTimes();
    SelectedFunction = &DoNothingCandidate;
    const int bench1 = RunBenchmark1();
    const int bench2 = RunBenchmark2();
    // The record joins the scores passed in with figures worked out from the counts the last run
    // left in the global arrays, so it has to be made before another run overwrites them.
    const CandidateRecord done = RecordOfLastBenchmark("UpperCase_X_b", "4", 5, bench1, bench2);
    ASSERT_TRUE(done.Bench1 && done.Bench2);
    EXPECT_EQ(done.Bench1->Score, bench1);
    EXPECT_EQ(done.Bench2->Score, bench2);
    // Recomputed from the same global counts, which is valid only until the next RunBenchmark1.
    EXPECT_EQ(done.Bench1->Figures.RepetitionNs,
              FiguresFromCounts(Bench1RunTimes, CounterFrequency, Bench1CallsPerRepetition).RepetitionNs);
    EXPECT_EQ(done.Bench2->Figures.CallsPerRepetition, Bench2CallsPerRepetition);
    EXPECT_EQ(done.Row, 5);
    EXPECT_EQ(done.Digit, "4");

    // The next candidate's second workload fails.
    counter.FailReads = false;
    // This run completes and replaces the first workload's counts; the failure is switched on only
    // afterwards, so that just the second workload loses its counts.
    RunBenchmark1();
    counter.FailReads = true;
    EXPECT_THROW(RunBenchmark2(), Error);
    const CandidateRecord failed =
        RecordOfLastBenchmark("UpperCase_X_c", "8", 6, std::nullopt, std::nullopt, "QueryPerformanceCounter failed");
    EXPECT_FALSE(failed.Bench1) << "no score was given for it";
    EXPECT_FALSE(failed.Bench2);
    // A workload gets a result only with both a score and kept counts. Scores are given for both
    // here, but the second run threw, so 77 has no figures to go with it and is dropped.
    const CandidateRecord half = RecordOfLastBenchmark("UpperCase_X_c", "8", 6, 56, 77, "failed");
    EXPECT_TRUE(half.Bench1);
    EXPECT_FALSE(half.Bench2) << "its counts were not kept";
    EXPECT_EQ(half.ErrorMessage, "failed");

    // The counter is a local of this test, so the global pointer to it is cleared before it goes
    // out of scope. The rest puts back what later tests in the same process share.
    SetBenchmarkCounter(nullptr);
    ReleaseBenchmarkStrings();
    ReleaseRunTimes();
    SelectedFunction = &UpperCase;
}

TEST(BenchmarkJson, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    TemporaryDirectory directory;
    // The parent directory does not exist, and the writer reports that instead of creating it.
    const std::string path = directory.File("missing/run.json");
    EXPECT_EQ(ErrorOf([&] { WriteBenchmarkJson(path, ScriptedExport(1.0)); }),
              "Cannot create file \"" + path + "\". No such file or directory");
}

TEST(BenchmarkJson, ReaderErrorsForFilesThatAreNoBenchmarkResults) {
    TemporaryDirectory directory;
    const std::string missing = directory.File("none.json");
    EXPECT_EQ(ErrorOf([&] { ReadBenchmarkJson(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");

    // Each case breaks one thing, from a tab-separated report line that is no JSON at all to a
    // wrong type deep inside an entry. Entries are numbered from 0 in the messages. The type
    // error's text comes from the JSON library but must still arrive as the program's Error with
    // the file's name in front.
    struct Case {
        const char* text;
        const char* message;  // what the error says after the file's name
    } cases[] = {
        {"UpperCase_VAM_SSE2_7_a\t0\t45\t40\t85\r\n", "\" is not a JSON file: "},
        {"{\"benchmarks\": [", "\" is not a JSON file: "},
        {"[1, 2]", "\" holds no benchmark results: its top level is not an object."},
        {"{\"context\": {}}", "\" holds no benchmark results: it has no \"benchmarks\" list."},
        {"{\"benchmarks\": {}}", "\" holds no benchmark results: it has no \"benchmarks\" list."},
        {"{\"benchmarks\": [7]}", "\" holds no benchmark results: entry 0 is not an object."},
        {"{\"benchmarks\": [{\"real_time\": 1}]}", "\" holds no benchmark results: entry 0 has no name."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"time_unit\": \"ns\"}]}",
         "\" holds no benchmark results: entry 0 (\"a\") has no real_time."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"time_unit\": \"weeks\"}]}",
         "\" holds no benchmark results: entry 0 has the unknown time unit \"weeks\"."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"error_occurred\": \"no\"}]}",
         "\" holds no benchmark results: [json.exception.type_error"},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"repetition_times_ns\": [1, \"x\"]}]}",
         "\" holds no benchmark results: entry 0 has a repetition time that is no number."},
    };
    for (const Case& c : cases) {
        const std::string path = directory.File("foreign.json");
        WriteBytes(path, c.text);
        const std::string error = ErrorOf([&] { ReadBenchmarkJson(path); });
        // rfind with position 0 is a test for "starts with". Only the beginning is compared,
        // because the JSON library's own wording may follow it.
        EXPECT_EQ(error.rfind("File \"" + path + c.message, 0), 0u) << c.text << "\n" << error;
    }
}

// Times are brought to nanoseconds by their unit, and an entry without a unit counts as
// nanoseconds, the schema's default. An entry that failed needs no real_time.
TEST(BenchmarkJson, GoogleBenchmarkOutputInOtherTimeUnitsIsRead) {
    const BenchmarkJsonFile file = ParseBenchmarkJson(R"({
        "context": {"date": "2026-01-01T00:00:00+00:00", "executable": "./bench"},
        "benchmarks": [
          {"name": "BM_a", "run_type": "iteration", "iterations": 1000, "real_time": 1.5,
           "cpu_time": 1.4, "time_unit": "us"},
          {"name": "BM_b", "real_time": 2, "time_unit": "ms"},
          {"name": "BM_c", "real_time": 3, "time_unit": "s"},
          {"name": "BM_d", "real_time": 4},
          {"name": "BM_e", "error_occurred": true, "error_message": "boom"}
        ]})", "gb.json");
    ASSERT_EQ(file.Entries.size(), 5u);
    // 1.5 us is 1500 ns, taken from real_time and not from the cpu_time of 1.4. The comparison
    // allows for rounding in the conversion.
    EXPECT_DOUBLE_EQ(file.Entries[0].BestNs, 1500);
    EXPECT_EQ(file.Entries[0].Iterations, 1000);
    // Fields that only this program writes may be absent: they stay empty and are no error.
    EXPECT_FALSE(file.Entries[0].ErrPercent);
    EXPECT_TRUE(file.Entries[0].RepetitionNs.empty());
    EXPECT_DOUBLE_EQ(file.Entries[1].BestNs, 2e6);
    EXPECT_DOUBLE_EQ(file.Entries[2].BestNs, 3e9);
    EXPECT_DOUBLE_EQ(file.Entries[3].BestNs, 4);
    EXPECT_TRUE(file.Entries[4].Failed);
    EXPECT_EQ(file.Entries[4].ErrorMessage, "boom");
    EXPECT_EQ(file.Executable, "./bench");
}

}  // namespace
}  // namespace casewright::testing
