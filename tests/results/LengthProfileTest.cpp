// The record of a length profile in the program's JSON file: entries "NAME/len:N" in Google
// Benchmark's schema, the context marking a profile with its lengths; read back equal, figure
// for figure; read by compare.py; the entry names and the file's name.
#include "results/LengthProfile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <nlohmann/json.hpp>

#include "harness/HarnessBaseline.h"
#include "platform/Error.h"
#include "results/BenchmarkJson.h"
#include "results/CompareRuns.h"
#include "support/TemporaryFiles.h"
#include "tests/results/ScriptedExport.h"

namespace casewright::testing {
namespace {

// Each test starts from a scripted run or a small JSON text, so no timing is measured here and
// figures can be compared exactly. A profile is turned into JSON and checked as parsed entries,
// then written to a temporary directory and read back as records, and the same files are given to
// compare.py and to the program's own comparison. The file carries the lengths twice, in the
// context and in the entry names, and the tests hold the two together by position: the n-th
// length, its passes and its resolution belong to a member's n-th entry.
constexpr char ComparePy[] = "/usr/share/benchmark/compare.py";
constexpr char DebianPython[] = "/usr/bin/python3";

TEST(LengthProfile, EntriesNamedByLengthInGoogleBenchmarksSchema) {
    const nlohmann::json document = nlohmann::json::parse(BenchmarkJsonText(ScriptedProfile(1.0)));
    const nlohmann::json& context = document.at("context");
    EXPECT_EQ(context.at("run_kind"), "profile");
    EXPECT_EQ(context.at("lengths"), nlohmann::json::array({0, 16, 4096}));
    EXPECT_EQ(context.at("resolution_pct_by_length"), nlohmann::json::array({0.5, 1.0, 1.5}));
    EXPECT_EQ(context.at("profile_passes"), nlohmann::json::array({1000, 700, 400}));
    EXPECT_EQ(context.at("cpu_description"), "GenuineIntel Test CPU 2400 MHz");
    EXPECT_EQ(context.at("memory_manager"), "mimalloc");
    EXPECT_EQ(context.at("rank_end"), "stopped");
    EXPECT_EQ(context.at("rounds"), 5);
    EXPECT_FALSE(context.contains("rank_passes_bench1")) << "a profile has no workloads";

    const nlohmann::json& entries = document.at("benchmarks");
    // The order is part of the check: the baseline comes first, then member after member, and
    // within a member the lengths as the context lists them.
    const char* names[] = {"HarnessBaseline/len:0",        "HarnessBaseline/len:16",
                           "HarnessBaseline/len:4096",     "UpperCase_CW_AVX2_1_a/len:0",
                           "UpperCase_CW_AVX2_1_a/len:16", "UpperCase_CW_AVX2_1_a/len:4096",
                           "UpperCase_RUK_SSE2_2_c/len:0", "UpperCase_RUK_SSE2_2_c/len:16",
                           "UpperCase_RUK_SSE2_2_c/len:4096"};
    // A fatal check, because the loop below uses the entry count to index the array of names.
    ASSERT_EQ(entries.size(), std::size(names));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& e = entries[i];
        EXPECT_EQ(e.at("name"), names[i]);
        EXPECT_EQ(e.at("run_name"), names[i]);
        // Three lengths per member make the index start again at each member: entry 4 is the
        // second member at length 16, and 4 % 3 = 1 is the place of 16 in the context's lengths.
        EXPECT_EQ(e.at("per_family_instance_index"), i % 3);
        EXPECT_EQ(e.at("repetitions"), 5);
        EXPECT_EQ(e.at("time_unit"), "ns");
    }
    EXPECT_EQ(entries[0].at("label"), "baseline");
    EXPECT_EQ(entries[4].at("family_index"), 121);
    // Compared without tolerance, so the writer has to put out enough digits for the same double
    // to be parsed again.
    EXPECT_EQ(entries[4].at("real_time"), 3.125 * 1.002);
    // Each length has its own pass count: entry 4 is at length 16, the second length, and takes
    // 700, the second figure of profile_passes.
    EXPECT_EQ(entries[4].at("iterations"), 700);
    EXPECT_EQ(entries[7].at("rank_group"), 2);
    EXPECT_EQ(entries[7].at("alignment_digit"), 8);
    // A member that failed at one length keeps its entry there, with the error in it; its entry at
    // length 16 just before still has its group.
    EXPECT_EQ(entries[8].at("error_occurred"), true);
    EXPECT_EQ(entries[8].at("error_message"), "Access violation at address 0000000000001000");
}

TEST(LengthProfile, TheReaderGivesBackEveryFigureWritten) {
    const RunResults run = ScriptedProfile(1.0);
    TemporaryDirectory directory;
    const std::string path = directory.File("Profile.json");
    WriteBenchmarkJson(path, run);
    const RunResults file = ReadBenchmarkJson(path);
    EXPECT_EQ(file.Profile, run.Profile);
    // The entries must all land in the profile. A name the reader did not take for a length would
    // turn up in Others instead.
    EXPECT_TRUE(file.Candidates.empty());
    EXPECT_TRUE(file.Others.empty());
    const ExportContext& got = file.Context;
    const ExportContext& put = run.Context;
    EXPECT_EQ(got.Kind, RunKind::Profile);
    EXPECT_EQ(got.CpuDescription, put.CpuDescription);
    EXPECT_EQ(got.MemoryManager, put.MemoryManager);
    EXPECT_EQ(got.Seed, put.Seed);
    EXPECT_EQ(got.Rounds, put.Rounds);
    EXPECT_EQ(got.Blocks, put.Blocks);
    EXPECT_EQ(got.RankSeconds, put.RankSeconds);
    EXPECT_EQ(got.RankEnd, put.RankEnd);
    EXPECT_EQ(got.WorkerFaults, put.WorkerFaults);
    EXPECT_EQ(got.ResolutionPercent, put.ResolutionPercent);
    EXPECT_EQ(got.Run.Warnings, put.Run.Warnings);
    // Written again from what was read, the entries and the profile's context are the same (the
    // reader keeps of the run context what the other files' readers keep).
    const nlohmann::json again = nlohmann::json::parse(BenchmarkJsonText(file));
    // Both texts are parsed before they are compared, so the check is on values and not on layout.
    const nlohmann::json first = nlohmann::json::parse(BenchmarkJsonText(run));
    EXPECT_EQ(again.at("benchmarks"), first.at("benchmarks"));
    // The at() calls throw for a missing key, so a key lost on the way through the reader fails
    // the test instead of comparing as two nulls.
    for (const char* key : {"run_kind", "lengths", "resolution_pct_by_length", "profile_passes", "seed", "rounds",
                            "blocks", "rank_seconds", "rank_end", "worker_faults", "resolution_pct",
                            "cpu_description", "memory_manager", "warnings"})
        EXPECT_EQ(again.at("context").at(key), first.at("context").at(key)) << key;
}

TEST(LengthProfile, EntriesOfLengthsTheContextDoesNotListAndNamesThatAreNoLength) {
    // A profile file whose context lost its lengths still gives each entry's figures.
    const RunResults file = ParseBenchmarkJson(R"({"context": {"run_kind": "profile"}, "benchmarks": [
        {"name": "UpperCase_A/len:32", "real_time": 5.0, "time_unit": "ns"},
        {"name": "UpperCase_A/len:8", "real_time": 3.0, "time_unit": "ns"},
        {"name": "UpperCase_B/len:8", "real_time": 4.0, "time_unit": "us"},
        {"name": "UpperCase_B/len:08", "real_time": 4.0, "time_unit": "ns"}]})",
                                               "p.json");
    // Without a list in the context the lengths come from the entry names, in the order they first
    // appear: 32 stays before 8 and nothing is sorted.
    ASSERT_EQ(file.Profile.Lengths.size(), 2u);
    EXPECT_EQ(file.Profile.Lengths[0].Length, 32);
    EXPECT_EQ(file.Profile.Lengths[1].Length, 8);
    ASSERT_EQ(file.Profile.Members.size(), 2u);
    ASSERT_EQ(file.Profile.Members[1].ByLength.size(), 2u);
    // UpperCase_B has no entry for 32, yet its slot is there and empty. ByLength keeps one place
    // per length, so an index means the same length for each member.
    EXPECT_FALSE(file.Profile.Members[1].ByLength[0]);
    // Times are kept in nanoseconds whatever the entry's unit: 4.0 us is read as 4000.0.
    EXPECT_EQ(file.Profile.Members[1].ByLength[1]->Figures.BestNs, 4000.0);
    // A leading zero is refused. Taken as a number, 08 would be a second figure for UpperCase_B at
    // length 8.
    ASSERT_EQ(file.Others.size(), 1u) << "len:08 names no length";

    // In a file of another kind such names are other entries, as before.
    const RunResults benchmark = ParseBenchmarkJson(
        R"({"benchmarks": [{"name": "UpperCase_A/len:32", "real_time": 5.0, "time_unit": "ns"}]})", "b.json");
    // The run kind decides, not the name: with no run_kind in the context the same kind of entry
    // name adds no length.
    EXPECT_TRUE(benchmark.Profile.Lengths.empty());
    EXPECT_EQ(benchmark.Others.size(), 1u);

    // The cases sit on the edges of the rule: 65536 is the largest length and 65537 is refused, as
    // are a sign, a missing number and trailing characters. In a/len:3/len:4 only the last suffix
    // is the length, and the rest stays in the name.
    const struct {
        const char* entry;
        std::optional<int> length;
        const char* name;
    } cases[] = {
        {"UpperCase_A/len:0", 0, "UpperCase_A"},       {"UpperCase_A/len:65536", 65536, "UpperCase_A"},
        {"UpperCase_A/len:65537", std::nullopt, ""}, {"UpperCase_A/len:-1", std::nullopt, ""},
        {"UpperCase_A/len:", std::nullopt, ""},      {"UpperCase_A/len:1x", std::nullopt, ""},
        {"UpperCase_A/Bench1", std::nullopt, ""},     {"a/len:3/len:4", 4, "a/len:3"},
    };
    for (const auto& c : cases) {
        // A new empty string for each case, so that a name left over from the case before cannot
        // pass for a result. Refused names must leave it empty.
        std::string name;
        EXPECT_EQ(LengthOfEntry(c.entry, name), c.length) << c.entry;
        EXPECT_EQ(name, c.name) << c.entry;
    }
}

TEST(LengthProfile, ContextsThatRefuseTheFile) {
    // The entries are the same in each case and valid for length 1, which leaves the context as
    // the cause of the refusal.
    const std::string entries = R"("benchmarks": [{"name": "A/len:1", "real_time": 1.0}])";
    const struct {
        const char* context;
        const char* message;
    } cases[] = {
        {R"({"run_kind": "profile", "lengths": [1, 70000]})",
         "File \"p.json\" is refused: the context: its length 70000 is out of range (0 to 65536)."},
        {R"({"run_kind": "profile", "lengths": [1, 1]})",
         "File \"p.json\" holds no benchmark results: its context lists the length 1 twice."},
        {R"({"run_kind": "profile", "lengths": [1], "resolution_pct_by_length": [-2]})",
         "File \"p.json\" is refused: the context: its resolution -2 is out of range (0 to 1000000)."},
    };
    for (const auto& c : cases) {
        try {
            ParseBenchmarkJson(std::string(R"({"context": )") + c.context + ", " + entries + "}", "p.json");
            // Reached only when the parser did not throw. The failure is recorded without leaving
            // the loop, so the remaining contexts are still tried.
            ADD_FAILURE() << "no error: " << c.context;
        } catch (const Error& error) {
            // The whole message is compared, as it has to name the file, the figure at fault and,
            // for a range, its limits.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(LengthProfile, DefaultLengths) {
    // Every length from 0 to 16 is in the list, and from there the steps widen up to 4096.
    EXPECT_EQ(DefaultProfileLengths(), (std::vector<int>{0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,   12,  13,
                                                         14, 15, 16, 24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096}));
}

TEST(LengthProfile, GoogleBenchmarksCompareScriptReadsTwoFiles) {
    // A missing script fails the test rather than skipping it, so a machine without the tool
    // cannot look as if it had passed.
    ASSERT_EQ(::access(ComparePy, R_OK), 0) << ComparePy << " is missing: run scripts/install-deps";
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ScriptedProfile(1.0));
    WriteBenchmarkJson(newer, ScriptedProfile(0.9));
    // Standard error is joined to the output, so a Python traceback shows up in the failure
    // message below.
    FILE* pipe = ::popen((std::string(DebianPython) + " " + ComparePy + " benchmarks " + older + " " + newer +
                          " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // Called only after the output was read to its end; closing earlier could break the pipe while
    // the script is still writing.
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // An exit status of 0 would not show that the entries were matched, so their names are looked
    // for in the table as well.
    for (const char* name : {"HarnessBaseline/len:16", "UpperCase_CW_AVX2_1_a/len:0", "UpperCase_CW_AVX2_1_a/len:4096",
                             "UpperCase_RUK_SSE2_2_c/len:16"}) {
        EXPECT_NE(output.find(name), std::string::npos) << name << "\n" << output;
    }
    // The fast member's times went down by a tenth: -0.1000 in compare.py's columns.
    EXPECT_NE(output.find("-0.1000"), std::string::npos) << output;
}

TEST(LengthProfile, FileNameAsTheRanksWithProfileInPlaceOfRank) {
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so 11 is December and the stamp
    // becomes 20261225-090307.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 25;
    local.tm_hour = 9;
    local.tm_min = 3;
    local.tm_sec = 7;
    const std::string resultFile = "results/UpperCase_3.6.5_Benchmark_Prescott.txt";
    EXPECT_EQ(ProfileJsonFileName(resultFile, local), "results/UpperCase_3.6.5_Profile_Prescott_20261225-090307.json");
    // A result file without a Benchmark part in its name gets Profile added after its stem, before
    // the stamp.
    EXPECT_EQ(ProfileJsonFileName("bench.txt", local), "bench_Profile_20261225-090307.json");
    EXPECT_TRUE(IsProfileJsonFileName("UpperCase_3.6.5_Profile_Prescott_20261225-090307.json",
                                      "UpperCase_3.6.5_Benchmark_Prescott.txt"));
    // Checked in both directions: a Rank file is not taken for a profile, nor a profile for a
    // Rank, though their names differ in one word only.
    EXPECT_FALSE(IsProfileJsonFileName("UpperCase_3.6.5_Rank_Prescott_20261225-090307.json",
                                       "UpperCase_3.6.5_Benchmark_Prescott.txt"));
    EXPECT_FALSE(IsRankJsonFileName("UpperCase_3.6.5_Profile_Prescott_20261225-090307.json",
                                    "UpperCase_3.6.5_Benchmark_Prescott.txt"));
}

}  // namespace
}  // namespace casewright::testing

namespace casewright::testing {
namespace {

// Eight rounds per entry, each a thousandth apart: `factor` moves the fast member only.
RunResults ComparedProfile(double factor) {
    RunResults run = ScriptedProfile(factor);
    for (ProfileMember& member : run.Profile.Members)
        for (std::optional<WorkloadResult>& result : member.ByLength) {
            // A length at which the member failed has no figures to spread, and it stays empty so
            // that the comparison meets a failed entry.
            if (!result) continue;
            std::vector<double>& rounds = result->Figures.RepetitionNs;
            // Copied before the clear, since rounds refers to the vector that is emptied. A result
            // that is present must have at least one round here.
            const double ns = rounds.front();
            rounds.clear();
            // The times run from ns to 1.007 ns-fold, a spread far smaller than the 20 % change
            // the test below looks for.
            for (int k = 0; k < 8; ++k) rounds.push_back(ns * (1 + 0.001 * k));
        }
    return run;
}

TEST(LengthProfile, TwoProfilesAreComparedEntryByEntryAndTheChangedNamed) {
    TemporaryDirectory directory;
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
    WriteBenchmarkJson(older, ComparedProfile(1.0));
    WriteBenchmarkJson(newer, ComparedProfile(0.8));
    // The comparison works on what the reader returns, so the rounds have to survive the file for
    // the changes to be found.
    const RunComparison comparison = CompareRuns(ReadBenchmarkJson(older), ReadBenchmarkJson(newer));
    EXPECT_EQ(comparison.Kind, RunKind::Profile);
    EXPECT_FALSE(comparison.MixedKinds);
    // Nine entries are written, and the one that failed is left out of the compared ones.
    ASSERT_EQ(comparison.Entries.size(), 8u) << "three baseline entries, three of the fast member, two of the slow";
    EXPECT_EQ(comparison.Entries[3].Name, "UpperCase_CW_AVX2_1_a/len:0") << "in the files' order";
    for (const ComparedEntry& e : comparison.Entries) {
        // rfind with position 0 matches at the start only, which makes it a test for a prefix.
        const bool fast = e.Name.rfind("UpperCase_CW_AVX2_1_a/", 0) == 0;
        // Baseline and slow member have the same times in both files, so a significant entry among
        // them would be a false alarm.
        EXPECT_EQ(e.Significant, fast) << e.Name;
        // Baseline entries are shown but not tested: they have no adjusted p-value and do not
        // count among the tested entries, which leaves 8 - 3 = 5.
        EXPECT_EQ(e.AdjustedPValue.has_value(), e.Name.rfind("HarnessBaseline/", 0) != 0) << e.Name;
        if (fast) {
            // The change is relative to the old file: 0.8 / 1.0 - 1 = -0.2, with a tolerance for
            // the rounding of the division.
            EXPECT_NEAR(e.Change, -0.2, 1e-12) << e.Name;
        }
    }
    // The entry failed in both files and is still listed once.
    ASSERT_EQ(comparison.Unmatched.size(), 1u);
    EXPECT_EQ(comparison.Unmatched[0].Name, "UpperCase_RUK_SSE2_2_c/len:4096");

    std::ostringstream out, err;
    ASSERT_EQ(RunCompare(older, newer, out, err), 0) << err.str();
    const std::string text = out.str();
    for (const char* part :
         {"Profile files: each entry is a member at one string length", "Old interval",
          "Changed: 3 of 5 entries: UpperCase_CW_AVX2_1_a/len:0 UpperCase_CW_AVX2_1_a/len:16 "
          "UpperCase_CW_AVX2_1_a/len:4096\n",
          "  UpperCase_RUK_SSE2_2_c/len:4096: failed in the old file: Access violation at address 0000000000001000"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    // A profile beside a Rank or Benchmark file: nothing matches, and the table says why.
    const std::string benchmark = directory.File("bench.json");
    WriteBenchmarkJson(benchmark, ScriptedExport(1.0));
    // New streams, so that the text of the first comparison cannot satisfy the search below.
    std::ostringstream mixed, mixedErr;
    // Mixed kinds are no error: the command still returns 0 and explains itself in the output.
    ASSERT_EQ(RunCompare(older, benchmark, mixed, mixedErr), 0);
    EXPECT_NE(mixed.str().find("One file is a length profile, the other is not"), std::string::npos) << mixed.str();
}

}  // namespace
}  // namespace casewright::testing
