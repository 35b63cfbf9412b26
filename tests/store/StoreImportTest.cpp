// Importing the program's files into a store: each kind twice (nothing added the second time),
// the figures a Rank file and a block bring, where blocks end, a file that gained a block, a
// damaged block and a foreign file among good ones, and an import killed inside its
// transaction. Every test runs against each backend.
#include "store/StoreImport.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "store/StoreQueries.h"
#include "tests/store/StoreFixtures.h"

namespace casewright::store::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs once per backend, on a store and a file directory of its own. The two directories
// are kept apart so that a test can hand the whole of files_ to the import and meet nothing but
// the files it wrote there itself.
class StoreImport : public ::testing::TestWithParam<StoreBackend> {
protected:
    // A second call opens the same store again, since location_ stays fixed for the life of the
    // fixture. The test of an older store relies on this to see what opening does to data already
    // there.
    std::unique_ptr<Database> Open() { return OpenResultsStore(location_); }
    TemporaryDirectory directory_;
    TemporaryDirectory files_;
    // Must stay below directory_: members are initialized in the order of their declaration, and
    // this initializer already uses that directory. GetParam() works here because GoogleTest sets
    // the parameter before it constructs the fixture.
    std::string location_ = GetParam().NewStore(directory_);
};

// The names matter as much as the contents. The import reads the kind of file and the machine's
// tag from them: here the tag is SSE2_Intel_F6_M158, in the name below it is AMD_64.
const std::string ValidationName = "UpperCase_3.6.5.129_Validation_SSE2_Intel_F6_M158.txt";
const std::string BenchmarkName = "UpperCase_3.6.5.129_Benchmark_AMD_64.txt";

// Gives three verdicts, not five. The free text and the line that stops after its second field
// belong to the second block's report but are no verdicts, and they must not make the block count
// as damaged either.
std::string TwoValidationBlocks() {
    return ResultBlock("validation", "12/24/26 10:00:00", "Intel Core i7",
                       {"UpperCase_RTL_GEN_a\t4\tPassed", "UpperCase_RTL_GEN_b\t8\tFailed"}) +
           ResultBlock("validation", "12/24/26 11:00:00", "Intel Core i7",
                       {"UpperCase_RTL_GEN_a\t4\tPassed", "typed by the user", "UpperCase_RTL_GEN_a\t4"});
}

TEST_P(StoreImport, EachKindOfFileTwiceAddsItOnce) {
    // The expected entry counts of the JSON files include the baseline's entries. Two benchmark
    // candidates over two workloads give 2 + 2 * 2 = 6 entries but 4 results; one Rank member
    // gives 2 + 2 = 4 entries and 2 results. In the text benchmark, the line marked Failed gives a
    // verdict and no result, whatever figures follow it.
    const struct {
        std::string name, text, added;
        std::int64_t runs, results, verdicts;
    } cases[] = {
        {ValidationName, TwoValidationBlocks(), "added 2 blocks", 2, 0, 3},
        {BenchmarkName,
         ResultBlock("benchmark", "12/24/26 12:00:00", "AMD Athlon 64",
                     {"UpperCase_RTL_GEN_a\t4\t120\t80\t200", "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999"}),
         "added 1 block", 1, 2, 1},
        {"UpperCase_3.6.5.129_Benchmark_SSE2_Intel_F6_M158_20261224-120000.json",
         BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel Core i7",
                       {Candidate("UpperCase_RTL_GEN_a", "4", 10, 20), Candidate("UpperCase_RTL_GEN_b", "8", 11, 21)}),
         "added 6 entries", 1, 4, 0},
        {"UpperCase_3.6.5.129_Rank_SSE2_Intel_F6_M158_20261224-130000.json",
         RankJson("2026-12-24T13:00:00+01:00", "Intel Core i7", {{"UpperCase_RTL_GEN_a", "4", 10, 9.5, 10.5}}),
         "added 4 entries", 1, 2, 0},
        {"UpperCase_3.5_Benchmark_Old_20250301-100000.json", OldBenchmarkJson(), "added 2 entries", 1, 2, 0},
        // A length profile: its rows are per length, none of them a workload's.
        {"UpperCase_3.6.5.129_Profile_SSE2_Intel_F6_M158_20261224-140000.json",
         ProfileJson("2026-12-24T14:00:00+01:00", "Intel Core i7", {0, 16},
                     {{"UpperCase_RTL_GEN_a", "4", {ProfileFigures{3, 2.9, 3.1}, ProfileFigures{9, 8.8, 9.2}}}}),
         "added 4 entries", 1, 0, 0},
        // A context whose fields have other types than the program writes: what is known is stored.
        {"UpperCase_3.6.5.129_Benchmark_X_20260101-000000.json",
         R"({"context": {"date": "2026-01-01T00:00:00+01:00", "program_version": 3, "cpu_description": 5,)"
         R"( "num_cpus": "x"}, "benchmarks": [{"name": "UpperCase_RTL_GEN_a/Bench1", "iterations": 10,)"
         R"( "real_time": 30.5, "time_unit": "ns"}]})",
         "added 1 entry", 1, 1, 0},
    };
    // A fresh store per case keeps the row counts below those of one file. The database is
    // declared after its directory, so it is closed before the directory is destroyed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryDirectory store;
        const std::string location = GetParam().NewStore(store);
        const std::string path = files_.File(c.name);
        WriteText(path, c.text);
        auto database = OpenResultsStore(location);
        EXPECT_EQ(ImportFile(*database, path).Text(), path + ": " + c.added);
        // The second import has to come before the counts. A repeated import that claimed to add
        // nothing but still wrote rows would then show up in them.
        EXPECT_EQ(ImportFile(*database, path).Text(), path + ": already there");
        EXPECT_EQ(Count(*database, "runs"), c.runs);
        EXPECT_EQ(Count(*database, "results"), c.results);
        EXPECT_EQ(Count(*database, "verdicts"), c.verdicts);
        EXPECT_EQ(Count(*database, "machines"), 1);
    }
}

TEST_P(StoreImport, MachineAndRunComeFromTheFile) {
    auto database = Open();
    const std::string benchmark = files_.File(BenchmarkName);
    WriteText(benchmark, ResultBlock("benchmark", "12/24/26 12:00:00", "AMD Athlon(tm) 64 / X2", {}));
    const std::string json = files_.File("UpperCase_3.6.5.129_Benchmark_AMD_64_20261224-120000.json");
    WriteText(json, BenchmarkJson("2026-12-24T12:00:00+01:00", "AMD Athlon(tm) 64 / X2",
                                  {Candidate("UpperCase_RTL_GEN_a", "4", 10, 20)}));
    // The order of the list is the order of the run ids: the text file's run becomes runs[0], the
    // JSON file's runs[1].
    ImportPaths(*database, {benchmark, json});
    const auto machines = database->Query("SELECT tag, processor, logical_cpus, clock_mhz FROM machines");
    ASSERT_EQ(machines.size(), 1u) << "both files name the machine AMD_64";
    // One row is completed from two files. The text block is given a processor but no CPU count or
    // clock, so the 8 and the 3000.0 have to reach the machine's row from the JSON file, although
    // the text file was imported first and had already named the machine.
    EXPECT_EQ(machines[0], (SqlRow{std::string("AMD_64"), std::string("AMD Athlon(tm) 64 / X2"), std::int64_t{8}, 3000.0}));
    const auto runs = database->Query(
        "SELECT kind, run_date, program_version, warnings_json, drift_pct_bench1 FROM runs ORDER BY id");
    ASSERT_EQ(runs.size(), 2u);
    // The block's date 12/24/26 is month, day and two-digit year and is stored in ISO order,
    // without an offset as the block gives none. Warnings and drift are stored as NULL for a text
    // block, not as an empty list or 0.
    EXPECT_EQ(runs[0], (SqlRow{std::string("benchmark"), std::string("2026-12-24T12:00:00"), std::string("3.6.5.129"),
                               std::monostate{}, std::monostate{}}));
    EXPECT_EQ(runs[1][0], SqlValue(std::string("benchmark json")));
    EXPECT_EQ(runs[1][3], SqlValue(std::string("[\"the frequency governor is powersave\"]")));
    const auto figures = database->Query(
        "SELECT workload, score, best_ns, median_ns, err_pct, net_ns, times_json FROM results ORDER BY workload");
    ASSERT_EQ(figures.size(), 2u);
    // Workload 1 of the candidate, whose two figures are 10 and 20 ns. The comparison of doubles
    // is exact, so the import has to store the file's numbers unrounded, and the times keep their
    // JSON form as text.
    EXPECT_EQ(figures[0], (SqlRow{std::int64_t{1}, std::int64_t{100}, 10.0, 10.1, 0.5, 9.0, std::string("[10.0,10.1]")}));
}

TEST_P(StoreImport, RankFiguresAndTheMemoryManagerAreStored) {
    auto database = Open();
    const std::string rank = files_.File("UpperCase_3.6.5.129_Rank_SSE2_Intel_F6_M158_20261224-130000.json");
    WriteText(rank, RankJson("2026-12-24T13:00:00+01:00", "Intel Core i7",
                             {{"UpperCase_RTL_GEN_a", "4", 10, 9.5, 10.5}, {"UpperCase_RTL_GEN_b", "8", 12, 11, 13}}));
    const std::string validation = files_.File(ValidationName);
    WriteText(validation, ResultBlock("validation", "12/24/26 10:00:00", "Intel Core i7",
                                      {"UpperCase_RTL_GEN_a\t4\tPassed"}, "glibc"));
    ImportPaths(*database, {rank, validation});
    // The second workload's figures are twice the first's, bounds included: 10, 9.5 and 10.5
    // become 20, 19 and 21. The net time is less by 1 ns in workload 1 and by 2 ns in workload 2
    // for both members (10 to 9, 12 to 11; 20 to 18, 24 to 22), so an amount per workload is taken
    // off and not a share of the figure.
    EXPECT_EQ(database->Query("SELECT candidate, digit, workload, median_ns, ci_low_ns, ci_high_ns, net_ns, times_json "
                              "FROM results ORDER BY candidate, workload"),
              (std::vector<SqlRow>{
                  {std::string("UpperCase_RTL_GEN_a"), std::string("4"), std::int64_t{1}, 10.0, 9.5, 10.5, 9.0,
                   std::string("[10.0,10.0]")},
                  {std::string("UpperCase_RTL_GEN_a"), std::string("4"), std::int64_t{2}, 20.0, 19.0, 21.0, 18.0,
                   std::string("[20.0,20.0]")},
                  {std::string("UpperCase_RTL_GEN_b"), std::string("8"), std::int64_t{1}, 12.0, 11.0, 13.0, 11.0,
                   std::string("[12.0,12.0]")},
                  {std::string("UpperCase_RTL_GEN_b"), std::string("8"), std::int64_t{2}, 24.0, 22.0, 26.0, 22.0,
                   std::string("[24.0,24.0]")}}));
    // Read in the order of import, the Rank first. A run whose file names no memory manager holds
    // NULL, which keeps it apart from one that names glibc.
    EXPECT_EQ(database->Query("SELECT kind, memory_manager FROM runs ORDER BY id"),
              (std::vector<SqlRow>{{std::string("rank"), std::monostate{}},
                                   {std::string("validation"), std::string("glibc")}}));
    EXPECT_EQ(database->Query("SELECT logical_cpus, clock_mhz FROM machines"),
              (std::vector<SqlRow>{{std::int64_t{4}, 2500.0}}))
        << "a context's logical CPUs of 0 are unknown: the count of CPUs stands in";
}

// A Rank of the extra candidates beside the 121: both tables' names are the program's own, and
// only a name of neither is marked unknown.
TEST_P(StoreImport, ExtraCandidatesOfARankAreKnownNames) {
    auto database = Open();
    const std::string rank = files_.File("UpperCase_3.6.5.129_Rank_SSE2_Intel_F6_M158_20261224-150000.json");
    // Three members carry names the program knows. The last differs from the first in its number
    // alone, 9 for 1, so a check that looked just at the family or the instruction set would let
    // it pass.
    WriteText(rank, RankJson("2026-12-24T15:00:00+01:00", "Intel Core i7",
                             {{"UpperCase_CW_AVX2_1_a", "0", 5, 4.5, 5.5},
                              {"UpperCase_CW_AVX512BW_2_d", "8", 6, 5.5, 6.5},
                              {"UpperCase_VAM_SSE2_7_c", "8", 10, 9.5, 10.5},
                              {"UpperCase_CW_AVX2_9_a", "0", 12, 11, 13}}));
    ImportPaths(*database, {rank});
    // DISTINCT because a Rank stores a row per workload for each member. The mark is part of the
    // stored name, so a query for the bare name does not find an unknown candidate.
    EXPECT_EQ(database->Query("SELECT DISTINCT candidate FROM results ORDER BY candidate"),
              (std::vector<SqlRow>{{std::string("UpperCase_CW_AVX2_1_a")},
                                   {std::string("UpperCase_CW_AVX2_9_a (unknown)")},
                                   {std::string("UpperCase_CW_AVX512BW_2_d")},
                                   {std::string("UpperCase_VAM_SSE2_7_c")}}));
}

// Ranks of two members (six blocks resolve a pair) and of four (seven for three pairs): how
// each ended and whether it had its blocks, as the run and the report mark it.
TEST_P(StoreImport, AShortOrStoppedRankIsStoredMarkedAsSuch) {
    auto database = Open();
    const std::vector<RankMember> two = {{"UpperCase_RTL_GEN_a", "4", 10, 9.5, 10.5}, {"UpperCase_RTL_GEN_b", "8", 12, 11, 13}};
    const std::vector<RankMember> four = {{"UpperCase_RTL_GEN_a", "4", 10, 9.5, 10.5}, {"UpperCase_RTL_GEN_b", "8", 12, 11, 13},
                                          {"UpperCase_RTL_GEN_c", "8", 12, 11, 13}, {"UpperCase_RTL_GEN_d", "8", 12, 11, 13}};
    // The number of blocks a Rank needs grows with its members, so 6 blocks are enough for two and
    // short for four. Being stopped outweighs the count: the stopped case has 16 blocks where 6
    // would do and is still stored as unresolved. When both apply, the note gives both.
    const struct {
        const char* what;
        std::vector<RankMember> members;
        std::size_t blocks;
        RankEnd end;
        const char* rankEnd;
        std::int64_t resolved;
        std::string note;
    } cases[] = {
        {"at its budget", two, 6, RankEnd::Budget, "budget", 1, ""},
        {"every pair resolved", four, 7, RankEnd::Resolved, "resolved", 1, ""},
        {"short", four, 6, RankEnd::Budget, "budget", 0,
         " (a short Rank: 6 blocks of rounds, 4 candidates need 7; its figures count only where no other run gives one)"},
        {"stopped", two, 16, RankEnd::Stopped, "stopped", 0,
         " (a stopped Rank; its figures count only where no other run gives one)"},
        {"stopped and short", two, 1, RankEnd::Stopped, "stopped", 0,
         " (a stopped Rank, short: 1 block of rounds, 2 candidates need 6; its figures count only where no other run "
         "gives one)"},
    };
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two digits of the seconds make the names 130000 to 130004, so that the query by
        // source_file finds the run of this case. The name alone would not make a new run: the
        // contents differ too, in members, blocks or end, and equal content under one machine's
        // tag would be reported as already there.
        const std::string path = files_.File("UpperCase_3.6.5.129_Rank_SSE2_Intel_F6_M158_20261224-1300" +
                                             std::string(second < 10 ? "0" : "") + std::to_string(second) + ".json");
        ++second;
        WriteText(path, RankJson("2026-12-24T13:00:00+01:00", "Intel Core i7", c.members, c.blocks, c.end));
        const ImportReport report = ImportFile(*database, path);
        // Two entries of the baseline and two of each member, one per workload: 6 for two members,
        // 10 for four. The note follows the count directly, so it brings its own leading space.
        EXPECT_EQ(report.Text(), path + ": added " + std::to_string(2 + 2 * c.members.size()) + " entries" + c.note);
        EXPECT_EQ(database->Query("SELECT rank_end, rank_resolved FROM runs WHERE source_file = $1", {path}),
                  (std::vector<SqlRow>{{std::string(c.rankEnd), c.resolved}}));
    }
    // A file written before its end was recorded counts as a Rank that ran to its budget.
    const std::string old = files_.File("UpperCase_3.6.5.129_Rank_SSE2_Intel_F6_M158_20261224-140000.json");
    nlohmann::json document = nlohmann::json::parse(RankJson("2026-12-24T14:00:00+01:00", "Intel Core i7", two));
    // Taken out of a parsed document instead of written by hand, so the file lacks this one field
    // and is otherwise what the fixture makes.
    document["context"].erase("rank_end");
    WriteText(old, document.dump());
    EXPECT_EQ(ImportFile(*database, old).Note, "");
    // The missing end is filled in when the file is stored, so the column holds budget and not
    // NULL, and queries need no special case for older files.
    EXPECT_EQ(database->Query("SELECT rank_end, rank_resolved FROM runs WHERE source_file = $1", {old}),
              (std::vector<SqlRow>{{std::string("budget"), std::int64_t{1}}}));
}

// A profile's members per length as the file gives them; a member that failed at a length has
// no row there and a failed verdict; a short or stopped profile is marked as a Rank is.
TEST_P(StoreImport, AProfileIsStoredPerMemberAndLength) {
    auto database = Open();
    const std::string path = files_.File("UpperCase_3.6.5.129_Profile_SSE2_Intel_F6_M158_20261224-140000.json");
    // The second member is chosen for its edge cases: a name the program does not know, an empty
    // digit, which is stored as NULL, and no figures at length 16. It is also the faster one at
    // length 0 and by far the slower one at 4096.
    WriteText(path, ProfileJson("2026-12-24T14:00:00+01:00", "Intel Core i7", {0, 16, 4096},
                                {{"UpperCase_CW_AVX2_1_a", "0", {ProfileFigures{4, 3.5, 4.5}, ProfileFigures{5, 4.8, 5.2},
                                                                 ProfileFigures{90, 88, 93}}},
                                 {"UpperCase_Mine_a", "", {ProfileFigures{2, 1.9, 2.1}, std::nullopt,
                                                           ProfileFigures{900, 880, 930}}}}));
    // 3 baseline entries, 3 of each member.
    EXPECT_EQ(ImportFile(*database, path).Text(), path + ": added 9 entries");
    EXPECT_EQ(database->Query("SELECT kind, run_date, rank_end, rank_resolved FROM runs"),
              (std::vector<SqlRow>{{std::string("profile"), std::string("2026-12-24T14:00:00+01:00"),
                                    std::string("budget"), std::int64_t{1}}}));
    // Five rows for two members at three lengths, as the failed length gives none. rank_place
    // belongs to the member and not to the length: UpperCase_Mine_a has place 2 at length 0 too,
    // where its 2.0 ns beat the other's 4.0. The net time is 1 ns below the best at all three
    // lengths.
    EXPECT_EQ(database->Query("SELECT candidate, digit, string_length, best_ns, ci_low_ns, ci_high_ns, net_ns, "
                              "rank_place, times_json FROM profile_results ORDER BY candidate, string_length"),
              (std::vector<SqlRow>{
                  {std::string("UpperCase_CW_AVX2_1_a"), std::string("0"), std::int64_t{0}, 4.0, 3.5, 4.5, 3.0,
                   std::int64_t{1}, std::string("[4.0,4.0]")},
                  {std::string("UpperCase_CW_AVX2_1_a"), std::string("0"), std::int64_t{16}, 5.0, 4.8, 5.2, 4.0,
                   std::int64_t{1}, std::string("[5.0,5.0]")},
                  {std::string("UpperCase_CW_AVX2_1_a"), std::string("0"), std::int64_t{4096}, 90.0, 88.0, 93.0, 89.0,
                   std::int64_t{1}, std::string("[90.0,90.0]")},
                  {std::string("UpperCase_Mine_a (unknown)"), std::monostate{}, std::int64_t{0}, 2.0, 1.9, 2.1, 1.0,
                   std::int64_t{2}, std::string("[2.0,2.0]")},
                  {std::string("UpperCase_Mine_a (unknown)"), std::monostate{}, std::int64_t{4096}, 900.0, 880.0, 930.0,
                   899.0, std::int64_t{2}, std::string("[900.0,900.0]")}}));
    // One verdict in all: lengths that were measured leave no passed verdict behind. The name
    // carries the same unknown mark as in profile_results, so the two tables can be matched by it.
    EXPECT_EQ(database->Query("SELECT candidate, passed, message FROM verdicts"),
              (std::vector<SqlRow>{{std::string("UpperCase_Mine_a (unknown)"), std::int64_t{0},
                                    std::string("an access violation")}}));
    EXPECT_EQ(Count(*database, "results"), 0);
    EXPECT_EQ(Count(*database, "machine_figures"), 0) << "a profile's lengths are no workload's figures";

    // Unlike the Rank's cases these give the end as the text found in the file. Five blocks are
    // one too few for two members; the stopped case has blocks enough and is unresolved because of
    // its end.
    const struct {
        const char* what;
        std::size_t blocks;
        const char* end;
        std::int64_t resolved;
        std::string note;
    } cases[] = {
        // Two members: six blocks resolve their pair.
        {"short", 5, "budget", 0,
         " (a short profile: 5 blocks of rounds, 2 candidates need 6; its figures count only where no other run "
         "gives one)"},
        {"stopped", 16, "stopped", 0, " (a stopped profile; its figures count only where no other run gives one)"},
    };
    int minute = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The minutes 10 and 11 give the stamps 141000 and 141100, apart from the 140000 of the
        // first profile, whose run is in the same store.
        const std::string other =
            files_.File("UpperCase_3.6.5.129_Profile_SSE2_Intel_F6_M158_20261224-14" + std::to_string(minute++) + "00.json");
        WriteText(other, ProfileJson("2026-12-24T15:00:00+01:00", "Intel Core i7", {8},
                                     {{"UpperCase_RTL_GEN_a", "4", {ProfileFigures{3, 2, 4}}},
                                      {"UpperCase_RTL_GEN_b", "8", {ProfileFigures{4, 3, 5}}}},
                                     c.blocks, c.end));
        // One length, so one entry of the baseline and one of each of the two members.
        EXPECT_EQ(ImportFile(*database, other).Text(), other + ": added 3 entries" + c.note);
        EXPECT_EQ(database->Query("SELECT rank_end, rank_resolved FROM runs WHERE source_file = $1", {other}),
                  (std::vector<SqlRow>{{std::string(c.end), c.resolved}}));
    }
}

// An empty line alone does not end a block, as a user may type empty lines into a report. It does
// so where a header follows or the file ends. Without the second condition the last block of a
// file could never be closed; without the first, typed notes would be cut from their block.
TEST_P(StoreImport, BlocksEndAtAnEmptyLineBeforeTheNextHeader) {
    const std::string one = ResultBlock("validation", "12/24/26 10:00:00", "Intel", {"UpperCase_RTL_GEN_a\t4\tPassed"});
    const std::string two = ResultBlock("validation", "12/24/26 11:00:00", "Intel", {"UpperCase_RTL_GEN_b\t8\tFailed"});
    const struct {
        std::string what, text, outcome;
        std::int64_t verdicts;
    } cases[] = {
        {"empty lines the user typed in the report",
         ResultBlock("validation", "12/24/26 10:00:00", "Intel", {"", "UpperCase_RTL_GEN_a\t4\tPassed", "", "notes"}) + two,
         "added 2 blocks", 2},
        {"a damaged header between blocks (line 5)",
         one + "[12/24/26 11:00:00] Running \"casewright\" validation\r\nOS: \"L\". CPU :\"c\".\r\n\r\n",
         "refused: damaged block at line 5: a damaged header line", 0},
        {"a block cut off by the next block's header (line 4)",
         "[12/24/26 10:00:00] Running \"casewright\" validation version 1 with compiler settings: \"O+\".\r\n"
         "OS: \"L\". CPU :\"c\".\r\nUpperCase_RTL_GEN_a\t4\tPas\r\n" + two,
         "refused: damaged block at line 4: a header line inside a block (the block before it is cut off)", 0},
        {"a damaged environment line (line 6)",
         one + "[12/24/26 11:00:00] Running \"casewright\" validation version 1 with compiler settings: \"O+\".\r\n"
               "OS: Linux\r\n\r\n",
         "refused: damaged block at line 6: the second line of a block is no environment line", 0},
        {"a benchmark block in a validation file (line 5)",
         one + ResultBlock("benchmark", "12/24/26 11:00:00", "Intel", {}),
         "refused: damaged block at line 5: a benchmark block in a validation result file", 0},
    };
    // The path is the same for all cases and is written anew each time, which works because each
    // case has its own store. The verdict count of 0 in the refused cases matters most: several of
    // these files begin with a good block, and a refusal has to keep that one out as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory store;
        auto database = OpenResultsStore(GetParam().NewStore(store));
        const std::string path = files_.File(ValidationName);
        WriteText(path, c.text);
        EXPECT_EQ(ImportFile(*database, path).Text(), path + ": " + c.outcome);
        EXPECT_EQ(Count(*database, "verdicts"), c.verdicts);
    }
}

TEST_P(StoreImport, AFileThatGainedABlockAddsOnlyThatBlock) {
    auto database = Open();
    const std::string path = files_.File(ValidationName);
    const std::string first = ResultBlock("validation", "12/24/26 10:00:00", "Intel", {"UpperCase_RTL_GEN_a\t4\tPassed"});
    WriteText(path, first);
    EXPECT_EQ(ImportFile(*database, path).Text(), path + ": added 1 block");
    WriteText(path, first + ResultBlock("validation", "12/24/26 11:00:00", "Intel", {"UpperCase_RTL_GEN_a\t4\tFailed"}));
    // Blocks are recognized one by one and not by their file, so a result file that has grown can
    // be imported again and again. The first block is found by its content and counted as already
    // there.
    EXPECT_EQ(ImportFile(*database, path).Text(), path + ": added 1 block, 1 already there");
    // Both verdicts stay, though they are of the same candidate: the later Failed does not replace
    // the earlier Passed, as each belongs to its own run.
    EXPECT_EQ(Count(*database, "verdicts"), 2);
}

TEST_P(StoreImport, RefusedFilesNameTheirReasonAndTheOthersImport) {
    auto database = Open();
    // The good file lies two levels down, so it is found only if the import goes through the
    // directory's subdirectories.
    const fs::path sub = files_.Path() / "a" / "b";
    fs::create_directories(sub);
    const std::string good = (sub / ValidationName).string();
    WriteText(good, TwoValidationBlocks());
    // The second block's third report line is damaged: line 4 + 2 + 3 = 9 of the file.
    const std::string damaged = files_.File(BenchmarkName);
    WriteText(damaged, ResultBlock("benchmark", "d", "c", {"UpperCase_RTL_GEN_a\t4\t1\t2\t3"}) +
                           ResultBlock("benchmark", "d2", "c", {"UpperCase_RTL_GEN_a\t4\t1\t2\t3",
                                                                 "UpperCase_RTL_GEN_b\t8\t1\t2\t3",
                                                                 "UpperCase_RTL_GEN_c\t0\tfast\t2\t3"}));
    const std::string cut = files_.File("UpperCase_1_Validation_Cut.txt");
    WriteText(cut, ResultBlock("validation", "d", "c", {"x\t4\tPassed"}) + "[d] Running \"casewright\" validation "
                   "version 1 with compiler settings: \"O+,Q-,R-\".\r\nOS: \"L\". CPU :\"c\".\r\nx\t4\tPassed\r\n");
    const std::string notes = files_.File("notes.txt");
    WriteText(notes, "UpperCase_RTL_GEN_a\t4\tPassed\r\n");
    const std::string wrongContent = files_.File("UpperCase_3.6.5.129_Validation_X.txt");
    WriteText(wrongContent, "hello\r\n");
    const std::string noJson = files_.File("UpperCase_3.6.5.129_Benchmark_X_20261224-120000.json");
    // The closing brace is missing, so the text fails to parse before anything in it is looked at.
    WriteText(noJson, "{\"benchmarks\": 3");
    const std::string rankAsBenchmark = files_.File("UpperCase_3.6.5.129_Benchmark_Y_20261224-120000.json");
    // From here on the contents are well formed but of another kind than the name says. The file
    // has to be refused by comparing the two, as either one alone looks right.
    WriteText(rankAsBenchmark, RankJson("d", "c", {{"UpperCase_RTL_GEN_a", "4", 10, 9, 11}}));
    const std::string profileAsRank = files_.File("UpperCase_3.6.5.129_Rank_P_20261224-120000.json");
    WriteText(profileAsRank, ProfileJson("d", "c", {8}, {{"UpperCase_RTL_GEN_a", "4", {ProfileFigures{3, 2, 4}}}}));
    const std::string rankAsProfile = files_.File("UpperCase_3.6.5.129_Profile_R_20261224-120000.json");
    WriteText(rankAsProfile, RankJson("d", "c", {{"UpperCase_RTL_GEN_a", "4", 10, 9, 11}}));

    std::vector<std::string> seen;
    const std::string readme = files_.File("README");
    WriteText(readme, "passed over in a directory\n");
    // notes.txt lies in the directory that is passed as well, yet it is reported once, for being
    // named itself. Found by the walk through the directory, a foreign name is passed over in
    // silence, as README shows.
    const auto reports = ImportPaths(*database, {files_.Path().string(), notes, files_.File("missing")},
                                     [&](const ImportReport& r) { seen.push_back(r.Text()); });
    // The directory's files come first, in byte order of their paths: the digit 1 before 3, and
    // the capital U before the small a of the subdirectory. The two paths named themselves follow
    // in the order given. A refusal ends neither the walk nor the list.
    const std::vector<std::string> expected = {
        cut + ": refused: damaged block at line 7: the block has no closing empty line (the file is cut off)",
        damaged + ": refused: damaged block at line 9: a report line of no known format",
        noJson + ": refused: not one of the program's files (it is no JSON text)",
        rankAsBenchmark + ": refused: not one of the program's files (a Rank file under a Benchmark file's name)",
        rankAsProfile + ": refused: not one of the program's files (a Rank file under a profile file's name)",
        profileAsRank + ": refused: not one of the program's files (a profile file under a Rank file's name)",
        wrongContent + ": refused: not one of the program's files (its first line is no result block header)",
        good + ": added 2 blocks",
        notes + ": refused: not one of the program's files (its name is not one the program gives its files)",
        files_.File("missing") + ": refused: no such file or directory",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(reports.size(), expected.size());
    EXPECT_EQ(Count(*database, "runs"), 2) << "only the good file's blocks";
    // The first block of this file is good and only its last line is damaged, so a run here would
    // mean that blocks are stored before the whole file has been accepted.
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM runs WHERE source_file = $1", {damaged})[0][0],
              SqlValue(std::int64_t{0}));
}

// The same block and the same JSON file under two machines' tags are two machines' runs, and a
// file already there leaves no machine behind.
TEST_P(StoreImport, TheSameContentUnderAnotherMachinesTagIsThatMachinesRun) {
    auto database = Open();
    const std::string block = ResultBlock("validation", "12/24/26 10:00:00", "Intel", {"UpperCase_RTL_GEN_a\t4\tPassed"});
    const std::string json =
        BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel", {Candidate("UpperCase_RTL_GEN_a", "4", 10, 20)});
    // Block and JSON text are made once, outside the loop, so the second round brings identical
    // content and differs in nothing but the tag within the names.
    for (const std::string tag : {"One", "Two"}) {
        const std::string text = files_.File("UpperCase_3.6.5.129_Validation_" + tag + ".txt");
        WriteText(text, block);
        EXPECT_EQ(ImportFile(*database, text).Text(), text + ": added 1 block");
        const std::string file = files_.File("UpperCase_3.6.5.129_Benchmark_" + tag + "_20261224-120000.json");
        WriteText(file, json);
        EXPECT_EQ(ImportFile(*database, file).Text(), file + ": added 4 entries");
    }
    // The LEFT JOIN keeps a machine without runs in the list, with a count of 0. An inner join
    // would hide exactly the leftover this test is looking for.
    EXPECT_EQ(database->Query("SELECT m.tag, COUNT(r.id) FROM machines m LEFT JOIN runs r ON r.machine_id = m.id "
                              "GROUP BY m.tag ORDER BY m.tag"),
              (std::vector<SqlRow>{{std::string("One"), std::int64_t{2}}, {std::string("Two"), std::int64_t{2}}}));
    EXPECT_EQ(Count(*database, "machine_figures"), 4) << "each machine's figures of both workloads";
    // Under a third name in another directory the content is a third machine's; imported again
    // under its own name it adds nothing, and no machine.
    fs::create_directory(files_.Path() / "again");
    const std::string again = (files_.Path() / "again" / "UpperCase_3.6.5.129_Validation_One.txt").string();
    WriteText(again, block);
    // A run's key is made of its content and the machine's tag. The directory has no part in it,
    // so this copy under the tag One is known although its path is new.
    EXPECT_EQ(ImportFile(*database, again).Text(), again + ": already there");
    EXPECT_EQ(Count(*database, "machines"), 2);
}

// A store made before runs were keyed by their machine: its keys gain the machine's tag, so its
// files are still already there, and a machine without runs goes.
TEST_P(StoreImport, AStoreKeyedByContentAloneIsBroughtUpToDate) {
    const std::string path = files_.File(ValidationName);
    WriteText(path, TwoValidationBlocks());
    {
        auto database = Open();
        ASSERT_EQ(ImportFile(*database, path).Text(), path + ": added 2 blocks");
        // Back to the keys and the version of that store, with a machine an import left empty.
        for (const SqlRow& row : database->Query("SELECT id, content_hash FROM runs")) {
            // The key is the content's hash, an @ and the machine's tag. Cutting it at the @
            // leaves the form a store had when the content alone was the key. The assertion stops
            // the test if the form changes, as the step back would then change nothing and the
            // rest would prove nothing.
            const std::string key = std::get<std::string>(row[1]);
            ASSERT_NE(key.find("@SSE2_Intel_F6_M158"), std::string::npos);
            database->Query("UPDATE runs SET content_hash = $1 WHERE id = $2", {key.substr(0, key.find('@')), row[0]});
        }
        database->Query("INSERT INTO machines (tag) VALUES ('Phantom')");
        // With the records from version 5 on removed, the store passes for one that has not been
        // through those steps, so the next opening takes them again.
        database->Query("DELETE FROM store_version WHERE version >= 5");
    }
    // The upgrade happens in this call. The block above has closed the first connection by now, so
    // the store is opened from what was written to it.
    auto database = Open();
    // The real machine keeps its row because it has runs; Phantom has none and is gone.
    EXPECT_EQ(database->Query("SELECT tag FROM machines"), (std::vector<SqlRow>{{std::string("SSE2_Intel_F6_M158")}}));
    EXPECT_EQ(ImportFile(*database, path).Text(), path + ": already there");
    EXPECT_EQ(Count(*database, "runs"), 2);
}

// The memory manager a JSON context names is the run's; --best says when a machine's figures
// come from runs of different managers.
TEST_P(StoreImport, TheMemoryManagerOfAJsonFileIsStoredAndBestSaysWhenManagersMix) {
    auto database = Open();
    // Writes a benchmark file and returns its path. The tag decides which machine the run belongs
    // to, the stamp keeps two files of one machine from overwriting each other, and ns is the
    // candidate's time in workload 1.
    const auto write = [&](const std::string& tag, const std::string& stamp, const std::string& manager, double ns) {
        nlohmann::json document = nlohmann::json::parse(
            BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel", {Candidate("UpperCase_RTL_GEN_a", "4", ns, 20)}));
        document["context"]["memory_manager"] = manager;
        const std::string path = files_.File("UpperCase_3.6.5.129_Benchmark_" + tag + "_20261224-" + stamp + ".json");
        WriteText(path, document.dump());
        return path;
    };
    // The calls in a braced list are evaluated from left to right and the paths are imported in
    // that order, which the ORDER BY on the run id below depends on.
    ImportPaths(*database, {write("Mixed", "120000", "default", 10), write("Mixed", "130000", "mimalloc", 9),
                            write("Plain", "120000", "glibc", 11), write("Plain", "130000", "glibc", 12)});
    // A manager called default is stored as NULL, the same as none named. QueryBest turns it back
    // into the word default when it lists the managers.
    EXPECT_EQ(database->Query("SELECT m.tag, r.memory_manager FROM runs r JOIN machines m ON m.id = r.machine_id "
                              "ORDER BY r.id"),
              (std::vector<SqlRow>{{std::string("Mixed"), std::monostate{}},
                                   {std::string("Mixed"), std::string("mimalloc")},
                                   {std::string("Plain"), std::string("glibc")},
                                   {std::string("Plain"), std::string("glibc")}}));
    const QueryTable best = QueryBest(*database, {1, "", 1});
    ASSERT_EQ(best.Rows.size(), 2u);
    // Mixed has 10 ns under the default manager and 9 ns under mimalloc, so the best is 9.000. The
    // remark beside the unit lists the managers of both runs and not just that of the winning
    // figure, since the comparison went across them.
    EXPECT_EQ(best.Rows[0], (std::vector<std::string>{"Mixed", "Bench1", "1", "UpperCase_RTL_GEN_a", "RTL", "general",
                                                      "9.000", "ns/call (memory managers mixed: default, mimalloc)"}));
    EXPECT_EQ(best.Rows[1].back(), "ns/call") << "one manager over all of the machine's runs";
}

// Blocks of every candidate's benchmark line, each block's figures its own.
std::string ManyBenchmarkBlocks(int blocks) {
    std::string text;
    for (int b = 0; b < blocks; ++b) {
        std::vector<std::string> lines;
        for (int c = 0; c < 121; ++c)
            lines.push_back("UpperCase_X_" + std::to_string(c) + "_a\t4\t" + std::to_string(100 + b) + "\t" +
                            std::to_string(200 + c) + "\t" + std::to_string(300 + b + c));
        text += ResultBlock("benchmark", "12/24/26 10:00:" + std::to_string(b), "AMD Athlon 64", lines);
    }
    return text;
}

// Takes the overload that reports errors through a code: a backend may have no such file, and that
// must count as 0 instead of throwing. The error has to be checked, because file_size then returns
// the largest value of its type.
std::uintmax_t SizeOr0(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

TEST_P(StoreImport, AnImportKilledInsideItsTransactionLeavesNothingOfTheFile) {
    // Killed after the first block's rows, and after the last block's with the commit still to
    // come: by then the file's rows no longer fit the store's page cache and lie on disk
    // uncommitted (for SQLite: in the write-ahead log).
    constexpr int Blocks = 150;
    const std::string path = files_.File(BenchmarkName);
    WriteText(path, ManyBenchmarkBlocks(Blocks));
    // The first round asks for a rollback of a transaction that has barely begun, the second for
    // one that lacks nothing but its commit.
    for (const int killAfter : {1, Blocks}) {
        SCOPED_TRACE(killAfter);
        const TemporaryDirectory store;
        const std::string location = GetParam().NewStore(store);
        // The connection is closed again at once, so none is open across the fork. A database
        // connection must not be shared with a child process; the child opens its own.
        OpenResultsStore(location).reset();  // the schema, before the child writes
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves by _exit alone, never by returning. A normal return would run the
        // destructors of the temporary directories and delete the store and the files the parent
        // still needs, and would then carry on with the remaining tests in a second process.
        if (child == 0) {
            ::close(pipe[0]);
            auto database = OpenResultsStore(location);
            int stored = 0;
            // After the chosen block's rows: tell the parent, then wait to be killed.
            ImportFile(*database, path, [&] {
                // The callback comes after each block's rows. For 1 it goes on at the first call;
                // for 150 it returns 149 times and stops at the last, before the import can
                // commit.
                if (++stored < killAfter) return;
                const char ready = 'r';
                if (::write(pipe[1], &ready, 1) != 1) ::_exit(3);
                // Never returns to the import, which is what keeps the transaction open until the
                // kill. It loops because pause() comes back after a signal that has a handler.
                for (;;) ::pause();
            });
            ::_exit(4);
        }
        ::close(pipe[1]);
        char ready = 0;
        // Blocks until the child has reached the chosen block. Since the parent has closed its own
        // writing end, a child that dies early makes read return 0, and the assertion fails
        // instead of the test hanging.
        ASSERT_EQ(::read(pipe[0], &ready, 1), 1);
        ::close(pipe[0]);
        // Measured while the child stands still and before the store is opened again, as opening
        // it recovers the log and may change its size.
        const std::uintmax_t logged = SizeOr0(location + "-wal");
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Waiting first makes sure the child is gone before the store is reopened. The check tells
        // the kill from an exit of its own: codes 3 and 4 mean a failed write to the pipe and an
        // import that ran to its end.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Not checked after the first block, whose few rows may still be in memory alone. Without
        // this check the test could pass merely because nothing had been written to disk yet.
        if (GetParam().Name == "SQLite" && killAfter == Blocks) {
            // The log is empty when the child opens the store; pages of 4 KiB reach it only
            // from the import.
            EXPECT_GT(logged, 10u * 4096) << "uncommitted pages were in the log at the kill";
        }
        auto database = OpenResultsStore(location);
        EXPECT_EQ(Count(*database, "runs"), 0);
        EXPECT_EQ(Count(*database, "results"), 0);
        EXPECT_EQ(Count(*database, "machine_figures"), 0);
        // The machine's row is made by the same import, so it has to vanish with the runs;
        // otherwise a machine without runs would be left.
        EXPECT_EQ(Count(*database, "machines"), 0);
        // All 150 blocks count as added and none as already there, so the killed import left no
        // key behind either.
        EXPECT_EQ(ImportFile(*database, path).Text(), path + ": added " + std::to_string(Blocks) + " blocks")
            << "the file imports whole afterwards";
        // 150 blocks of 121 candidates with two workloads each give 36300 rows; the sum in a
        // line's third figure is not stored as a result.
        EXPECT_EQ(Count(*database, "results"), Blocks * 121 * 2);
    }
}

// Without this the tests above would have no parameter to run with. A backend added to
// StoreBackends() gets all of them, and BackendName puts its name into the name of the test.
INSTANTIATE_TEST_SUITE_P(Backends, StoreImport, ::testing::ValuesIn(StoreBackends()), BackendName);

}  // namespace
}  // namespace casewright::store::testing
