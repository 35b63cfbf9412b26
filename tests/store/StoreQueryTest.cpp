// The queries on a small fleet of three machines, made of real files of each kind: a Benchmark
// JSON file (per-call figures), result files (scores and verdicts; one candidate benchmarked
// twice in a block, one in two runs), a Rank file (intervals).
// The answers are known from the figures written; and the tables' plain and CSV texts.
#include "store/StoreQueries.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "store/StoreImport.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/ErrorOf.h"

namespace casewright::store::testing {
namespace {

using casewright::testing::ErrorOf;

// Each test gets its own store, filled from the four files before the body runs, and asks its
// questions through database_. The figures in SetUp are the only source of the expected rows
// below, so a changed figure has to be followed through every query that uses it.
class StoreQuery : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        // This candidate has no figure, only flags and a message: it must appear among the
        // failures and stay out of the best lists, the alignment and the matrix.
        CandidateResult failed;
        failed.Name = "UpperCase_VAM_SSE2_7_a";
        failed.Digit = "4";
        failed.Failed[Workload::Bench1] = failed.Failed[Workload::Bench2] = true;
        failed.ErrorMessage = "wrong result for length 3";
        // The two numbers of a Candidate are its Bench1 and Bench2 figures. Copies a to d of
        // SSE2_6 lie close together on Bench1 (10.0 to 10.1), while RTL_GEN_b stands out at 45
        // against 30.
        Write("UpperCase_3.6.5.129_Benchmark_SSE2_Intel_F6_M158_20261224-120000.json",
              BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel Core i7",
                            {Candidate("UpperCase_VAM_SSE2_6_a", "4", 10.0, 20), Candidate("UpperCase_VAM_SSE2_6_b", "8", 10.05, 20),
                             Candidate("UpperCase_VAM_SSE2_6_c", "C", 10.1, 20), Candidate("UpperCase_VAM_SSE2_6_d", "0", 10.02, 20),
                             Candidate("UpperCase_RTL_GEN_a", "4", 30, 40), Candidate("UpperCase_RTL_GEN_b", "8", 45, 40),
                             Candidate("UpperCase_RTL_GEN_c", "C", 30, 40), Candidate("UpperCase_RTL_GEN_d", "0", 30, 40),
                             failed}));
        // A line holds name, digit, Bench1, Bench2 and their sum, parted by tabs (90 + 300 = 390).
        // RTL_GEN_b has the word Failed in place of a score, and SSE2_6_b comes twice, with 110
        // and then 105.
        Write("UpperCase_3.6.5.129_Benchmark_AMD_64.txt",
              ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                          {"UpperCase_RTL_GEN_a\t4\t90\t300\t390", "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999",
                           "UpperCase_VAM_SSE2_6_a\t4\t100\t200\t300", "UpperCase_VAM_SSE2_6_b\t8\t110\t210\t320",
                           "UpperCase_VAM_SSE2_6_c\tC\t120\t220\t340", "UpperCase_VAM_SSE2_6_d\t0\t130\t230\t360",
                           "UpperCase_VAM_SSE2_6_b\t8\t105\t205\t310"}) +
                  // A later run on the same machine: slower on Bench 1, faster on Bench 2.
                  ResultBlock("benchmark", "12/24/26 10:00:00", "AMD Athlon 64", {"UpperCase_RTL_GEN_a\t4\t95\t290\t385"}));
        // Verdicts without scores: RTL_GEN_c adds a failure, RTL_GEN_d adds neither a failure nor
        // a figure.
        Write("UpperCase_3.6.5.129_Validation_AMD_64.txt",
              ResultBlock("validation", "12/23/26 08:00:00", "AMD Athlon 64",
                          {"UpperCase_RTL_GEN_c\tC\tFailed", "UpperCase_RTL_GEN_d\t0\tPassed"}));
        // The three numbers are the figure and the low and high end of its interval. Copies a and
        // c tie at 5.0, which tests the order of equals; b's interval starts at 5.4, above the end
        // of a's at 5.1.
        Write("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261224-130000.json",
              RankJson("2026-12-24T13:00:00+01:00", "AMD Ryzen",
                       {{"UpperCase_VAM_SSE2_6_a", "4", 5.0, 4.9, 5.1}, {"UpperCase_VAM_SSE2_6_b", "8", 5.5, 5.4, 5.6},
                        {"UpperCase_VAM_SSE2_6_c", "C", 5.0, 4.95, 5.05}, {"UpperCase_VAM_SSE2_6_d", "0", 5.02, 4.9, 5.1}}));
        // The files must all be written by now, since the import below reads the whole directory
        // in one go.
        database_ = OpenResultsStore(GetParam().NewStore(store_));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no query runs on a
        // half-filled store.
        for (const ImportReport& report : ImportPaths(*database_, {files_.Path().string()}))
            ASSERT_EQ(report.Outcome, ImportOutcome::Added) << report.Text();
    }
    void Write(const std::string& name, const std::string& text) { WriteText(files_.File(name), text); }

    TemporaryDirectory store_, files_;
    std::unique_ptr<Database> database_;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_P(StoreQuery, MachinesWithTheirRuns) {
    const QueryTable table = QueryMachines(*database_);
    EXPECT_EQ(table.Header[0], "machine");
    // AMD_64's latest run is its second benchmark block, though its validation file was imported after it.
    EXPECT_EQ(table.Rows, (Rows{{"AMD_64", "AMD Athlon 64", "", "", "1", "2", "0", "0", "0", "2026-12-24T10:00:00"},
                                {"SSE2_Intel_F6_M158", "Intel Core i7", "8", "3000", "0", "0", "1", "0", "0",
                                 "2026-12-24T12:00:00+01:00"},
                                {"SSE3_AMD_F25_M33", "AMD Ryzen", "4", "2500", "0", "0", "0", "1", "0",
                                 "2026-12-24T13:00:00+01:00"}}));
    // A store without profiles says so when asked at a length.
    EXPECT_EQ(ErrorOf([&] { QueryBest(*database_, {.Length = 16}); }),
              "The results store \"" + database_->Location() +
                  "\" holds no length profile (import profile files with --import first)");
}

TEST_P(StoreQuery, BestPerMachineByPerCallFiguresElseScores) {
    const QueryTable bench1 = QueryBest(*database_, {1, "", 2});
    EXPECT_EQ(bench1.Rows, (Rows{
        {"AMD_64", "Bench1", "1", "UpperCase_RTL_GEN_a", "RTL", "general", "90", "score"},
        {"AMD_64", "Bench1", "2", "UpperCase_VAM_SSE2_6_a", "VAM", "SSE2", "100", "score"},
        {"SSE2_Intel_F6_M158", "Bench1", "1", "UpperCase_VAM_SSE2_6_a", "VAM", "SSE2", "10.000", "ns/call"},
        {"SSE2_Intel_F6_M158", "Bench1", "2", "UpperCase_VAM_SSE2_6_d", "VAM", "SSE2", "10.020", "ns/call"},
        {"SSE3_AMD_F25_M33", "Bench1", "1", "UpperCase_VAM_SSE2_6_a", "VAM", "SSE2", "5.000", "ns/call"},
        {"SSE3_AMD_F25_M33", "Bench1", "2", "UpperCase_VAM_SSE2_6_c", "VAM", "SSE2", "5.000", "ns/call"}}));
    const QueryTable one = QueryBest(*database_, {2, "AMD_64", 1});
    EXPECT_EQ(one.Rows, (Rows{{"AMD_64", "Bench2", "1", "UpperCase_VAM_SSE2_6_a", "VAM", "SSE2", "200", "score"}}));
    EXPECT_EQ(QueryBest(*database_, {2, "AMD_64", 5}).Rows.back(),
              (std::vector<std::string>{"AMD_64", "Bench2", "5", "UpperCase_RTL_GEN_a", "RTL", "general", "290", "score"}))
        << "the lower score of the machine's two runs";
    EXPECT_EQ(QueryBest(*database_, {std::nullopt, "SSE3_AMD_F25_M33", 1}).Rows.size(), 2u) << "both workloads";
    EXPECT_EQ(ErrorOf([&] { QueryBest(*database_, {1, "nowhere", 5}); }),
              "The results store \"" + database_->Location() + "\" knows no machine \"nowhere\" (--machines lists those it knows)");
}

TEST_P(StoreQuery, FailuresWhereAndWithWhatMessage) {
    EXPECT_EQ(QueryFailures(*database_).Rows,
              (Rows{{"UpperCase_RTL_GEN_b", "AMD_64", "2026-12-24T09:00:00", "failed in the benchmark"},
                    {"UpperCase_RTL_GEN_c", "AMD_64", "2026-12-23T08:00:00", "failed validation"},
                    {"UpperCase_VAM_SSE2_7_a", "SSE2_Intel_F6_M158", "2026-12-24T12:00:00+01:00",
                     "wrong result for length 3"}}));
}

// The spread is the slowest copy against the fastest: 130 against 100 is 30.0, 5.5 against 5.0 is
// 10.0. The next column is the noise, for the Rank a's interval of 0.2 on 5.0, or 4.0. A spread of
// 1.0 with noise 1.0 is still "no". RTL_GEN has no row on AMD_64, where only copy a has a valid
// score to compare.
TEST_P(StoreQuery, AlignmentByRankIntervalsElseErrAndDrift) {
    // SSE2_6 on the Intel machine: 1 % apart with 0.5 % err (noise 1 %): the same. RTL_GEN
    // there: 50 % apart. The Rank's intervals of copies a and b do not overlap. Scores only: unknown.
    EXPECT_EQ(QueryAlignment(*database_).Rows, (Rows{
        {"AMD_64", "UpperCase_VAM_SSE2_6", "Bench1", "score", "30.0", "", "unknown"},
        {"AMD_64", "UpperCase_VAM_SSE2_6", "Bench2", "score", "15.0", "", "unknown"},
        {"SSE2_Intel_F6_M158", "UpperCase_RTL_GEN", "Bench1", "err%/drift", "50.0", "1.0", "yes"},
        {"SSE2_Intel_F6_M158", "UpperCase_RTL_GEN", "Bench2", "err%/drift", "0.0", "1.0", "no"},
        {"SSE2_Intel_F6_M158", "UpperCase_VAM_SSE2_6", "Bench1", "err%/drift", "1.0", "1.0", "no"},
        {"SSE2_Intel_F6_M158", "UpperCase_VAM_SSE2_6", "Bench2", "err%/drift", "0.0", "1.0", "no"},
        {"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench1", "rank interval", "10.0", "4.0", "yes"},
        {"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench2", "rank interval", "10.0", "4.0", "yes"}}));
}

// Relative is indexed by candidate, then machine, and holds the figure divided by that machine's
// lowest. NaN marks a pair without a figure.
TEST_P(StoreQuery, MatrixRelativeToEachMachinesFastest) {
    const MachineMatrix matrix = QueryMachineMatrix(*database_, 1);
    EXPECT_EQ(matrix.Workload, "Bench1");
    EXPECT_EQ(matrix.Machines, (std::vector<std::string>{"AMD_64", "SSE2_Intel_F6_M158", "SSE3_AMD_F25_M33"}));
    // Four RTL_GEN and four SSE2_6 copies; SSE2_7_a has no figure on any machine and gets no row.
    // The assertion is fatal because the indexes below rely on the count.
    ASSERT_EQ(matrix.Candidates.size(), 8u);
    EXPECT_EQ(matrix.Candidates[0], "UpperCase_RTL_GEN_a") << "table order";
    EXPECT_EQ(matrix.Candidates[4], "UpperCase_VAM_SSE2_6_a");
    EXPECT_DOUBLE_EQ(matrix.Relative[0][0], 1.0);
    EXPECT_TRUE(std::isnan(matrix.Relative[1][0])) << "RTL_GEN_b failed on AMD_64";
    EXPECT_DOUBLE_EQ(matrix.Relative[4][0], 100.0 / 90);
    EXPECT_DOUBLE_EQ(matrix.Relative[5][0], 105.0 / 90) << "the lower of the block's two lines of a candidate";
    // 30 against the Intel machine's fastest, 10.0.
    EXPECT_DOUBLE_EQ(matrix.Relative[0][1], 3.0);
    // 5.5 against 5.0 from the Rank file.
    EXPECT_DOUBLE_EQ(matrix.Relative[5][2], 1.1);
    // The Rank file does not list RTL_GEN_a.
    EXPECT_TRUE(std::isnan(matrix.Relative[0][2]));
    const QueryTable table = MatrixTable(matrix);
    EXPECT_EQ(table.Header, (std::vector<std::string>{"candidate", "AMD_64", "SSE2_Intel_F6_M158", "SSE3_AMD_F25_M33"}));
    // NaN becomes an empty cell, and 45 / 10.0 is written with three decimals.
    EXPECT_EQ(table.Rows[1], (std::vector<std::string>{"UpperCase_RTL_GEN_b", "", "4.500", ""}));
}

// A later Rank of the same copies that was stopped after a block: its ranges overlap and its
// medians are far lower, but the Rank that resolved its members still answers, and the
// machine's figures stay that Rank's. Alone, the short Rank gives no answer.
TEST_P(StoreQuery, ARankThatResolvedItsMembersIsPreferredToAShortOne) {
    const std::vector<RankMember> quick = {{"UpperCase_VAM_SSE2_6_a", "4", 1.0, 0.5, 6.0}, {"UpperCase_VAM_SSE2_6_b", "8", 1.1, 0.5, 6.0},
                                           {"UpperCase_VAM_SSE2_6_c", "C", 1.2, 0.5, 6.0}, {"UpperCase_VAM_SSE2_6_d", "0", 1.3, 0.5, 6.0},
                                           {"UpperCase_RUK_SSE_2_c", "8", 0.9, 0.5, 6.0}};
    const std::string path = files_.File("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261225-130000.json");
    Write("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261225-130000.json",
          RankJson("2026-12-25T13:00:00+01:00", "AMD Ryzen", quick, 1, RankEnd::Stopped));
    EXPECT_EQ(ImportFile(*database_, path).Outcome, ImportOutcome::Added);
    const auto rowsOf = [](const QueryTable& table, const std::string& machine) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : table.Rows)
            if (row[0] == machine) rows.push_back(row);
        return rows;
    };
    EXPECT_EQ(rowsOf(QueryAlignment(*database_), "SSE3_AMD_F25_M33"),
              (Rows{{"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench1", "rank interval", "10.0", "4.0", "yes"},
                    {"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench2", "rank interval", "10.0", "4.0", "yes"}}));
    BestRequest request;
    request.Workload = 1;
    request.Machine = "SSE3_AMD_F25_M33";
    // The resolved Rank's four copies first, by its figures; the candidate only the short Rank
    // timed after them, though its figure is the lowest.
    const QueryTable best = QueryBest(*database_, request);
    ASSERT_EQ(best.Rows.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"UpperCase_VAM_SSE2_6_a", "5.000"}, {"UpperCase_VAM_SSE2_6_c", "5.000"}, {"UpperCase_VAM_SSE2_6_d", "5.020"},
        {"UpperCase_VAM_SSE2_6_b", "5.500"}, {"UpperCase_RUK_SSE_2_c", "0.900"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(best.Rows[i][3], expected[i].first) << i;
        EXPECT_EQ(best.Rows[i][6], expected[i].second) << i;
    }
    const MachineMatrix matrix = QueryMachineMatrix(*database_, 1);
    const auto column = std::find(matrix.Machines.begin(), matrix.Machines.end(), "SSE3_AMD_F25_M33") - matrix.Machines.begin();
    const auto row = std::find(matrix.Candidates.begin(), matrix.Candidates.end(), "UpperCase_VAM_SSE2_6_b") - matrix.Candidates.begin();
    EXPECT_DOUBLE_EQ(matrix.Relative[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], 5.5 / 5.0)
        << "relative to the machine's fastest by the resolved Rank";

    // Without the resolved Rank, the short one gives its spread, and no answer.
    database_->Execute("DELETE FROM results WHERE run_id IN (SELECT id FROM runs WHERE kind = 'rank' AND rank_resolved = 1)");
    EXPECT_EQ(rowsOf(QueryAlignment(*database_), "SSE3_AMD_F25_M33"),
              (Rows{{"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench1", "short rank", "30.0", "550.0", "unknown"},
                    {"SSE3_AMD_F25_M33", "UpperCase_VAM_SSE2_6", "Bench2", "short rank", "30.0", "550.0", "unknown"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreQuery, ::testing::ValuesIn(StoreBackends()), BackendName);

// A fleet of constructed files whose answers are worked out by hand below. Each machine's files
// are imported in an order other than their dates', so that "latest" by import would differ.
class StoreFleet : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override { database_ = OpenResultsStore(GetParam().NewStore(store_)); }

    // A Benchmark JSON file of the four copies of UpperCase_VAM_SSE2_6 (Bench1 ns per call
    // as given, Bench2 twice them), each with `err` %, in a run that drifted by `drift` %.
    void ImportBenchmark(const std::string& name, const std::string& date, const std::array<double, 4>& ns, double err,
                         double drift) {
        std::vector<CandidateResult> copies;
        for (std::size_t i = 0; i < ns.size(); ++i)
            copies.push_back(Candidate(std::string("UpperCase_VAM_SSE2_6_") + static_cast<char>('a' + i), "0", ns[i], 2 * ns[i], err));
        std::string text = BenchmarkJson(date, "Fleet CPU", copies);
        const std::size_t context = text.find('{', text.find("\"context\""));
        ASSERT_NE(context, std::string::npos);
        const std::string d = std::to_string(drift);
        text.insert(context + 1, "\"drift_pct\": {\"Bench1\": " + d + ", \"Bench2\": " + d + "}, ");
        Import(name, text);
    }
    void Import(const std::string& name, const std::string& text) {
        WriteText(files_.File(name), text);
        const ImportReport report = ImportFile(*database_, files_.File(name));
        ASSERT_EQ(report.Outcome, ImportOutcome::Added) << report.Text();
    }

    TemporaryDirectory store_, files_;
    std::unique_ptr<Database> database_;
};

TEST_P(StoreFleet, AlignmentAndLatestRunsByTheRulesStated) {
    // Machine A, two Benchmark runs. The later one, imported first: drift 0.5 %, err 0.5 %, copy b
    // 4 % slower than the others. The earlier: every copy slower (12 ns), err 3 %, drift 4 %.
    // Each copy's best is the later run's, uncertain by max(0.5, 0.5) = 0.5 %; 4.0 % > 2 x 0.5 %:
    // the copies differ. (Taking the largest err% and drift over both runs, 2 x 4 % = 8 %, would
    // say they do not.) Bench2 is twice Bench1: the same spread.
    ImportBenchmark("UpperCase_3.6.5.129_Benchmark_SSE2_Fleet_A_20261221-100000.json", "2026-12-21T10:00:00+01:00",
                    {10.0, 10.4, 10.0, 10.0}, 0.5, 0.5);
    ImportBenchmark("UpperCase_3.6.5.129_Benchmark_SSE2_Fleet_A_20261220-100000.json", "2026-12-20T10:00:00+01:00",
                    {12.0, 12.0, 12.0, 12.0}, 3.0, 4.0);
    // Machine B: copy b's best (9.7 ns) comes from a run that drifted 3 %, the others' from a
    // quiet one (0.2 %, err 0.2 %). Spread (10 - 9.7) / 9.7 = 3.1 %, within 2 x 3 % = 6 %: the same.
    ImportBenchmark("UpperCase_3.6.5.129_Benchmark_SSE2_Fleet_B_20261220-100000.json", "2026-12-20T10:00:00+01:00",
                    {10.0, 10.0, 10.0, 10.0}, 0.2, 0.2);
    ImportBenchmark("UpperCase_3.6.5.129_Benchmark_SSE2_Fleet_B_20261222-100000.json", "2026-12-22T10:00:00+01:00",
                    {10.5, 9.7, 10.5, 10.5}, 0.2, 3.0);
    // Machine C, two Ranks that resolved their members. The later (by date), imported first:
    // copy b's interval [5.4, 5.6] lies above a's [4.9, 5.1]: they differ; spread 10 %, widest
    // interval 0.2 / 5.0 = 4 %. The earlier, imported last: every interval [4, 6], no difference.
    Import("UpperCase_3.6.5.129_Rank_SSE3_Fleet_C_20261225-100000.json",
           RankJson("2026-12-25T10:00:00+01:00", "Fleet Rank CPU",
                    {{"UpperCase_VAM_SSE2_6_a", "4", 5.0, 4.9, 5.1}, {"UpperCase_VAM_SSE2_6_b", "8", 5.5, 5.4, 5.6},
                     {"UpperCase_VAM_SSE2_6_c", "C", 5.0, 4.95, 5.05}, {"UpperCase_VAM_SSE2_6_d", "0", 5.0, 4.9, 5.1}}));
    Import("UpperCase_3.6.5.129_Rank_SSE3_Fleet_C_20261220-100000.json",
           RankJson("2026-12-20T10:00:00+01:00", "Fleet Rank CPU",
                    {{"UpperCase_VAM_SSE2_6_a", "4", 5.0, 4.0, 6.0}, {"UpperCase_VAM_SSE2_6_b", "8", 5.1, 4.0, 6.0},
                     {"UpperCase_VAM_SSE2_6_c", "C", 5.0, 4.0, 6.0}, {"UpperCase_VAM_SSE2_6_d", "0", 5.0, 4.0, 6.0}}));
    // A result file of machine C whose blocks are older than its Ranks, imported after them.
    Import("UpperCase_3.6.5.129_Benchmark_SSE3_Fleet_C.txt",
           ResultBlock("benchmark", "12/19/26 09:00:00", "Fleet Rank CPU", {"UpperCase_RTL_GEN_a\t4\t90\t300\t390"}) +
               ResultBlock("benchmark", "12/18/26 09:00:00", "Fleet Rank CPU", {"UpperCase_RTL_GEN_a\t4\t91\t300\t391"}));

    EXPECT_EQ(QueryAlignment(*database_).Rows, (Rows{
        {"SSE2_Fleet_A", "UpperCase_VAM_SSE2_6", "Bench1", "err%/drift", "4.0", "1.0", "yes"},
        {"SSE2_Fleet_A", "UpperCase_VAM_SSE2_6", "Bench2", "err%/drift", "4.0", "1.0", "yes"},
        {"SSE2_Fleet_B", "UpperCase_VAM_SSE2_6", "Bench1", "err%/drift", "3.1", "6.0", "no"},
        {"SSE2_Fleet_B", "UpperCase_VAM_SSE2_6", "Bench2", "err%/drift", "3.1", "6.0", "no"},
        {"SSE3_Fleet_C", "UpperCase_VAM_SSE2_6", "Bench1", "rank interval", "10.0", "4.0", "yes"},
        {"SSE3_Fleet_C", "UpperCase_VAM_SSE2_6", "Bench2", "rank interval", "10.0", "4.0", "yes"}}));
    std::vector<std::string> latest;
    for (const auto& row : QueryMachines(*database_).Rows) latest.push_back(row[0] + " " + row.back());
    EXPECT_EQ(latest, (std::vector<std::string>{"SSE2_Fleet_A 2026-12-21T10:00:00+01:00", "SSE2_Fleet_B 2026-12-22T10:00:00+01:00",
                                                "SSE3_Fleet_C 2026-12-25T10:00:00+01:00"}));
    // --best: machine A's copies by their best over both runs; b last.
    const QueryTable best = QueryBest(*database_, {1, "SSE2_Fleet_A", 4});
    ASSERT_EQ(best.Rows.size(), 4u);
    EXPECT_EQ(best.Rows[3][3], "UpperCase_VAM_SSE2_6_b");
    EXPECT_EQ(best.Rows[3][6], "10.400");
}

// Three machines' length profiles, each imported in an order other than their dates'. Members
// A = UpperCase_VAM_SSE2_6_a, B = UpperCase_RUK_SSE2_2_c, X = UpperCase_CW_AVX2_1_a (an extra one).
TEST_P(StoreFleet, BestAtALengthFromEachMachinesLatestProfile) {
    const std::string a = "UpperCase_VAM_SSE2_6_a", b = "UpperCase_RUK_SSE2_2_c", x = "UpperCase_CW_AVX2_1_a";
    const std::vector<int> lengths = {0, 16, 4096};
    // Machine P1: the later profile (12-22), imported first: at 16 B (4.0 ns) and A (4.05 ns) are
    // one tie group; at 4096 A is fastest. The earlier (12-20), imported last, has A at 3.0 ns at
    // 16, faster than either: it is not the latest, so it does not answer.
    Import("UpperCase_3.6.5.129_Profile_P1_20261222-100000.json",
           ProfileJson("2026-12-22T10:00:00+01:00", "P1 CPU", lengths,
                       {{a, "4", {ProfileFigures{2, 1.9, 2.1}, ProfileFigures{4.05, 3.95, 4.15, 1}, ProfileFigures{300, 290, 310}}},
                        {b, "C", {ProfileFigures{2.5, 2.4, 2.6, 2}, ProfileFigures{4.0, 3.9, 4.1, 1}, ProfileFigures{400, 390, 410, 2}}}}));
    Import("UpperCase_3.6.5.129_Profile_P1_20261220-100000.json",
           ProfileJson("2026-12-20T10:00:00+01:00", "P1 CPU", lengths,
                       {{a, "4", {ProfileFigures{2, 1.9, 2.1}, ProfileFigures{3.0, 2.9, 3.1}, ProfileFigures{300, 290, 310}}}}));
    // Machine P2: a profile that resolved its members (12-20) and a later short one (12-25,
    // five blocks for two members, which need six) in which B is fastest at 16. The resolved
    // one answers: X at 2.0 ns [1.9, 2.1], ahead of A's group (group 2); nothing tied with X.
    Import("UpperCase_3.6.5.129_Profile_P2_20261225-100000.json",
           ProfileJson("2026-12-25T10:00:00+01:00", "P2 CPU", lengths,
                       {{b, "C", {ProfileFigures{1, 0.9, 1.1}, ProfileFigures{1.5, 1.4, 1.6}, ProfileFigures{200, 190, 210}}},
                        {x, "0", {ProfileFigures{1, 0.9, 1.1}, ProfileFigures{2.5, 2.4, 2.6}, ProfileFigures{50, 49, 51}}}},
                       5));
    Import("UpperCase_3.6.5.129_Profile_P2_20261220-100000.json",
           ProfileJson("2026-12-20T10:00:00+01:00", "P2 CPU", lengths,
                       {{a, "4", {ProfileFigures{2, 1.9, 2.1}, ProfileFigures{3.0, 2.9, 3.1, 2}, ProfileFigures{300, 290, 310, 2}}},
                        {x, "0", {ProfileFigures{3, 2.9, 3.1}, ProfileFigures{2.0, 1.9, 2.1, 1}, ProfileFigures{60, 59, 61, 1}}}}));
    // Machine P3: only a stopped profile, of lengths 8 and 16: it answers, marked short.
    Import("UpperCase_3.6.5.129_Profile_P3_20261223-100000.json",
           ProfileJson("2026-12-23T10:00:00+01:00", "P3 CPU", {8, 16},
                       {{a, "4", {ProfileFigures{2.2, 2.1, 2.3}, ProfileFigures{3.3, 3.2, 3.4}}}}, 16, "stopped"));

    const std::vector<std::string> header = {"machine", "length", "candidate", "family", "instruction set", "ns/call",
                                             "95 % low", "95 % high", "tied with", "profile date", "basis"};
    const QueryTable at16 = QueryBest(*database_, {.Length = 16});
    EXPECT_EQ(at16.Header, header);
    EXPECT_EQ(at16.Rows, (Rows{
        {"P1", "16", b, "RUK", "SSE2", "4.000", "3.900", "4.100", a, "2026-12-22T10:00:00+01:00", "profile"},
        {"P2", "16", x, "CW", "AVX2", "2.000", "1.900", "2.100", "", "2026-12-20T10:00:00+01:00", "profile"},
        {"P3", "16", a, "VAM", "SSE2", "3.300", "3.200", "3.400", "", "2026-12-23T10:00:00+01:00", "short profile"}}));
    // 4096: P1's latest has A ahead of B (different groups); P2's resolved one has X at 60 ns.
    EXPECT_EQ(QueryBest(*database_, {.Length = 4096}).Rows, (Rows{
        {"P1", "4096", a, "VAM", "SSE2", "300.000", "290.000", "310.000", "", "2026-12-22T10:00:00+01:00", "profile"},
        {"P2", "4096", x, "CW", "AVX2", "60.000", "59.000", "61.000", "", "2026-12-20T10:00:00+01:00", "profile"}}));
    // 8: only P3 measured it; one machine asked for.
    EXPECT_EQ(QueryBest(*database_, {.Length = 8}).Rows, (Rows{
        {"P3", "8", a, "VAM", "SSE2", "2.200", "2.100", "2.300", "", "2026-12-23T10:00:00+01:00", "short profile"}}));
    EXPECT_EQ(QueryBest(*database_, {.Machine = "P2", .Length = 16}).Rows.size(), 1u);
    // A length no profile measured, and one the machine named did not.
    EXPECT_EQ(ErrorOf([&] { QueryBest(*database_, {.Length = 5}); }),
              "The results store \"" + database_->Location() + "\" holds no length profile that measured the length 5");
    EXPECT_EQ(ErrorOf([&] { QueryBest(*database_, {.Machine = "P1", .Length = 8}); }),
              "The results store \"" + database_->Location() +
                  "\" holds no length profile of machine \"P1\" that measured the length 8");
    // The workloads' answer is untouched by profiles.
    EXPECT_TRUE(QueryBest(*database_, {}).Rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreFleet, ::testing::ValuesIn(StoreBackends()), BackendName);

TEST(StoreTables, APlainTableCutsOverLongCellsWithAMark) {
    const std::string huge(60000, 'x');
    const std::string accented = std::string(MaxPlainCell - 4, 'y') + "\xC3\xBC\xC3\xBC\xC3\xBC";  // ü across the cut
    const QueryTable table{{"name", "message"}, {{huge, "m"}, {"b", accented}, {"c", "short"}}};
    const std::string text = PlainText(table);
    const std::string cut = std::string(MaxPlainCell - 3, 'x') + "...";
    EXPECT_EQ(text, "name" + std::string(cut.size() - 4 + 2, ' ') + "message\n" + cut + "  m\n" + "b" +
                        std::string(cut.size() - 1 + 2, ' ') + std::string(MaxPlainCell - 4, 'y') + "...\n" + "c" +
                        std::string(cut.size() - 1 + 2, ' ') + "short\n");
    EXPECT_EQ(Shortened(std::string(MaxPlainCell, 'z')), std::string(MaxPlainCell, 'z')) << "a cell that fits is whole";
    EXPECT_NE(CsvText(table).find(huge), std::string::npos) << "CSV keeps every cell whole";
}



TEST(StoreTables, PlainTextAlignsAndCsvQuotes) {
    // The cells cover what CSV must quote (comma, quote, line break) and an empty last cell.
    const QueryTable table{{"name", "message"}, {{"a", "x, \"y\""}, {"long name", "two\nlines"}, {"b", ""}}};
    // A column is as wide as its longest cell plus two spaces: "long name" has 9 characters, so
    // the second column starts at 11. The last column gets no padding, and a line break inside a
    // cell is written as it is.
    EXPECT_EQ(PlainText(table), "name       message\na          x, \"y\"\nlong name  two\nlines\nb          \n");
    // Rows end in CR LF, while the line break inside a quoted cell stays a bare LF. Inner quotes
    // are doubled, and cells without special characters are left unquoted.
    EXPECT_EQ(CsvText(table), "name,message\r\na,\"x, \"\"y\"\"\"\r\nlong name,\"two\nlines\"\r\nb,\r\n");
}

}  // namespace
}  // namespace casewright::store::testing
