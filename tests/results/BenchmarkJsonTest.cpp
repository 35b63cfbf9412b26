// The benchmark JSON file: Google Benchmark's schema with this run's context and figures, read
// back by Google Benchmark's own compare.py and by the program's reader, its name beside the
// result file, and the reader's errors for files that are not such a file (an empty list
// included).
#include "results/BenchmarkJson.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>

#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "support/ErrorOf.h"
#include "support/TemporaryFiles.h"
#include "sysinfo/WindowTitle.h"
#include "tests/results/ScriptedExport.h"

namespace casewright::testing {
namespace {

// Debian's compare.py. The path goes unquoted into a shell command, so it must hold no blanks or
// characters special to the shell.
constexpr char ComparePy[] = "/usr/share/benchmark/compare.py";
// Debian's interpreter, which sees Debian's scipy.
constexpr char DebianPython[] = "/usr/bin/python3";

// A Status of -1 means that no exit status is known: the pipe could not be opened, or the shell
// did not end by a normal exit. Callers that expect 0 fail in both cases.
struct ProcessResult {
    int Status = -1;
    std::string Output;
};

// Runs a shell command and returns its exit status and its standard output and error.
ProcessResult RunProcess(const std::string& command) {
    ProcessResult result;
    // popen hands over the standard output only, so the redirection brings in standard error as
    // well, and a Python traceback reaches the failure message. The redirection is appended to the
    // text, so in a list of commands it would cover just the last one.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // The pipe is read to its end before pclose. Closing earlier could cut off a child that is
    // still writing. The buffer is not terminated by a NUL, so the count read gives the length to
    // append.
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code: an exit with 1 arrives as 256 on Linux, and
    // WEXITSTATUS gives back the 1. A command the shell can't find gives 127.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Parses the written text with the JSON library alone, not with the program's reader, so that a
// mistake shared by writer and reader can't hide here.
TEST(BenchmarkJson, ContextAndEntriesInGoogleBenchmarksSchema) {
    const RunResults run = ScriptedExport(1.0);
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
    // Pairs that begin with a string make the braces an object, while the plain numbers of
    // load_avg below make an array. The order of the keys in the braces does not matter, as
    // nlohmann::json keeps its keys sorted.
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
    // An ASSERT, since the next line indexes the list, and indexing a const JSON array past its
    // end is undefined.
    ASSERT_EQ(context.at("warnings").size(), 2u) << "governor and load";
    EXPECT_EQ(context.at("warnings")[0], run.Context.Run.Warnings[0]);

    const nlohmann::json& benchmarks = document.at("benchmarks");
    // The baseline's two entries come first, then two for each candidate, a failed one included.
    // Workload w of candidate c is therefore at 2 + 2c + w: index 4 is candidate 1's Bench 1,
    // index 7 is candidate 2's Bench 2, and 8 and 9 belong to candidate 3. A change of the order
    // breaks the indices used below.
    ASSERT_EQ(benchmarks.size(), 2u + 2u * run.Candidates.size());
    EXPECT_EQ(benchmarks[0].at("name"), "HarnessBaseline/Bench1");
    EXPECT_EQ(benchmarks[1].at("name"), "HarnessBaseline/Bench2");
    EXPECT_EQ(benchmarks[1].at("label"), "baseline");
    EXPECT_EQ(benchmarks[1].at("iterations"), Bench2CallsPerRepetition);
    // The net time is a candidate's time less the baseline's, so the baseline itself has none.
    EXPECT_FALSE(benchmarks[1].contains("net_ns"));

    // UpperCase_VAM_SSE2_7_a's Bench 1: eight repetitions of about 14.1 ns over 13500075 calls,
    // the baseline's best 12.5 ns.
    const nlohmann::json& sse = benchmarks[4];
    EXPECT_EQ(sse.at("name"), "UpperCase_VAM_SSE2_7_a/Bench1");
    EXPECT_EQ(sse.at("run_name"), "UpperCase_VAM_SSE2_7_a/Bench1");
    EXPECT_EQ(sse.at("run_type"), "iteration");
    EXPECT_EQ(sse.at("repetitions"), 8);
    EXPECT_EQ(sse.at("threads"), 1);
    EXPECT_EQ(sse.at("iterations"), 13'500'075);
    // The digits after 14.1 come from a total in whole nanoseconds: 14.1 * 13500075 is
    // 190351057.5, and 190351058 / 13500075 gives 14.100000037036832. A tolerance of 1e-9 is fine
    // enough to tell this from a plain 14.1.
    EXPECT_NEAR(sse.at("real_time").get<double>(), 14.100000037036832, 1e-9);
    EXPECT_NEAR(sse.at("cpu_time").get<double>(), 14.100000037036832, 1e-9);
    EXPECT_EQ(sse.at("time_unit"), "ns");
    EXPECT_EQ(sse.at("score"), 21);
    // With eight repetitions the median is the mean of the fourth and fifth in sorted order. Both
    // are 14.1282 here, from the second and seventh repetitions listed below.
    EXPECT_NEAR(sse.at("median_ns").get<double>(), 14.12820002851836, 1e-9);
    // The median distance of the repetitions from their median, as a percentage of that median.
    // The sorted distances are about 0, 0, 0.0141, 0.0282, 0.0282, 0.0282, 0.0564 and 0.0846, so
    // the figure is 100 * 0.0282 / 14.1282, about 0.1996.
    EXPECT_NEAR(sse.at("err_pct").get<double>(), 0.19960073770618963, 1e-9);
    // 14.1 less the baseline's best of 12.5. The tolerance of 1e-9 is tighter than the 3.7e-8 that
    // rounding adds to real_time, so the baseline's best must carry the same excess for the
    // difference to come out at 1.6.
    EXPECT_NEAR(sse.at("net_ns").get<double>(), 1.6, 1e-9);
    EXPECT_EQ(sse.at("alignment_digit"), 0);
    const std::vector<double> repetitions = sse.at("repetition_times_ns").get<std::vector<double>>();
    // The repetitions stand in the order they were measured, not sorted: the best time is both the
    // first and the sixth.
    const double expectedRepetitions[] = {14.100000037036832, 14.12820002851836, 14.15640001999989,
                                          14.114100032777596, 14.184600011481418, 14.100000037036832,
                                          14.12820002851836,  14.212800002962947};
    ASSERT_EQ(repetitions.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(repetitions[k], expectedRepetitions[k], 1e-9) << k;
    // The key is left out of a good entry altogether rather than written as false.
    EXPECT_FALSE(sse.contains("error_occurred"));
    EXPECT_EQ(benchmarks[7].at("alignment_digit"), 8);
    EXPECT_EQ(benchmarks[7].at("iterations"), 8'995'499);

    // A candidate that failed still gets an entry for each workload, with its error in place of
    // the figures. Without them the candidate would vanish from the file, and the reader could not
    // tell a failure from a candidate that was not run.
    for (int w = 0; w < 2; ++w) {
        const nlohmann::json& failed = benchmarks[8 + w];
        EXPECT_EQ(failed.at("name"), w == 0 ? "UpperCase_RUK_SSE3_1_a/Bench1" : "UpperCase_RUK_SSE3_1_a/Bench2");
        EXPECT_EQ(failed.at("error_occurred"), true);
        EXPECT_EQ(failed.at("error_message"), "Illegal instruction at address 00007F0000001234");
        EXPECT_FALSE(failed.contains("score"));
    }
}

// Drift is written per workload and only where the baseline was measured more than once. The test
// covers the writer with no measurements, with several and with one, then reads the same text
// back.
TEST(BenchmarkJson, TheContextSaysItIsABenchmarkRunAndHoldsItsDrift) {
    RunResults run = ScriptedExport(1.0);
    // Without a second measurement of the baseline there is no drift to write.
    nlohmann::json context = nlohmann::json::parse(BenchmarkJsonText(run)).at("context");
    EXPECT_EQ(context.at("run_kind"), "benchmark");
    EXPECT_FALSE(context.contains("drift_pct"));
    EXPECT_FALSE(context.contains("drift_baseline_ns"));

    // The drift is the range over the median: 13.0 - 12.5 = 0.5, and the sorted values 12.5, 12.5,
    // 12.6, 13.0 have the median 12.55, which gives about 3.98 %. The mean would be 12.65, so the
    // expected value also tells the two apart.
    run.Context.DriftBaselineNs[Workload::Bench1] = {12.5, 13.0, 12.5, 12.6};
    // A single measurement has nothing to be compared with, so Bench 2 appears neither in
    // drift_pct nor in drift_baseline_ns.
    run.Context.DriftBaselineNs[Workload::Bench2] = {12.5};
    context = nlohmann::json::parse(BenchmarkJsonText(run)).at("context");
    EXPECT_EQ(context.at("run_kind"), "benchmark");
    ASSERT_EQ(context.at("drift_pct").size(), 1u) << "Bench 2 was measured once";
    EXPECT_NEAR(context.at("drift_pct").at("Bench1").get<double>(), 100 * 0.5 / 12.55, 1e-9);
    EXPECT_EQ(context.at("drift_baseline_ns"), (nlohmann::json{{"Bench1", {12.5, 13.0, 12.5, 12.6}}}));

    const RunResults file = ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
    EXPECT_EQ(file.Context.Kind, RunKind::Benchmark);
    // Must hold before the next line dereferences the optional.
    ASSERT_TRUE(file.Context.DriftPercent[Workload::Bench1]);
    EXPECT_NEAR(*file.Context.DriftPercent[Workload::Bench1], 100 * 0.5 / 12.55, 1e-9);
    EXPECT_FALSE(file.Context.DriftPercent[Workload::Bench2]);
    EXPECT_EQ(file.Context.DriftBaselineNs[Workload::Bench1], (std::vector<double>{12.5, 13.0, 12.5, 12.6}));
    // The one value of 12.5 does not survive the round trip, since the writer left it out: the
    // list comes back empty, not with one element.
    EXPECT_TRUE(file.Context.DriftBaselineNs[Workload::Bench2].empty());
}

// A run_kind in the context decides the kind. Where it is missing, a count of rounds makes the
// file a Rank run, and a context with neither is read as a benchmark, as a plain Google Benchmark
// file would be. A run_kind with an unknown value is an error and does not fall back to either.
TEST(BenchmarkJson, TheKindOfRunFromTheContext) {
    // One valid entry, because an empty list is refused and would hide what the context does.
    const std::string entries =
        R"("benchmarks": [{"name": "UpperCase/Bench1", "real_time": 40.0, "time_unit": "ns"}])";
    const struct {
        std::string context;
        RunKind kind;
        std::optional<std::int64_t> rounds;
        std::optional<double> resolution;
    } cases[] = {
        {R"({"run_kind": "rank", "seed": 7, "rounds": 140, "resolution_pct": 0.8})", RunKind::Rank, 140, 0.8},
        {R"({"run_kind": "benchmark"})", RunKind::Benchmark, std::nullopt, std::nullopt},
        {R"({"date": "2026-12-23T15:53:19+01:00"})", RunKind::Benchmark, std::nullopt, std::nullopt},
        {R"({"rounds": 12})", RunKind::Rank, 12, std::nullopt},  // a Rank file that does not name itself
    };
    for (const auto& c : cases) {
        const RunResults file = ParseBenchmarkJson(R"({"context": )" + c.context + ", " + entries + "}", "run.json");
        // Comparing optionals also checks absence: a key the context does not have must stay
        // nullopt and not turn into 0.
        EXPECT_EQ(file.Context.Kind, c.kind) << c.context;
        EXPECT_EQ(file.Context.Rounds, c.rounds) << c.context;
        EXPECT_EQ(file.Context.ResolutionPercent, c.resolution) << c.context;
    }
    try {
        ParseBenchmarkJson(R"({"context": {"run_kind": "spread"}, )" + entries + "}", "run.json");
        // Reached only when the parser accepts the unknown kind. Without this line the test would
        // pass when nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "File \"run.json\" holds no benchmark results: its context names the unknown kind of run "
                     "spread.");
    }
}

// Goes through writer and reader. Figures copied from the file are compared exactly, as the JSON
// library writes a double with enough digits to read the same value back. Best times are compared
// with the round numbers of the script and need a tolerance.
TEST(BenchmarkJson, TheReaderGivesBackWhatWasWritten) {
    const RunResults run = ScriptedExport(1.0);
    const RunResults file = ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
    EXPECT_EQ(file.Source, "run.json");
    EXPECT_EQ(file.Context.Date, "2026-12-23T15:53:19+01:00");
    EXPECT_EQ(file.Context.Executable, "/opt/casewright/casewright");
    EXPECT_EQ(file.Context.Run.Warnings, run.Context.Run.Warnings);
    // Each entry was recognised as the baseline's or a candidate's; names the reader can't place
    // would land in Others.
    EXPECT_TRUE(file.Others.empty());
    for (Workload w : AllWorkloads) {
        ASSERT_TRUE(file.Baseline[w]);
        EXPECT_NEAR(file.Baseline[w]->BestNs, 12.5, 1e-6);
        EXPECT_EQ(file.Baseline[w]->RepetitionNs, run.Baseline[w]->RepetitionNs);
    }
    ASSERT_EQ(file.Candidates.size(), 4u);
    // What the reader must rebuild from two entries per candidate: one record with its digit, its
    // row and both workloads. The failed fourth candidate has no scores and is checked after the
    // loop.
    const struct {
        const char* name;
        const char* digit;
        int row;
        int score1, score2;
        double best1, best2;
    } expected[] = {
        {"UpperCase", "0", 0, 60, 84, 40.0, 60.0},
        {"UpperCase_VAM_SSE2_7_a", "0", 70, 21, 22, 14.1, 16.1},
        {"UpperCase_VAM_SSE2_7_c", "8", 72, 21, 22, 14.3, 16.4},
    };
    for (std::size_t c = 0; c < 3; ++c) {
        const CandidateResult& read = file.Candidates[c];
        const CandidateResult& written = run.Candidates[c];
        EXPECT_EQ(read.Name, expected[c].name);
        EXPECT_EQ(read.Digit, expected[c].digit) << read.Name;
        EXPECT_EQ(read.Row, expected[c].row) << read.Name;
        // Guards the dereferences below: both workloads must be there before their scores and
        // figures are read.
        ASSERT_TRUE(read.Complete()) << read.Name;
        EXPECT_EQ(read.Workloads[Workload::Bench1]->Score, expected[c].score1) << read.Name;
        EXPECT_EQ(read.Workloads[Workload::Bench2]->Score, expected[c].score2) << read.Name;
        // The scripted time is rounded to a whole number of nanoseconds over all calls, so it can
        // be off by up to 0.5 / 8995499, about 5.6e-8 ns per call. 1e-6 leaves room for that.
        EXPECT_NEAR(read.Workloads[Workload::Bench1]->Figures.BestNs, expected[c].best1, 1e-6) << read.Name;
        EXPECT_NEAR(read.Workloads[Workload::Bench2]->Figures.BestNs, expected[c].best2, 1e-6) << read.Name;
        for (Workload w : AllWorkloads) {
            const WorkloadFigures& got = read.Workloads[w]->Figures;
            const WorkloadFigures& put = written.Workloads[w]->Figures;
            EXPECT_EQ(got.CallsPerRepetition, w == Workload::Bench1 ? 13'500'075 : 8'995'499);
            EXPECT_EQ(got.MedianNs, put.MedianNs) << read.Name;
            EXPECT_EQ(got.ErrPercent, put.ErrPercent) << read.Name;
            // The file holds a median and an err%, so the spread counts as known. Entries without
            // these two fields are read with the flag unset.
            EXPECT_TRUE(got.SpreadKnown);
            EXPECT_EQ(got.RepetitionNs, put.RepetitionNs) << read.Name;
        }
    }
    const CandidateResult& failed = file.Candidates[3];
    EXPECT_EQ(failed.Name, "UpperCase_RUK_SSE3_1_a");
    // A failed workload has no figures but is flagged in Failed, which sets it apart from one that
    // was not measured. The message is kept once for the candidate, though both of its entries
    // carry it.
    EXPECT_FALSE(failed.Workloads[Workload::Bench1]);
    EXPECT_TRUE(failed.Failed[Workload::Bench1]);
    EXPECT_TRUE(failed.Failed[Workload::Bench2]);
    EXPECT_EQ(failed.ErrorMessage, "Illegal instruction at address 00007F0000001234");
}

// A candidate benchmarked twice (a Spread Test) is two records, each with its two workloads.
TEST(BenchmarkJson, RepeatedBenchmarksOfACandidateAreReadAsTheirOwnRecords) {
    RunResults run = ScriptedExport(1.0);
    // The same name, row and digit as the first candidate but other times, so the two records can
    // be told apart by their figures alone.
    run.Candidates.push_back(ScriptedCandidate("UpperCase", 0, "0", 41.0, 61.0, 0.002));
    const RunResults file = ParseBenchmarkJson(BenchmarkJsonText(run), "run.json");
    ASSERT_EQ(file.Candidates.size(), 5u);
    // Index 4, after the four candidates of the script. The name alone must not decide where an
    // entry goes: if it did, the second Bench 1 would overwrite the first, and 40.0 below would
    // read as 41.0.
    EXPECT_EQ(file.Candidates[4].Name, "UpperCase");
    ASSERT_TRUE(file.Candidates[4].Complete());
    EXPECT_NEAR(file.Candidates[4].Workloads[Workload::Bench1]->Figures.BestNs, 41.0, 1e-6);
    EXPECT_NEAR(file.Candidates[0].Workloads[Workload::Bench1]->Figures.BestNs, 40.0, 1e-6);
}

TEST(BenchmarkJson, GoogleBenchmarksCompareScriptReadsTwoFiles) {
    // A missing script fails the test instead of skipping it, so that the check against the real
    // tool can't drop out unnoticed.
    ASSERT_EQ(::access(ComparePy, R_OK), 0) << ComparePy << " is missing: run scripts/install-deps "
                                            << "(Debian packages libbenchmark-tools and python3-scipy)";
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ScriptedExport(1.0));
    WriteBenchmarkJson(newer, ScriptedExport(0.9));
    // compare.py's "benchmarks" mode takes the baseline file first and the contender second. The
    // paths are not quoted, so the temporary directory's path must hold nothing the shell would
    // split or expand.
    const ProcessResult result = RunProcess(std::string(DebianPython) + " " + ComparePy +
                                            " benchmarks " + older + " " + newer);
    EXPECT_EQ(result.Status, 0) << result.Output;
    // The baseline's and the failed candidate's names are looked for too: entries that carry an
    // error must not make the script stop or leave them out.
    for (const char* name : {"HarnessBaseline/Bench1", "HarnessBaseline/Bench2", "UpperCase/Bench1",
                             "UpperCase/Bench2", "UpperCase_VAM_SSE2_7_a/Bench1",
                             "UpperCase_VAM_SSE2_7_a/Bench2", "UpperCase_VAM_SSE2_7_c/Bench1",
                             "UpperCase_VAM_SSE2_7_c/Bench2", "UpperCase_RUK_SSE3_1_a/Bench1",
                             "UpperCase_RUK_SSE3_1_a/Bench2"}) {
        EXPECT_NE(result.Output.find(name), std::string::npos) << name << "\n" << result.Output;
    }
}

TEST(BenchmarkJson, FileNameBesideTheBenchmarkResultFile) {
    // The stem of the result file's name is kept, directory included, the extension is dropped,
    // and the local date and time are added as _YYYYMMDD-HHMMSS before .json.
    const ResultFileNames names = FormatResultFileNames("3.6.5", "SSE2_GenuineIntel_F6_M85");
    std::tm local{};
    // tm counts years from 1900 and months from 0, so 11 is December. The hour, minute and second
    // have one digit each, to show that they are padded: 5, 3 and 9 become 050309.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 23;
    local.tm_hour = 5;
    local.tm_min = 3;
    local.tm_sec = 9;
    EXPECT_EQ(BenchmarkJsonFileName(names.Benchmark, local),
              "UpperCase_3.6.5_Benchmark_SSE2_GenuineIntel_F6_M85_20261223-050309.json");
    EXPECT_EQ(BenchmarkJsonFileName("results/UpperCase_3.6.5_Benchmark_Prescott.txt", local),
              "results/UpperCase_3.6.5_Benchmark_Prescott_20261223-050309.json");
    EXPECT_EQ(BenchmarkJsonStem("results/UpperCase_3.6.5_Benchmark_Prescott.txt"),
              "results/UpperCase_3.6.5_Benchmark_Prescott");
    // A name without an extension is its own stem.
    EXPECT_EQ(BenchmarkJsonStem("benchmark"), "benchmark");

    // The names the charts look for beside a result file, and near misses.
    const std::string resultFile = "UpperCase_3.6.5_Benchmark_Prescott.txt";
    // A match needs the result file's own stem, an underscore, eight digits, a hyphen, six digits
    // and .json. Each near miss breaks one part of that: a digit short, an underscore for the
    // hyphen, a letter among the digits, another extension, another stem, or no stamp at all.
    const struct {
        const char* name;
        bool matches;
    } jsonNames[] = {
        {"UpperCase_3.6.5_Benchmark_Prescott_20261223-050309.json", true},
        {"UpperCase_3.6.5_Benchmark_Prescott_20261223-05030.json", false},
        {"UpperCase_3.6.5_Benchmark_Prescott_20261223_050309.json", false},
        {"UpperCase_3.6.5_Benchmark_Prescott_2026122x-050309.json", false},
        {"UpperCase_3.6.5_Benchmark_Prescott_20261223-050309.txt", false},
        {"UpperCase_3.6.5_Benchmark_Other_20261223-050309.json", false},
        {"UpperCase_3.6.5_Benchmark_Prescott.json", false},
    };
    for (const auto& n : jsonNames) {
        EXPECT_EQ(IsBenchmarkJsonFileName(n.name, resultFile), n.matches) << n.name;
    }

    // The offset is in seconds east of UTC and is only printed: the clock fields stay as given.
    // -16200 seconds are 4 hours 30 minutes, with the sign in front of the hours.
    EXPECT_EQ(IsoDateTime(local, 0), "2026-12-23T05:03:09+00:00");
    EXPECT_EQ(IsoDateTime(local, 3600), "2026-12-23T05:03:09+01:00");
    EXPECT_EQ(IsoDateTime(local, -16200), "2026-12-23T05:03:09-04:30");
}

TEST(BenchmarkJson, WrittenBesideTheResultFileUnderTodaysName) {
    TemporaryDirectory directory;
    const std::string resultFile = directory.File("UpperCase_3.6.5_Benchmark_Prescott.txt");
    // The name holds the second of writing, which may change during the call. The times before and
    // after enclose it, and the name must be that of one of the seconds between them, both ends
    // included.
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
    // The file is exactly the text the writer builds, byte for byte. Building it a second time
    // gives the same bytes, so nothing in the text may depend on the moment of writing.
    EXPECT_EQ(ReadBytes(path), BenchmarkJsonText(ScriptedExport(1.0)));
}

// Runs that end in the same second keep a file each: a name taken goes to the next second's,
// and no file is replaced.
TEST(BenchmarkJson, RunsOfTheSameSecondKeepAFileEach) {
    TemporaryDirectory directory;
    const std::string resultFile = directory.File("UpperCase_3.6.5_Benchmark_Prescott.txt");
    // WriteStampedFile gets the naming as a callback, so that it can ask for another name when one
    // is taken.
    const auto nameAt = [&](const std::tm& local) { return BenchmarkJsonFileName(resultFile, local); };
    const char* const former = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards `former` is
    // only tested for null.
    const std::string kept = former ? former : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t now = 1'798'189'387;  // 2026-12-25 09:03:07 UTC
    const std::string first = WriteStampedFile(nameAt, now, "first");
    // 090307 exists by now, so this one moves on to 090308.
    const std::string second = WriteStampedFile(nameAt, now, "second");
    // Its own second, 090308, was taken by the file before it, so it moves on to 090309. A stamp
    // can therefore be later than the end of the run it belongs to.
    const std::string third = WriteStampedFile(nameAt, now + 1, "third");
    // TZ belongs to the whole process, so later tests would see the change. An unset TZ must be
    // unset again and not set to an empty text: unset means the system's zone, empty means UTC.
    if (former) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ(first, directory.File("UpperCase_3.6.5_Benchmark_Prescott_20261225-090307.json"));
    EXPECT_EQ(second, directory.File("UpperCase_3.6.5_Benchmark_Prescott_20261225-090308.json"));
    EXPECT_EQ(third, directory.File("UpperCase_3.6.5_Benchmark_Prescott_20261225-090309.json"));
    // The contents show that no file was written over: each still holds its own text.
    EXPECT_EQ(ReadBytes(first), "first");
    EXPECT_EQ(ReadBytes(second), "second");
    EXPECT_EQ(ReadBytes(third), "third");
}

// The date of the context is the run's start, given in local time with its offset.
TEST(BenchmarkJson, TheContextsDateIsTheRunsStart) {
    const char* const former = std::getenv("TZ");
    const std::string kept = former ? former : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t start = 1'798'000'000;  // 2026-12-23T04:26:40 UTC
    RunContext run;
    // Set because the context's num_cpus is taken from here, not from the machine that runs the
    // test.
    run.LogicalCpus = 4;
    // The start is passed in and is long fixed, so a context that took the current time instead
    // would show another date.
    const ExportContext context = CurrentExportContext("/opt/casewright/casewright", run, start);
    EXPECT_EQ(context.Date, "2026-12-23T04:26:40+00:00");
    EXPECT_EQ(context.Executable, "/opt/casewright/casewright");
    EXPECT_EQ(context.NumCpus, 4);
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // The same instant in another zone: Berlin is one hour ahead of UTC in December, so 04:26:40
    // becomes 05:26:40+01:00. This needs the system's time zone data.
    EXPECT_EQ(CurrentExportContext("x", run, start).Date, "2026-12-23T05:26:40+01:00");
    if (former) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(BenchmarkJson, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    TemporaryDirectory directory;
    // The directory "missing" does not exist, and the writer does not create it, so opening the
    // file fails with the system's own text, which ends the message.
    const std::string path = directory.File("missing/run.json");
    EXPECT_EQ(ErrorOf([&] { WriteBenchmarkJson(path, ScriptedExport(1.0)); }),
              "Cannot create file \"" + path + "\". No such file or directory");
}

TEST(BenchmarkJson, ReaderErrorsForFilesThatAreNoBenchmarkResults) {
    TemporaryDirectory directory;
    const std::string missing = directory.File("none.json");
    EXPECT_EQ(ErrorOf([&] { ReadBenchmarkJson(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");

    struct Case {
        const char* text;
        const char* message;  // what the error says after the file's name
    } cases[] = {
        {"UpperCase_VAM_SSE2_7_a\t0\t45\t40\t85\r\n", "\" is not a JSON file: its text is no JSON from line 1, column 1 on."},
        {"{\"a\": 1,\n \"b\": x}", "\" is not a JSON file: its text is no JSON from line 2, column 7 on."},
        {"{\"benchmarks\": [", "\" is not a JSON file: the text ends before its JSON is complete."},
        {"[1, 2]", "\" holds no benchmark results: its top level is not an object."},
        {"{\"context\": {}}", "\" holds no benchmark results: it has no \"benchmarks\" list."},
        {"{\"benchmarks\": {}}", "\" holds no benchmark results: it has no \"benchmarks\" list."},
        {"{\"context\": {}, \"benchmarks\": []}",
         "\" holds no benchmark results: its \"benchmarks\" list is empty."},
        {"{\"benchmarks\": [7]}", "\" holds no benchmark results: entry 0 is not an object."},
        {"{\"benchmarks\": [{\"real_time\": 1}]}", "\" holds no benchmark results: entry 0 has no name."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"time_unit\": \"ns\"}]}",
         "\" holds no benchmark results: entry 0 (\"a\") has no real_time."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"time_unit\": \"weeks\"}]}",
         "\" holds no benchmark results: entry 0 has the unknown time unit \"weeks\"."},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"error_occurred\": \"no\"}]}",
         "\" holds no benchmark results: a field has another type than a result file's (type must be boolean"},
        {"{\"benchmarks\": [{\"name\": \"a\", \"real_time\": 1, \"repetition_times_ns\": [1, \"x\"]}]}",
         "\" holds no benchmark results: entry 0 has a repetition time that is no number."},
    };
    for (const Case& c : cases) {
        const std::string path = directory.File("foreign.json");
        WriteBytes(path, c.text);
        const std::string error = ErrorOf([&] { ReadBenchmarkJson(path); });
        // rfind with position 0 matches only at the start, so this asks whether the error begins
        // with the expected text. A message may go on after it, as the one about a field's type
        // does, which ends here in mid-sentence.
        EXPECT_EQ(error.rfind("File \"" + path + c.message, 0), 0u) << c.text << "\n" << error;
        // In the program's words, not the parser's.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
}

TEST(BenchmarkJson, GoogleBenchmarkOutputInOtherTimeUnitsIsRead) {
    // Times are converted to nanoseconds on reading: 1.5 us are 1500, 2 ms are 2e6 and 3 s are
    // 3e9. An entry without a time_unit counts as nanoseconds, which is also Google Benchmark's
    // default.
    const RunResults file = ParseBenchmarkJson(R"({
        "context": {"date": "2026-01-01T00:00:00+00:00", "executable": "./bench"},
        "benchmarks": [
          {"name": "BM_a", "run_type": "iteration", "iterations": 1000, "real_time": 1.5,
           "cpu_time": 1.4, "time_unit": "us"},
          {"name": "BM_b", "real_time": 2, "time_unit": "ms"},
          {"name": "BM_c", "real_time": 3, "time_unit": "s"},
          {"name": "BM_d", "real_time": 4},
          {"name": "BM_e", "error_occurred": true, "error_message": "boom"}
        ]})", "gb.json");
    // None of these names is a candidate's, so the entries go to Others, in the order of the file
    // and with the failed one among them.
    EXPECT_TRUE(file.Candidates.empty());
    ASSERT_EQ(file.Others.size(), 5u);
    const struct {
        const char* name;
        double bestNs;
    } times[] = {{"BM_a", 1500}, {"BM_b", 2e6}, {"BM_c", 3e9}, {"BM_d", 4}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(file.Others[i].Name, times[i].name);
        ASSERT_TRUE(file.Others[i].Figures) << times[i].name;
        EXPECT_DOUBLE_EQ(file.Others[i].Figures->BestNs, times[i].bestNs) << times[i].name;
        // Without a median and err% the spread is marked as unknown, so that a spread of zero is
        // not taken for a measured one.
        EXPECT_FALSE(file.Others[i].Figures->SpreadKnown) << "no median or err% in the file";
    }
    EXPECT_EQ(file.Others[0].Figures->CallsPerRepetition, 1000);
    EXPECT_TRUE(file.Others[0].Figures->RepetitionNs.empty());
    // An entry with an error needs no real_time: it is read without figures and keeps its message.
    EXPECT_FALSE(file.Others[4].Figures);
    EXPECT_EQ(file.Others[4].ErrorMessage, "boom");
    EXPECT_EQ(file.Context.Executable, "./bench");
}

}  // namespace
}  // namespace casewright::testing

namespace casewright::testing {
namespace {

using OrderedJson = nlohmann::ordered_json;

// A written file's text with one edit of its document.
std::string EditedText(const std::function<void(OrderedJson&)>& edit) {
    // ordered_json keeps the keys in the order of the file, so the edited text differs from a
    // written one only by the edit, apart from its layout.
    OrderedJson document = OrderedJson::parse(BenchmarkJsonText(ScriptedExport(1.0)));
    edit(document);
    return document.dump(1);
}

// The entry of that name in the document's benchmarks list.
OrderedJson& EntryNamed(OrderedJson& document, const std::string& name) {
    // Returns a reference into the document, so that an assignment through it changes the document
    // itself. It stays good as long as no entry is added to or removed from the list.
    for (OrderedJson& entry : document["benchmarks"])
        if (entry["name"] == name) return entry;
    // A misspelt name in a test's table ends the test here instead of editing nothing.
    throw Error("no entry " + name);
}

// A figure out of its range or sign, or a text holding NUL, refuses the file with the entry or
// the context named, so that no reader of the file (the store, --compare, the charts) takes it
// or wraps a score into an int.
TEST(BenchmarkJson, AFigureOutOfRangeOrATextWithNulRefusesTheFileNamingWhere) {
    // The edits below capture these strings by reference, so they must outlive the table.
    const std::string a1 = "UpperCase_VAM_SSE2_7_a/Bench1";
    const std::string at = "entry \"" + a1 + "\": its ";
    // 307 characters, far above the 128 that a message keeps of a name before it puts [...].
    const std::string longName = std::string(300, 'L') + "/Bench1";
    // Each edit spoils one thing in a file that otherwise reads. The score of 5000000000 would
    // become 705032704 if it wrapped into 32 bits. A net time and a drift may be negative, so
    // their ranges reach below zero. The texts with NUL are built with an explicit length (22 and
    // 3 characters), as a string made from the bare literal would end at the NUL.
    const struct {
        const char* what;
        std::function<void(OrderedJson&)> edit;
        std::string reason;
    } cases[] = {
        {"a score beyond an int", [&](OrderedJson& d) { EntryNamed(d, a1)["score"] = 5000000000; },
         at + "score 5000000000 is out of range (0 to 2147483647)"},
        {"a negative score", [&](OrderedJson& d) { EntryNamed(d, a1)["score"] = -3; },
         at + "score -3 is out of range (0 to 2147483647)"},
        {"a negative time", [&](OrderedJson& d) { EntryNamed(d, a1)["real_time"] = -1.0; },
         at + "real_time -1 is out of range (0 to 1000000000000)"},
        {"a time beyond 1000 s in its unit",
         [&](OrderedJson& d) {
             // The limit applies after conversion: 2000 would be a fine number of nanoseconds, but
             // as seconds it is 2e12 ns, above the limit of 1e12. The message gives the converted
             // value.
             EntryNamed(d, a1)["real_time"] = 2000.0;
             EntryNamed(d, a1)["time_unit"] = "s";
         },
         at + "real_time 2000000000000 is out of range (0 to 1000000000000)"},
        {"a negative median", [&](OrderedJson& d) { EntryNamed(d, a1)["median_ns"] = -2.5; },
         at + "median_ns -2.5 is out of range (0 to 1000000000000)"},
        {"an err% beyond its range", [&](OrderedJson& d) { EntryNamed(d, a1)["err_pct"] = 2e6; },
         at + "err_pct 2000000 is out of range (0 to 1000000)"},
        {"a net time beyond its range", [&](OrderedJson& d) { EntryNamed(d, a1)["net_ns"] = -2e12; },
         at + "net_ns -2000000000000 is out of range (-1000000000000 to 1000000000000)"},
        {"an interval's negative bound", [&](OrderedJson& d) { EntryNamed(d, a1)["ci_low_ns"] = -1.0; },
         at + "ci_low_ns -1 is out of range (0 to 1000000000000)"},
        {"a negative repetition time",
         [&](OrderedJson& d) { EntryNamed(d, a1)["repetition_times_ns"] = {10.0, -10.0}; },
         at + "repetition time -10 is out of range (0 to 1000000000000)"},
        {"a negative count of iterations", [&](OrderedJson& d) { EntryNamed(d, a1)["iterations"] = -5; },
         at + "iterations -5 is out of range (0 to 9000000000000000)"},
        {"the baseline's negative time",
         [&](OrderedJson& d) { EntryNamed(d, std::string(BaselineName) + "/Bench2")["real_time"] = -4.0; },
         "entry \"" + std::string(BaselineName) + "/Bench2\": its real_time -4 is out of range (0 to 1000000000000)"},
        {"a long name cut in the message",
         [&](OrderedJson& d) {
             // The new name has to be set first, as the next line looks the entry up by it.
             EntryNamed(d, a1)["name"] = longName;
             EntryNamed(d, longName)["real_time"] = -1.0;
         },
         "entry \"" + std::string(128, 'L') + "[...]\": its real_time -1 is out of range (0 to 1000000000000)"},
        {"a negative count of processors", [](OrderedJson& d) { d["context"]["logical_cpus"] = -4; },
         "the context: its logical_cpus -4 is out of range (0 to 1048576)"},
        {"a clock beyond its range", [](OrderedJson& d) { d["context"]["mhz_per_cpu"] = 3e6; },
         "the context: its mhz_per_cpu 3000000 is out of range (0 to 1000000)"},
        {"a drift beyond its range", [](OrderedJson& d) { d["context"]["drift_pct"]["Bench2"] = -5e6; },
         "the context: its drift of Bench2 -5000000 is out of range (-1000000 to 1000000)"},
        {"NUL in an entry's name",
         [&](OrderedJson& d) { d["benchmarks"][2]["name"] = std::string("UpperCase_VAM\0x/Bench1", 22); },
         "entry 2 holds a text with a NUL character (\\u0000)"},
        {"NUL in a context's key", [](OrderedJson& d) { d["context"][std::string("k\0y", 3)] = 1; },
         "the context holds a text with a NUL character (\\u0000)"},
    };
    // The trace names the case when a check fails, since the lines below are the same for each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = EditedText(c.edit);
        try {
            ParseBenchmarkJson(text, "run.json");
            ADD_FAILURE() << "read";
        } catch (const BenchmarkJsonError& error) {
            // Refused is the kind for a file that parses but holds a value it must not have.
            // Reason() is the bare cause, and what() puts the file's name before it and a full
            // stop after it.
            EXPECT_EQ(error.Kind(), BenchmarkJsonError::Fault::Refused);
            EXPECT_EQ(error.Reason(), c.reason);
            EXPECT_EQ(std::string(error.what()), "File \"run.json\" is refused: " + c.reason + ".");
        }
    }
    // Failed entries carry no figures to check, and the unedited file reads.
    EXPECT_NO_THROW(ParseBenchmarkJson(EditedText([](OrderedJson&) {}), "run.json"));
}

// Beside the records, the reader hands over the context as the file has it (its keys sorted, its
// warnings apart) and the count of entries: what a reader that keeps the file needs of it
// without a second parse.
TEST(BenchmarkJson, TheReaderHandsOverTheContextAsTheFileHasItAndItsEntries) {
    const std::string written = BenchmarkJsonText(ScriptedExport(1.0));
    // nlohmann::json sorts its keys when it parses, which gives the order the outline's text must
    // have.
    const nlohmann::json document = nlohmann::json::parse(written);
    const RunResults file = ParseBenchmarkJson(written, "run.json");
    EXPECT_EQ(file.Outline.Entries, document["benchmarks"].size());
    ASSERT_TRUE(file.Outline.ContextJson);
    nlohmann::json context = document["context"];
    ASSERT_TRUE(context.contains("warnings"));
    // The outline keeps the warnings out of its context text and only notes in ListsWarnings that
    // the file has such a list. The expected text must therefore lose them too.
    context.erase("warnings");
    EXPECT_EQ(*file.Outline.ContextJson, context.dump());
    EXPECT_TRUE(file.Outline.ListsWarnings);

    const RunResults bare = ParseBenchmarkJson(
        R"({"context": {"z": 1, "a": [true, null]}, "benchmarks": [{"name": "x", "real_time": 1}, {"name": "y", "real_time": 2}]})",
        "bare.json");
    // z came before a in the file, and there were blanks. The outline's text is sorted and
    // compact, so two contexts that differ only in layout or in the order of their keys give the
    // same text.
    EXPECT_EQ(bare.Outline.ContextJson, std::optional<std::string>(R"({"a":[true,null],"z":1})"));
    EXPECT_EQ(bare.Outline.Entries, 2u);
    EXPECT_FALSE(bare.Outline.ListsWarnings);
    const RunResults google = ParseBenchmarkJson(R"({"benchmarks": [{"name": "x", "real_time": 1}]})", "g.json");
    // A file without a context gives an empty optional, not the text of an empty object, so a
    // reader can tell the two apart.
    EXPECT_FALSE(google.Outline.ContextJson) << "no context object";
}

}  // namespace
}  // namespace casewright::testing
