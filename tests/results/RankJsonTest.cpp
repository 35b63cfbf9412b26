// The JSON file of a Rank: Google Benchmark's schema with the per-round times, the interval,
// net time and rank group of every member and workload, the seed, rounds, resolution and
// warnings in the context; read back by compare.py and by the program's reader; its name.
#include "results/RankJson.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Error.h"
#include "platform/Files.h"
#include "results/ChartRank.h"
#include "results/RunDrift.h"
#include "support/TemporaryFiles.h"
#include "sysinfo/WindowTitle.h"
#include "tests/results/ScriptedExport.h"

namespace casewright::testing {
namespace {

// A Rank is built from fixed per-round times, so each median, net time and percentage in its JSON
// file can be worked out by hand. The result goes through the writer and is checked as parsed
// JSON, as records from the program's reader, and as input to compare.py. Benchmark exports run
// beside it where both kinds of file must keep the same promise: figures that come back equal, and
// no damaged file when the disk is full. The last test keeps the names of the two kinds apart.
constexpr char ComparePy[] = "/usr/share/benchmark/compare.py";
constexpr char DebianPython[] = "/usr/bin/python3";

// Five rounds of two members and the baseline: the second member 18 to 22 % slower, the whole
// machine slower in round 3.
RankResult ScriptedRank(double factor) {
    const std::vector<RankMember> members = {{"UpperCase_VAM_SSE2_7_a", 70, "0", nullptr},
                                             {"UpperCase_RUK_SSE3_1_c", 101, "8", nullptr}};
    // Sorted, the times are 10, 10, 10.25, 10.5 and 20, so the median is 10.25 times the factor.
    // The slow round 3 would pull a mean up to 12.15 but leaves the median alone.
    const std::vector<double> fast = {10 * factor, 10.5 * factor, 20 * factor, 10.25 * factor, 10 * factor};
    const double ratios[] = {1.2, 1.19, 1.21, 1.18, 1.22};
    std::vector<double> slow;
    // Each slow time is made from the fast time of the same round, so round 3 is slow for both.
    // The results are 12, 12.495, 24.2, 12.095 and 12.2, with the median 12.2.
    for (std::size_t i = 0; i < fast.size(); ++i) slow.push_back(fast[i] * ratios[i]);
    std::vector<PerWorkload<std::vector<double>>> rounds(2);
    PerWorkload<std::vector<double>> baseline;
    for (Workload w : AllWorkloads) {
        rounds[0][w] = fast;
        rounds[1][w] = slow;
        // The baseline doubles in round 3 like the members, and its median stays 2. The factor
        // does not touch it.
        baseline[w] = {2, 2, 4, 2, 2};
    }
    RankFigureSettings settings;
    settings.Seed = 77;
    RankResult rank = RankRounds(members, rounds, baseline, settings);
    // No Rank ran, so what a run would report about itself is filled in by hand after the figures
    // are computed.
    rank.ElapsedSeconds = 1.5;
    rank.End = RankEnd::Budget;
    rank.Warnings = {"The load was high."};
    return rank;
}

// The machine's side of the context is borrowed from the scripted Benchmark export. Seed, rounds
// and warnings in a Rank's file have to come from the RankResult instead, which the tests below
// check.
ExportContext Context() { return ScriptedExport(1.0).Context; }

TEST(RankJson, EntriesAndContextInGoogleBenchmarksSchema) {
    const nlohmann::json document = nlohmann::json::parse(RankJsonText(ScriptedRank(1.0), Context()));
    const nlohmann::json& context = document.at("context");
    EXPECT_EQ(context.at("host_name"), "testhost");
    EXPECT_EQ(context.at("run_kind"), "rank");
    EXPECT_EQ(context.at("seed"), 77);
    EXPECT_EQ(context.at("rounds"), 5);
    EXPECT_EQ(context.at("rank_end"), "budget");
    // A run without faults still writes the key, as an empty list.
    EXPECT_EQ(context.at("worker_faults"), nlohmann::json::array());
    EXPECT_EQ(context.at("memory_manager"), "default");
    EXPECT_EQ(context.at("warnings"), nlohmann::json::array({"The load was high."}));
    EXPECT_EQ(context.at("rank_passes_bench1"), RankBench1Passes);
    EXPECT_EQ(context.at("rank_passes_bench2"), RankBench2Passes);
    EXPECT_GT(context.at("resolution_pct").get<double>(), 0);

    const nlohmann::json& entries = document.at("benchmarks");
    // Three names, baseline included, times two workloads; the size is settled before entries are
    // picked by index.
    ASSERT_EQ(entries.size(), 6u);
    const char* names[] = {"HarnessBaseline/Bench1",        "HarnessBaseline/Bench2",
                           "UpperCase_VAM_SSE2_7_a/Bench1", "UpperCase_VAM_SSE2_7_a/Bench2",
                           "UpperCase_RUK_SSE3_1_c/Bench1", "UpperCase_RUK_SSE3_1_c/Bench2"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& e = entries[i];
        EXPECT_EQ(e.at("name"), names[i]);
        EXPECT_EQ(e.at("run_name"), names[i]);
        EXPECT_EQ(e.at("run_type"), "iteration");
        EXPECT_EQ(e.at("repetitions"), 5);
        EXPECT_EQ(e.at("time_unit"), "ns");
        // Each name has Bench1 and then Bench2, so the index alternates between 0 and 1.
        EXPECT_EQ(e.at("per_family_instance_index"), i % 2);
    }
    EXPECT_EQ(entries[0].at("label"), "baseline");
    // The time of an entry is the median of its rounds: 2.0, where the mean of 2, 2, 4, 2, 2 would
    // be 2.4.
    EXPECT_EQ(entries[0].at("real_time"), 2.0);
    // The pass count is widened first, so that the product is formed in 64 bits.
    EXPECT_EQ(entries[0].at("iterations"), std::int64_t{RankBench1Passes} * 75);
    EXPECT_EQ(entries[1].at("iterations"), std::int64_t{RankBench2Passes} * 1499);

    const nlohmann::json& fast = entries[2];
    EXPECT_EQ(fast.at("family_index"), 70);
    EXPECT_EQ(fast.at("real_time"), 10.25);
    EXPECT_EQ(fast.at("cpu_time"), 10.25);
    // The rounds are written in the order they were run, not sorted, so the slow third round can
    // still be recognised.
    EXPECT_EQ(fast.at("repetition_times_ns"), nlohmann::json::array({10.0, 10.5, 20.0, 10.25, 10.0}));
    // The median less the baseline's median: 10.25 - 2 = 8.25.
    EXPECT_EQ(fast.at("net_ns"), 8.25);
    // Five rounds are too few blocks to resolve anything (a 95 % interval needs six): no groups.
    EXPECT_EQ(fast.at("rank_group"), 0);
    EXPECT_EQ(fast.at("alignment_digit"), 0);
    // The interval's bounds are not fixed here, only that they enclose the median.
    EXPECT_LE(fast.at("ci_low_ns").get<double>(), 10.25);
    EXPECT_GE(fast.at("ci_high_ns").get<double>(), 10.25);

    const nlohmann::json& slow = entries[4];
    EXPECT_EQ(slow.at("family_index"), 101);
    // 10 * 1.22 need not round to the same double as the literal 12.2, so a few units in the last
    // place are allowed.
    EXPECT_DOUBLE_EQ(slow.at("real_time").get<double>(), 12.2);
    EXPECT_DOUBLE_EQ(slow.at("net_ns").get<double>(), 10.2);
    EXPECT_EQ(slow.at("alignment_digit"), 8);
    EXPECT_EQ(slow.at("rank_group"), 0);
    // The percentage compares the two medians: 12.2 / 10.25 is about 1.1902, so 19.02 %. The
    // median of the per-round ratios would give 20 %.
    EXPECT_NEAR(slow.at("slower_pct").get<double>(), (12.2 / 10.25 - 1) * 100, 1e-9);
}

TEST(RankJson, TheContextSaysHowTheRankEndedAndWhatHappenedToItsWorkers) {
    // Rounds and Budget are both written as "budget", so these two ends cannot be told apart from
    // the file.
    const struct {
        RankEnd end;
        const char* text;
    } ends[] = {
        {RankEnd::Resolved, "resolved"},
        {RankEnd::Budget, "budget"},
        {RankEnd::Rounds, "budget"},
        {RankEnd::Stopped, "stopped"},
        {RankEnd::WorkerFailed, "worker_failed"},
    };
    for (const auto& c : ends) {
        RankResult rank = ScriptedRank(1.0);
        rank.End = c.end;
        // Set to a number other than the five rounds, so that a mix-up of blocks and rounds would
        // show.
        rank.Blocks = 3;
        rank.WorkerFaults = {"worker 2 killed by signal 9 (Killed) after round 4",
                             "worker 3 gave no answer within 10 s, killed after round 4"};
        ExportContext context = Context();
        // The manager is taken from the context handed to the writer, while the end, blocks and
        // faults come from the Rank.
        context.MemoryManager = "mimalloc";
        const nlohmann::json written = nlohmann::json::parse(RankJsonText(rank, context)).at("context");
        EXPECT_EQ(written.at("rank_end"), c.text);
        EXPECT_EQ(written.at("blocks"), 3);
        EXPECT_EQ(written.at("worker_faults"), nlohmann::json(rank.WorkerFaults));
        EXPECT_EQ(written.at("memory_manager"), "mimalloc");
    }
    // A Benchmark file's context names its manager too.
    RunResults run = ScriptedExport(1.0);
    run.Context.MemoryManager = "glibc";
    EXPECT_EQ(nlohmann::json::parse(BenchmarkJsonText(run)).at("context").at("memory_manager"), "glibc");
}

TEST(RankJson, AFullDiskLeavesTheFormerFilesAndNoEmptyOrPartialOne) {
    // Both kinds of stamped file: a first one is written, then a child process whose files may
    // not grow past 1000 bytes (a disk that fills up) writes a second beside it.
    const struct {
        // Both writers choose the stamped name themselves and return the path, which is how the
        // test learns the name of the file.
        const char* kind;
        std::function<std::string(const std::string&)> write;
    } kinds[] = {
        {"Rank", [](const std::string& resultFile) { return WriteRankJsonBeside(resultFile, ScriptedRank(1.0), Context()); }},
        {"Benchmark", [](const std::string& resultFile) { return WriteBenchmarkJsonBeside(resultFile, ScriptedExport(1.0)); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        TemporaryDirectory directory;
        const std::string resultFile = directory.File("UpperCase_3.6.5_Benchmark_Prescott.txt");
        const std::string former = k.write(resultFile);
        const std::string formerText = ReadWholeFile(former);
        // The text has to be longer than the limit set in the child, or the second write would fit
        // and nothing would fail.
        ASSERT_GT(formerText.size(), 1000u);
        // The size limit lasts for the life of a process, so it is set in a child and the tests
        // that follow can still write.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Past the limit a write fails with EFBIG instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            // The child reports through its exit code: 5 when the limit could not be set, 0 when
            // the write went through, 3 for the expected error, 4 for an Error with another text
            // and 6 for any other exception. It leaves by _exit, which runs no destructors, so the
            // parent's temporary directory is not cleaned up from here.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(5);
            try {
                k.write(resultFile);
                ::_exit(0);
            } catch (const Error& error) {
                ::_exit(std::string(error.what()).rfind("Cannot create file \"", 0) == 0 ? 3 : 4);
            } catch (...) {
                ::_exit(6);
            }
        }
        int status = 0;
        // Waiting comes before the look at the directory, so the child has finished with its files
        // by then.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "the write fails and names the file";
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
            entries.push_back(entry.path().string());
        // The whole listing is compared with the one former file, so a leftover under any name
        // fails the test.
        EXPECT_EQ(entries, std::vector<std::string>{former}) << "no empty, partial or temporary file beside it";
        // The former file must also be unchanged, as a failed second write may not cost the first
        // result.
        EXPECT_EQ(ReadWholeFile(former), formerText);
    }
}

TEST(RankJson, TheProgramsReaderTakesItAsARunOfPerRoundSamples) {
    TemporaryDirectory directory;
    const std::string path = directory.File("rank.json");
    WriteRankJson(path, ScriptedRank(1.0), Context());
    const RunResults file = ReadBenchmarkJson(path);
    ASSERT_TRUE(file.Baseline[Workload::Bench2].has_value());
    // For a Rank's file BestNs holds the entry's real_time, which is the median, and not the
    // fastest round: the fast member below gets 10.25 although it has rounds of 10.0.
    EXPECT_EQ(file.Baseline[Workload::Bench2]->BestNs, 2.0);
    ASSERT_EQ(file.Candidates.size(), 2u);
    EXPECT_EQ(file.Candidates[0].Name, "UpperCase_VAM_SSE2_7_a");
    EXPECT_EQ(file.Candidates[1].Name, "UpperCase_RUK_SSE3_1_c");
    // The digit is a number in the JSON and becomes text again in the record.
    EXPECT_EQ(file.Candidates[1].Digit, "8");
    EXPECT_EQ(file.Candidates[1].Row, 101);
    // Checked before the optional workload is dereferenced below.
    ASSERT_TRUE(file.Candidates[0].Complete());
    const WorkloadFigures& figures = file.Candidates[0].Workloads[Workload::Bench1]->Figures;
    EXPECT_EQ(figures.BestNs, 10.25);
    EXPECT_EQ(figures.MedianNs, 10.25);
    EXPECT_EQ(figures.RepetitionNs, (std::vector<double>{10.0, 10.5, 20.0, 10.25, 10.0}));
    EXPECT_EQ(file.Context.Run.Warnings, std::vector<std::string>{"The load was high."});
}

// Every figure either writer puts in a file comes back from the reader as the record it was
// written from: times, spread, interval, net time, score, standing, verdict, and the run's
// figures in the context.
TEST(RankJson, BothKindsOfFileAreReadBackAsTheRecordsTheyWereWrittenFrom) {
    RunResults benchmark = ScriptedExport(1.0);
    benchmark.Context.MemoryManager = "mimalloc";
    // One workload gets baseline times, so that the drift figures compared below are not all
    // empty.
    benchmark.Context.DriftBaselineNs[Workload::Bench1] = {12.5, 13.0, 12.5, 12.6};
    for (CandidateResult& candidate : benchmark.Candidates) {
        for (Workload w : AllWorkloads) {
            // The records must hold their net times before they are written, since whole
            // candidates are compared with what the reader gives back. A workload without figures
            // is passed over.
            if (candidate.Workloads[w])
                candidate.Workloads[w]->NetNs = NetNs(candidate.Workloads[w]->Figures, benchmark.Baseline[w]);
        }
    }
    RankResult rank = ScriptedRank(1.0);
    rank.End = RankEnd::Stopped;
    rank.Blocks = 3;
    rank.WorkerFaults = {"worker 2 killed by signal 9 (Killed) after round 4"};
    // Groups as a resolved Rank gives them, so that they are no zeros.
    for (Workload w : AllWorkloads) {
        // Order holds member indices from fastest to slowest, so the place gives the group: the
        // fast member gets 1 and the slow one 2 in both workloads.
        for (std::size_t place = 0; place < rank.Workloads[w].Order.size(); ++place)
            rank.Members[rank.Workloads[w].Order[place]].Workloads[w].Group = place + 1;
    }
    const RunResults ranked = RankRecords(rank, Context());
    ASSERT_EQ(ranked.Candidates.size(), 2u);
    for (Workload w : AllWorkloads) {
        const WorkloadResult& slow = *ranked.Candidates[1].Workloads[w];
        // Two empty optionals compare equal, so the round trip would prove nothing about interval,
        // net time and standing if they were not filled in first.
        ASSERT_TRUE(slow.Figures.Interval && slow.NetNs && slow.Standing);
        EXPECT_EQ(slow.Standing->Group, 2u);
        EXPECT_GT(slow.Standing->SlowerPercent, 0);
        ASSERT_TRUE(ranked.Baseline[w] && ranked.Baseline[w]->Interval);
    }

    TemporaryDirectory directory;
    // The table keeps references to the records, and its functions capture by reference; the
    // records are declared before it and outlive it.
    const struct {
        const char* kind;
        const RunResults& written;
        std::function<void(const std::string&)> write;
    } files[] = {
        {"Benchmark", benchmark, [&](const std::string& path) { WriteBenchmarkJson(path, benchmark); }},
        {"Rank", ranked, [&](const std::string& path) { WriteRankJson(path, rank, Context()); }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.kind);
        // The kind becomes the file's name, and Rank.json is read once more after the loop for the
        // chart view.
        const std::string path = directory.File(std::string(f.kind) + ".json");
        f.write(path);
        const RunResults read = ReadBenchmarkJson(path);
        EXPECT_EQ(read.Baseline, f.written.Baseline);
        // Fatal on a difference, since the loop indexes both lists with the same number.
        ASSERT_EQ(read.Candidates.size(), f.written.Candidates.size());
        for (std::size_t c = 0; c < read.Candidates.size(); ++c)
            EXPECT_EQ(read.Candidates[c], f.written.Candidates[c]) << f.written.Candidates[c].Name;
        const ExportContext& got = read.Context;
        const ExportContext& put = f.written.Context;
        EXPECT_EQ(got.Kind, put.Kind);
        EXPECT_EQ(got.Date, put.Date);
        EXPECT_EQ(got.HostName, put.HostName);
        EXPECT_EQ(got.Executable, put.Executable);
        EXPECT_EQ(got.NumCpus, put.NumCpus);
        // The clock rate is written as a whole number, so the record's value is rounded before the
        // comparison.
        EXPECT_EQ(got.MhzPerCpu, std::llround(put.MhzPerCpu));
        EXPECT_EQ(got.LibraryBuildType, put.LibraryBuildType);
        EXPECT_EQ(got.CpuDescription, put.CpuDescription);
        EXPECT_EQ(got.MemoryManager, put.MemoryManager);
        EXPECT_EQ(got.Run.ProgramVersion, put.Run.ProgramVersion);
        EXPECT_EQ(got.Run.LogicalCpus, put.Run.LogicalCpus);
        EXPECT_EQ(got.Run.Warnings, put.Run.Warnings);
        EXPECT_EQ(got.DriftBaselineNs, put.DriftBaselineNs);
        // The percentages follow from the drift baseline times, so they are compared with those
        // computed from the written times, not with a field of the written record.
        EXPECT_EQ(got.DriftPercent, DriftPercents(put.DriftBaselineNs));
        EXPECT_EQ(got.Rounds, put.Rounds);
        EXPECT_EQ(got.Blocks, put.Blocks);
        EXPECT_EQ(got.ResolutionPercent, put.ResolutionPercent);
        EXPECT_EQ(got.WorkloadResolutionPercent, put.WorkloadResolutionPercent);
        EXPECT_EQ(got.Passes, put.Passes);
        EXPECT_EQ(got.Seed, put.Seed);
        EXPECT_EQ(got.RankSeconds, put.RankSeconds);
        EXPECT_EQ(got.RankEnd, put.RankEnd);
        EXPECT_EQ(got.WorkerFaults, put.WorkerFaults);
    }
    // The file a Rank wrote shows as the Rank did in the chart window's Rank view.
    EXPECT_EQ(RankViewText(BuildRankView(ReadBenchmarkJson(directory.File("Rank.json")), ChartWorkload::Both), '.'),
              RankViewText(BuildRankView(rank, ChartWorkload::Both), '.'));
}

TEST(RankJson, GoogleBenchmarksCompareScriptReadsTwoFiles) {
    // Without the script the test fails and says what to install; it is not skipped.
    ASSERT_EQ(::access(ComparePy, R_OK), 0) << ComparePy << " is missing: run scripts/install-deps "
                                            << "(Debian packages libbenchmark-tools and python3-scipy)";
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteRankJson(older, ScriptedRank(1.0), Context());
    // The factor moves both members here, because the slow times are multiples of the fast ones;
    // the baseline stays as it was.
    WriteRankJson(newer, ScriptedRank(0.9), Context());
    FILE* pipe = ::popen((std::string(DebianPython) + " " + ComparePy + " benchmarks " + older + " " +
                          newer + " 2>&1").c_str(), "r");
    // popen starts a shell and can succeed even when the command cannot run, so the exit status
    // further down is the real check.
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = ::pclose(pipe);
    // The exit code has a meaning only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // Names from the baseline, both members and both workloads must appear, which shows that the
    // script paired the entries of the two files.
    for (const char* name : {"HarnessBaseline/Bench1", "UpperCase_VAM_SSE2_7_a/Bench1",
                             "UpperCase_VAM_SSE2_7_a/Bench2", "UpperCase_RUK_SSE3_1_c/Bench2"}) {
        EXPECT_NE(output.find(name), std::string::npos) << name << "\n" << output;
    }
    // The fast member's median went from 10.25 to 9.225 ns: -0.1000 in compare.py's columns.
    EXPECT_NE(output.find("-0.1000"), std::string::npos) << output;
}

TEST(RankJson, FileNameBesideTheBenchmarkJsonFilesButNotOneOfThem) {
    // The first name comes from the program's own formatter, so the Rank's name is checked against
    // a result file name as the program builds it, underscores in the processor part included.
    const ResultFileNames names = FormatResultFileNames("3.6.5", "SSE2_GenuineIntel_F6_M85");
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 25;
    local.tm_hour = 9;
    local.tm_min = 3;
    local.tm_sec = 7;
    EXPECT_EQ(RankJsonFileName(names.Benchmark, local),
              "UpperCase_3.6.5_Rank_SSE2_GenuineIntel_F6_M85_20261225-090307.json");
    // The directory is kept and only the Benchmark part is exchanged, so the file lands beside the
    // result file.
    EXPECT_EQ(RankJsonFileName("results/UpperCase_3.6.5_Benchmark_Prescott.txt", local),
              "results/UpperCase_3.6.5_Rank_Prescott_20261225-090307.json");
    EXPECT_EQ(RankJsonFileName("bench.txt", local), "bench_Rank_20261225-090307.json");

    // The two name tests below take this result file as the pattern; a name must agree with its
    // version and processor.
    const std::string resultFile = "UpperCase_3.6.5_Benchmark_Prescott.txt";
    // The refused names differ from a good one in a single point each: an underscore inside the
    // stamp, another processor, and another extension.
    const struct {
        const char* name;
        bool rank;
        bool benchmark;
    } cases[] = {
        {"UpperCase_3.6.5_Rank_Prescott_20261225-090307.json", true, false},
        {"UpperCase_3.6.5_Benchmark_Prescott_20261225-090307.json", false, true},
        {"UpperCase_3.6.5_Rank_Prescott_20261225_090307.json", false, false},
        {"UpperCase_3.6.5_Rank_Northwood_20261225-090307.json", false, false},
        {"UpperCase_3.6.5_Rank_Prescott_20261225-090307.txt", false, false},
    };
    for (const auto& c : cases) {
        // Both tests are run on each name, so a Rank file that also passed for a Benchmark file,
        // or the reverse, would be noticed.
        EXPECT_EQ(IsRankJsonFileName(c.name, resultFile), c.rank) << c.name;
        EXPECT_EQ(IsBenchmarkJsonFileName(c.name, resultFile), c.benchmark) << c.name;
    }
}

}  // namespace
}  // namespace casewright::testing
