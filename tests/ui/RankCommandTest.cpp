// --rank: its parameters and their errors, and the program itself ranking a few candidates for
// a twentieth of a second in a temporary directory: the table, the alignment sentence, the
// JSON file it writes, the order of fastest:N from a benchmark JSON file, a bad set; its
// blocks of rounds in worker processes of the program, and the worker's requests and errors.
#include "ui/RankCommand.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>
#include <filesystem>

#include <sstream>

#include "app/Modules.h"
#include "benchmark/RankWorker.h"
#include "platform/Error.h"
#include "results/BenchmarkJson.h"
#include "results/RankReport.h"
#include "sysinfo/WindowTitle.h"
#include "ui/CommandLine.h"
#include "tests/results/ScriptedExport.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

RankRequest RequestOf(const std::vector<std::string>& parameters) {
    const CommandLine line = ReadCommandLine(parameters);
    EXPECT_EQ(line.Command, RankOption);
    return RankRequestOf(line);
}

std::string ErrorOf(const std::vector<std::string>& parameters) {
    try {
        RequestOf(parameters);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(RankCommand, ParametersOfARank) {
    EXPECT_EQ(ReadCommandLine({}).Command, "");
    const std::optional<RankRequest> plain = RequestOf({"--rank", "all"});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->Set, "all");
    EXPECT_EQ(plain->Seconds, 60);
    EXPECT_FALSE(plain->Seed.has_value());
    const std::optional<RankRequest> full =
        RequestOf({"--rank-seed", "18446744073709551615", "--rank", "fastest:20", "--rank-time", "0.25"});
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->Set, "fastest:20");
    EXPECT_EQ(full->Seconds, 0.25);
    EXPECT_EQ(full->Seed, 18446744073709551615u);
}

TEST(RankCommand, BadParametersSayWhatIsWrong) {
    const struct {
        std::vector<std::string> parameters;
        const char* message;
    } cases[] = {
        {{"--rank"}, "--rank needs SET (see --help)"},
        {{"--rank", "--rank-time", "5"}, "--rank needs SET (see --help)"},
        {{"--rank", "fastest:x"}, "--rank fastest:x: N of fastest:N must be a whole number from 1 to 121"},
        {{"--rank", "all", "--rank-time"}, "--rank-time needs SECONDS (see --help)"},
        {{"--rank=copies:UpperCase_RTL_GEN", "--rank-time=0"}, "--rank-time 0: SECONDS must be a number above 0"},
        {{"--rank", "all", "--rank-time", "0"}, "--rank-time 0: SECONDS must be a number above 0"},
        {{"--rank", "all", "--rank-time", "-1"}, "--rank-time -1: SECONDS must be a number above 0"},
        {{"--rank", "all", "--rank-time", "5s"}, "--rank-time 5s: SECONDS must be a number above 0"},
        {{"--rank", "all", "--rank-time", "inf"}, "--rank-time inf: SECONDS must be a number above 0"},
        {{"--rank", "all", "--rank-seed", "-1"},
         "--rank-seed -1: N must be a whole number from 0 to 18446744073709551615"},
        {{"--rank", "all", "--rank-seed", "18446744073709551616"},
         "--rank-seed 18446744073709551616: N must be a whole number from 0 to 18446744073709551615"},
        {{"--rank", "all", "--rank", "all"}, "--rank is given twice"},
        {{"--rank", "all", "-b"}, "--rank and -b ask for two things at once (see --help)"},
        {{"--rank", "all", "-x"}, "unknown parameter -x with --rank (see --help)"},
        {{"-b", "--rank-time", "5"}, "--rank-time goes with --rank, not with -b (see --help)"},
        {{"--rank", "all", "--csv"}, "--csv goes with --machines, --best, --failures, --alignment, --matrix, not with --rank (see --help)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.parameters), c.message) << c.parameters.back();
}

class RankCommandRun : public ::testing::Test {
protected:
    // The machine's file names need the processor identification of the modules.
    static void SetUpTestSuite() {
        StartModules();
        names = BuildMachineTexts("").FileNames;
    }
    static void TearDownTestSuite() { FinishModules(); }
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(fs::exists(Program)) << Program;
    }
    int Run(const QStringList& parameters) {
        process.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(variable);
        process.setProcessEnvironment(environment);
        process.start(Program, parameters);
        EXPECT_TRUE(process.waitForFinished(60000));
        out = process.readAllStandardOutput().toStdString();
        err = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    std::vector<std::string> RankFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(directory.path().toStdString()))
            if (IsRankJsonFileName(entry.path().filename().string(), names.Benchmark)) files.push_back(entry.path().string());
        return files;
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory.path().toStdString()),
                                                      fs::directory_iterator()));
    }
    static ResultFileNames names;
    QTemporaryDir directory;
    QProcess process;
    std::string out, err;
};

ResultFileNames RankCommandRun::names;

TEST_F(RankCommandRun, RanksNamedCandidatesPrintsTheTableAndWritesItsFileOnly) {
    ASSERT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "0.05", "--rank-seed", "9"}), 0)
        << err;
    EXPECT_EQ(out.rfind("2 candidates, ", 0), 0u) << out;
    EXPECT_NE(out.find(", seed 9, "), std::string::npos) << out;
    for (const char* part : {"\nBench 1\n", "\nBench 2\n", "UpperCase_VAM_SSE2_7_a", "UpperCase_RUK_SSE_2_c",
                             "ns/call     95 % interval"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    EXPECT_EQ(out.find("Code alignment"), std::string::npos) << "only for copies:NAME";
    const std::vector<std::string> files = RankFiles();
    ASSERT_EQ(files.size(), 1u) << err;
    EXPECT_EQ(Entries(), 1u) << "no result file is written";
    EXPECT_NE(err.find("wrote " + fs::path(files[0]).filename().string()), std::string::npos) << err;
    const RunResults file = ReadBenchmarkJson(files[0]);
    ASSERT_EQ(file.Candidates.size(), 2u);
    for (const CandidateResult& c : file.Candidates) {
        EXPECT_TRUE(c.Complete()) << c.Name;
        EXPECT_FALSE(c.Workloads[Workload::Bench1]->Figures.RepetitionNs.empty()) << c.Name;
    }
    EXPECT_TRUE(file.Baseline[Workload::Bench1].has_value());
}

TEST_F(RankCommandRun, CopiesEndWithTheAlignmentSentence) {
    ASSERT_EQ(Run({"--rank", "copies:UpperCase_VAM_Gen_32_d", "--rank-time", "0.05"}), 0) << err;
    EXPECT_EQ(out.rfind("4 candidates, ", 0), 0u) << out;
    for (const char* copy : {"UpperCase_VAM_Gen_32_a", "UpperCase_VAM_Gen_32_b", "UpperCase_VAM_Gen_32_c",
                             "UpperCase_VAM_Gen_32_d"}) {
        EXPECT_NE(out.find(copy), std::string::npos) << copy << "\n" << out;
    }
    const std::size_t last = out.rfind("\nCode alignment ");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_NE(out.find("for UpperCase_VAM_Gen_32 here: ", last), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), ".\n") << out;
}

TEST_F(RankCommandRun, FastestTakesTheOrderOfTheNewestBenchmarkJsonFileOfThisMachine) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mday = 1;
    WriteBenchmarkJson(directory.filePath(QString::fromStdString(BenchmarkJsonFileName(names.Benchmark, local))).toStdString(),
                       testing::ScriptedExport(1.0));
    ASSERT_EQ(Run({"--rank", "fastest:2", "--rank-time", "0.05"}), 0) << err;
    EXPECT_EQ(out.rfind("2 candidates, ", 0), 0u) << out;
    EXPECT_NE(out.find("UpperCase_VAM_SSE2_7_a"), std::string::npos) << out;
    EXPECT_NE(out.find("UpperCase_VAM_SSE2_7_c"), std::string::npos) << out;
    EXPECT_NE(err.find("the fastest 2 of ./" + BenchmarkJsonFileName(names.Benchmark, local)), std::string::npos) << err;
}

TEST_F(RankCommandRun, ABadSetEndsWithItsMessageAndExitCode2) {
    EXPECT_EQ(Run({"--rank", "fastest:many"}), 2);
    EXPECT_EQ(err, "casewright: --rank fastest:many: N of fastest:N must be a whole number from 1 to 121\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(RankCommandRun, BlocksOfRoundsRunInWorkerProcessesAndSplitTheRoundsEvenly) {
    ASSERT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "5"}), 0) << err;
    const std::vector<std::string> files = RankFiles();
    ASSERT_EQ(files.size(), 1u) << err;
    const RunResults file = ReadBenchmarkJson(files[0]);
    ASSERT_TRUE(file.Context.Blocks && file.Context.Rounds) << "the context names its blocks and rounds";
    // The first block takes about a thirty-second of the budget and the others as many rounds
    // (the exact split is RankRunTest's); under a sanitizer on a loaded machine a worker's
    // start and two rounds may take a second, so only some blocks are sure.
    EXPECT_GE(*file.Context.Blocks, 2) << *file.Context.Rounds;
    EXPECT_GE(*file.Context.Rounds, *file.Context.Blocks);
}

TEST_F(RankCommandRun, CtrlCAtTheTerminalStopsAfterTheRoundAndKeepsItsRounds) {
    // setsid makes the program lead a process group, as a shell's job does; Ctrl-C goes to
    // the whole group, its workers included.
    process.setWorkingDirectory(directory.path());
    process.start("setsid", {Program, "--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "60"});
    ASSERT_TRUE(process.waitForStarted());
    process.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(process.waitForReadyRead(30000)) << "a progress line after the first round";
    QThread::msleep(500);
    ASSERT_EQ(::kill(-static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    err = process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), 128 + SIGINT) << err;
    EXPECT_NE(err.find("wrote "), std::string::npos) << err;
    EXPECT_EQ(err.find("worker"), std::string::npos) << err;
    const std::vector<std::string> files = RankFiles();
    ASSERT_EQ(files.size(), 1u) << err;
    EXPECT_GE(ReadBenchmarkJson(files[0]).Context.Rounds.value_or(0), 1);
}

TEST_F(RankCommandRun, AWorkerAnswersEachRoundAndSaysWhatIsWrong) {
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c"));
    RankRunSettings settings;
    settings.Seed = 5;
    settings.Passes = {{20, 2}};
    const std::string header = RankWorkerHeader(members, settings);
    EXPECT_EQ(header, "rank 5 20 2 1 " + std::to_string(members[0].Row) + " " + std::to_string(members[1].Row));

    std::istringstream in(header + "\nround 0\nround 7\n");
    std::ostringstream out;
    EXPECT_EQ(RunRankWorker(in, out), 0);
    std::istringstream answers(out.str());
    std::string line;
    int lines = 0;
    while (std::getline(answers, line)) {
        ++lines;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        EXPECT_EQ(keyword, "times") << line;
        std::vector<double> times;
        for (double t; words >> t;) times.push_back(t);
        ASSERT_EQ(times.size(), 6u) << "two members and the baseline, two workloads each: " << line;
        for (double t : times) EXPECT_GT(t, 0) << line;
    }
    EXPECT_EQ(lines, 2);

    const struct {
        std::string input, answer;
    } wrong[] = {
        {"rank 5 20 2 1 9999\nround 0\n", "error A Rank worker's request has a bad row: 9999\n"},
        {"rank 5 20\n", "error A Rank worker's request lacks its passes\n"},
        {header + "\nstop\n", "error A Rank worker does not know the request stop\n"},
    };
    for (const auto& c : wrong) {
        std::istringstream badIn(c.input);
        std::ostringstream badOut;
        EXPECT_EQ(RunRankWorker(badIn, badOut), 1) << c.input;
        EXPECT_EQ(badOut.str(), c.answer);
    }

    // The parent's side: the program's own workers, a block ended and a new one begun; and a
    // worker that ends without answering.
    WorkerRoundTimer timer(Program, members, settings);
    for (std::uint64_t round : {0, 1, 2}) {
        const RoundTimes times = timer.Time(round);
        ASSERT_EQ(times.Members.size(), 2u);
        EXPECT_GT(times.Members[1][Workload::Bench2], 0);
        EXPECT_GT(times.Baseline[Workload::Bench1], 0);
        if (round == 1) timer.EndBlock();
    }
    WorkerRoundTimer gone("/bin/false", members, settings);
    try {
        gone.Time(0);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The Rank's worker process ended before its round (exit code 1)");
    }
}

}  // namespace
}  // namespace casewright
