// --rank: its parameters and their errors, and the program itself ranking a few candidates for
// a twentieth of a second in a temporary directory: the table, the alignment sentence, the
// JSON file it writes, the order of fastest:N from a benchmark JSON file, a bad set; its
// blocks of rounds in worker processes of the program, and the worker's requests and errors.
#include "ui/RankCommand.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Modules.h"
#include "benchmark/RankWorker.h"
#include "candidates/CandidateTable.h"
#include "harness/Workloads.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "results/BenchmarkJson.h"
#include "results/RankReport.h"
#include "ui/RankSetText.h"
#include "sysinfo/VectorSupport.h"
#include "sysinfo/WindowTitle.h"
#include "ui/CommandLine.h"
#include "tests/results/ScriptedExport.h"
#include "support/ProcessHelpers.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

// Tests the ranking at three depths: the parameter parser called directly, the built program run
// as a child process, and the worker's line protocol, first over string streams and then with real
// worker processes. The fixture gives each test its own directory and process; Run leaves the
// program's output in out and err, and RankFiles finds the JSON files that are then read back. The
// modules must be started before the file names are built, as both the search and the prepared
// benchmark file depend on those names.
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
    EXPECT_EQ(RequestOf({"--rank", "all", "--rank-time", "3600"}).Seconds, 3600) << "an hour at most";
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
        {{"--rank", "all", "--rank-time", "1e9"}, "--rank-time 1e9: SECONDS must be at most 3600 (an hour)"},
        {{"--rank", "all", "--rank-time", "3600.5"}, "--rank-time 3600.5: SECONDS must be at most 3600 (an hour)"},
        {{"--rank", "all", "--rank-seed", "-1"},
         "--rank-seed -1: N must be a whole number from 0 to 18446744073709551615"},
        {{"--rank", "all", "--rank-seed", "18446744073709551616"},
         "--rank-seed 18446744073709551616: N must be a whole number from 0 to 18446744073709551615"},
        {{"--rank", "all", "--rank", "all"}, "--rank is given twice"},
        {{"--rank", "all", "-b"}, "--rank and -b ask for two things at once (see --help)"},
        {{"--rank", "all", "-x"}, "unknown parameter -x with --rank (see --help)"},
        {{"-b", "--rank-time", "5"}, "--rank-time goes with --rank, --profile, not with -b (see --help)"},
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
    // Runs the program to its end in the test's directory and keeps both output streams. The
    // display variables are taken out of the environment, so the ranking has to work without a
    // screen. A crash gives -1, because QProcess has no valid exit code for one.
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
    // Filters by this machine's benchmark name, so other files in the directory are left out;
    // Entries counts those as well.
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

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

TEST_F(RankCommandRun, RanksNamedCandidatesPrintsTheTableAndWritesItsFileOnly) {
    ASSERT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "0.05", "--rank-seed", "9"}), 0)
        << err;
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // output begins with the text.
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
    // A Rank this short may have too few blocks to tell: the sentence then says so.
    std::size_t last = out.rfind("\nCode alignment ");
    if (last == std::string::npos) last = out.rfind("\nWhether code alignment ");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_NE(out.find("for UpperCase_VAM_Gen_32 ", last), std::string::npos) << out;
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
    const std::string file = "./" + BenchmarkJsonFileName(names.Benchmark, local);
    EXPECT_NE(err.find("the fastest 2 of each workload of " + file), std::string::npos) << err;
    EXPECT_NE(out.find("\nThe 2 fastest of each workload, their union: 2 candidates, by " + file + ".\n"), std::string::npos)
        << out;
}

TEST_F(RankCommandRun, ABadSetEndsWithItsMessageAndExitCode2) {
    // The set is refused before any measuring: standard output stays empty and the directory gets
    // no file.
    EXPECT_EQ(Run({"--rank", "fastest:many"}), 2);
    EXPECT_EQ(err, "casewright: --rank fastest:many: N of fastest:N must be a whole number from 1 to 121\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(RankCommandRun, BlocksOfRoundsRunInWorkerProcessesAndSplitTheRoundsEvenly) {
    // A thirty-second of these 5 seconds is about 0.16 s, which leaves time for more blocks after
    // the first.
    ASSERT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "5"}), 0) << err;
    const std::vector<std::string> files = RankFiles();
    ASSERT_EQ(files.size(), 1u) << err;
    const RunResults file = ReadBenchmarkJson(files[0]);
    ASSERT_TRUE(file.Context.Blocks && file.Context.Rounds) << "the context names its blocks and rounds";
    // The first block takes about a thirty-second of the budget and the others as many rounds
    // (the exact split is RankRunTest's); under a sanitizer on a loaded machine a worker's
    // start and two rounds may take a second, so only some blocks are sure.
    EXPECT_GE(*file.Context.Blocks, 2) << *file.Context.Rounds;
    // Holds because a block has at least one round.
    EXPECT_GE(*file.Context.Rounds, *file.Context.Blocks);
}

// An extra candidate ranked with one of the 121, twice, in the program's worker processes: the
// table and the JSON file name it (its family index after the 121's rows), and --compare of
// the two files compares it like any member.
TEST_F(RankCommandRun, AnExtraCandidateIsRankedInWorkersAndComparedLikeAnyMember) {
    if (!ProcessorVectorSupport().Avx2) GTEST_SKIP() << "this processor does not run AVX2";
    const QStringList rank = {"--rank", "UpperCase_CW_AVX2_1_a,UpperCase_VAM_SSE2_7_c", "--rank-time", "5"};
    std::vector<std::string> files;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run(rank), 0) << err;
        EXPECT_EQ(out.rfind("2 candidates, ", 0), 0u) << out;
        for (const char* name : {"UpperCase_CW_AVX2_1_a", "UpperCase_VAM_SSE2_7_c"})
            EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
        EXPECT_EQ(err.find("worker "), std::string::npos) << "no worker fault: " << err;
        files = RankFiles();
        ASSERT_EQ(files.size(), static_cast<std::size_t>(run + 1)) << err;
        // The file names differ by their second.
        if (run == 0) QThread::msleep(1100);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        const RunResults file = ReadBenchmarkJson(path);
        ASSERT_TRUE(file.Context.Blocks.has_value());
        EXPECT_GE(*file.Context.Blocks, 2) << "blocks in worker processes";
        std::map<std::string, int> family;
        for (const CandidateResult& c : file.Candidates) {
            EXPECT_TRUE(c.Complete()) << c.Name;
            family[c.Name] = c.Row;
        }
        const int row = MembersOfSet(ParseRankSet("UpperCase_VAM_SSE2_7_c")).at(0).Row;
        EXPECT_EQ(family, (std::map<std::string, int>{{"UpperCase_CW_AVX2_1_a", CandidateCount + 0},
                                                      {"UpperCase_VAM_SSE2_7_c", row}}))
            << path;
    }
    EXPECT_EQ(Run({"--compare", QString::fromStdString(files[0]), QString::fromStdString(files[1])}), 0) << err;
    for (const char* entry : {"UpperCase_CW_AVX2_1_a/Bench1", "UpperCase_CW_AVX2_1_a/Bench2", "UpperCase_VAM_SSE2_7_c/Bench1"})
        EXPECT_NE(out.find(entry), std::string::npos) << entry << "\n" << out;
}

// An extra candidate this processor does not run is refused before any work, with the reason
// the validation gives.
TEST_F(RankCommandRun, AnExtraCandidateThisProcessorDoesNotRunIsRefused) {
    if (ProcessorVectorSupport().Avx512Bw) GTEST_SKIP() << "this processor runs AVX-512BW";
    EXPECT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_c,UpperCase_CW_AVX512BW_1_a", "--rank-time", "1"}), 2);
    EXPECT_EQ(err, "casewright: --rank UpperCase_VAM_SSE2_7_c,UpperCase_CW_AVX512BW_1_a: \"UpperCase_CW_AVX512BW_1_a\" "
                   "is not available on this processor (needs AVX-512F, AVX-512BW)\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(RankCommandRun, CtrlCAtTheTerminalStopsAfterTheRoundAndKeepsItsRounds) {
    // setsid makes the program lead a process group, as a shell's job does; Ctrl-C goes to
    // the whole group, its workers included.
    process.setWorkingDirectory(directory.path());
    process.start("setsid", {Program, "--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "60"});
    ASSERT_TRUE(process.waitForStarted());
    process.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(process.waitForReadyRead(30000)) << "a progress line after the first round";
    // The group's Ctrl-C reaches a worker too: one is running when it comes.
    ASSERT_TRUE(testing::PollUntil([&] { return testing::ChildProcessOf(static_cast<pid_t>(process.processId())) > 0; },
                                   std::chrono::seconds(30)))
        << "the program started no worker";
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

    // An extra member goes by its name and the worker finds its function in the extra table.
    if (ProcessorVectorSupport().Avx2) {
        const std::vector<RankMember> mixed = MembersOfSet(ParseRankSet("UpperCase_RUK_SSE_2_c,UpperCase_CW_AVX2_2_d"));
        const std::string mixedHeader = RankWorkerHeader(mixed, settings);
        EXPECT_EQ(mixedHeader, "rank 5 20 2 1 " + std::to_string(mixed[0].Row) + " +UpperCase_CW_AVX2_2_d");
        std::istringstream mixedIn(mixedHeader + "\nround 3\n");
        std::ostringstream mixedOut;
        EXPECT_EQ(RunRankWorker(mixedIn, mixedOut), 0) << mixedOut.str();
        std::istringstream words(mixedOut.str());
        std::string keyword;
        words >> keyword;
        EXPECT_EQ(keyword, "times") << mixedOut.str();
        std::vector<double> times;
        for (double t; words >> t;) times.push_back(t);
        ASSERT_EQ(times.size(), 6u) << mixedOut.str();
        for (double t : times) EXPECT_GT(t, 0) << mixedOut.str();
    }
    std::vector<std::pair<std::string, std::string>> refused;
    if (!ProcessorVectorSupport().Avx512Bw)
        refused.push_back({"rank 5 20 2 1 +UpperCase_CW_AVX512BW_1_a\nround 0\n",
                           "error UpperCase_CW_AVX512BW_1_a is not available on this processor\n"});
    refused.push_back({"rank 5 20 2 1 +UpperCase_VAM_SSE2_7_c\nround 0\n",
                       "error A Rank worker's request has a bad extra candidate: UpperCase_VAM_SSE2_7_c\n"});
    for (const auto& [input, answer] : refused) {
        std::istringstream badIn(input);
        std::ostringstream badOut;
        EXPECT_EQ(RunRankWorker(badIn, badOut), 1) << input;
        EXPECT_EQ(badOut.str(), answer);
    }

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
    } catch (const RoundLost& error) {
        EXPECT_STREQ(error.what(), "worker 1 ended with exit code 1 before the first round");
    }
}

// The worker of the program that a Rank runs, found among the program's children.
pid_t WorkerOf(pid_t program) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        const pid_t worker = testing::ChildProcessOf(program);
        if (worker != -1) return worker;
        QThread::msleep(10);
    }
    return -1;
}

nlohmann::json ContextOf(const std::string& file) { return nlohmann::json::parse(ReadWholeFile(file)).at("context"); }

TEST_F(RankCommandRun, AWorkerKilledOrStoppedIsReplacedOrKilledAndTheRankKeepsItsRounds) {
    // A worker killed goes, a new one takes its round and the Rank goes on; a worker stopped
    // holds the first SIGINT for a few seconds at most. Either way the table and the JSON
    // file hold the rounds done and say what happened.
    // The worker allocates with the memory manager the program was given, and the file names it
    // (the sanitizer build's own manager is the C library's: a choice of it is no other one).
#if defined(__SANITIZE_ADDRESS__)
    const char* const named = nullptr;
#else
    const char* const named = "glibc";
#endif
    const struct {
        int signal;
        const char* fault;
        const char* manager;  // given to the program; none for nullptr
        const char* named;    // passed on to the worker; none for nullptr
    } cases[] = {
        {SIGKILL, " killed by signal 9 (Killed) after round ", nullptr, nullptr},
        {SIGSTOP, " gave no answer within 3 s of the stop, killed after round ", "glibc", named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        QTemporaryDir here;
        QProcess rank;
        rank.setWorkingDirectory(here.path());
        QStringList parameters{"--rank", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--rank-time", "60"};
        if (c.manager) parameters << "--memory-manager" << c.manager;
        rank.start(Program, parameters);
        ASSERT_TRUE(rank.waitForStarted());
        rank.setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(rank.waitForReadyRead(30000)) << "a progress line after the first round";
        const pid_t worker = WorkerOf(static_cast<pid_t>(rank.processId()));
        ASSERT_GT(worker, 0);
        std::ifstream commandLine("/proc/" + std::to_string(worker) + "/cmdline", std::ios::binary);
        const std::string words((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
        const std::string expected = !c.named ? std::string(RankWorkerOption) + '\0'
                                              : std::string(RankWorkerOption) + '\0' + "--memory-manager" + '\0' +
                                                    c.named + '\0';
        EXPECT_EQ(words.substr(words.find('\0') + 1), expected);
        ASSERT_EQ(::kill(worker, c.signal), 0);
        // The stop comes once the signal has taken: the stopped worker stopped, the killed
        // one gone and waited for by the program.
        const bool took = testing::PollUntil(
            [&] {
                const char state = testing::ProcessStateOf(worker);
                return c.signal == SIGSTOP ? state == 'T' : state == 0;
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(took) << "worker " << worker << " in state " << testing::ProcessStateOf(worker);
        ASSERT_EQ(::kill(static_cast<pid_t>(rank.processId()), SIGINT), 0);
        ASSERT_TRUE(rank.waitForFinished(30000));
        const std::string printed = rank.readAllStandardOutput().toStdString();
        const std::string errors = rank.readAllStandardError().toStdString();
        EXPECT_EQ(rank.exitCode(), 128 + SIGINT) << errors;
        EXPECT_NE(printed.find("\nBench 2\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("\nWorker fault: worker "), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.fault), std::string::npos) << printed;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(here.path().toStdString())) files.push_back(entry.path().string());
        ASSERT_EQ(files.size(), 1u) << errors;
        const nlohmann::json context = ContextOf(files[0]);
        EXPECT_EQ(context.at("rank_end"), "stopped");
        ASSERT_EQ(context.at("worker_faults").size(), 1u) << context.dump();
        EXPECT_NE(context.at("worker_faults")[0].get<std::string>().find(c.fault), std::string::npos) << context.dump();
        EXPECT_GE(context.at("rounds").get<int>(), 1);
        EXPECT_GE(context.at("blocks").get<int>(), 1);
        EXPECT_EQ(context.at("memory_manager"), c.named ? c.named : "default");
    }
}

TEST_F(RankCommandRun, WorkersThatDieOrHangAreKilledAndNamedAndTheRankGoesOnOrEnds) {
    // Through the worker API: the Rank's progress signals the worker of the block under way
    // after round 3 (and, where the workers fail every time, each new one after its round).
    ReadCounterFrequency();
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c"));
    RankRunSettings settings;
    settings.Seed = 5;
    settings.Passes = {{20, 2}};
    settings.BudgetSeconds = 32;  // a first block of a second, which round 3 is well inside
    settings.MinRounds = 1000000;
    // A deadline of a second whatever the rounds took.
    const WorkerDeadlines deadlines{0.001, 1, 30, 3};
    const struct {
        const char* name;
        int signal;
        bool everyWorker;
        RankEnd end;
        std::vector<std::string> faults;
    } cases[] = {
        {"killed", SIGKILL, false, RankEnd::Stopped, {"worker 1 killed by signal 9 (Killed) after round 3"}},
        {"stopped", SIGSTOP, false, RankEnd::Stopped, {"worker 1 gave no answer within 1 s, killed after round 3"}},
        {"killed every time",
         SIGKILL,
         true,
         RankEnd::WorkerFailed,
         {"worker 1 killed by signal 9 (Killed) after round 3", "worker 2 killed by signal 9 (Killed) after round 4",
          "worker 3 killed by signal 9 (Killed) after round 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int rounds = 0;
        std::unique_ptr<WorkerRoundTimer> timer;
        RankCallbacks callbacks;
        // Ended a few rounds after a new worker took over.
        callbacks.StopRequested = [&] { return timer->Workers() >= 2 && rounds >= 8; };
        callbacks.Progress = [&](const RankProgress& p) {
            rounds = p.Round;
            if (p.Round == 3 || (c.everyWorker && p.Round > 3)) ::kill(timer->WorkerId(), c.signal);
        };
        timer = std::make_unique<WorkerRoundTimer>(Program, members, settings, callbacks.StopRequested, deadlines);
        const RankResult rank = RunRank(members, settings, callbacks, timer.get());
        EXPECT_EQ(rank.End, c.end);
        EXPECT_EQ(rank.WorkerFaults, c.faults);
        EXPECT_EQ(rank.Rounds, c.everyWorker ? 5 : 8);
        EXPECT_EQ(rank.Blocks, c.everyWorker ? 3u : 2u) << "the block of each worker that answered";
        for (Workload w : AllWorkloads) EXPECT_EQ(rank.Members[1].Workloads[w].RoundNs.size(), std::size_t(rank.Rounds));
        EXPECT_EQ(timer->Workers(), c.everyWorker ? 3 : 2);
    }

    // Workers that never answer a round: nothing to rank, and the error says why.
    WorkerRoundTimer none("/bin/false", members, settings);
    try {
        RunRank(members, settings, {}, &none);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The Rank could not time a round: worker 1 ended with exit code 1 before the first round; "
                     "worker 2 ended with exit code 1 before the first round; "
                     "worker 3 ended with exit code 1 before the first round");
    }
}

TEST_F(RankCommandRun, AOneMemberRankEndsAfterAFewRounds) {
    ASSERT_EQ(Run({"--rank", "UpperCase_VAM_SSE2_7_a", "--rank-time", "3600"}), 0) << err;
    EXPECT_NE(out.find("ended with every pair resolved"), std::string::npos) << out;
    const std::vector<std::string> files = RankFiles();
    ASSERT_EQ(files.size(), 1u) << err;
    const nlohmann::json context = ContextOf(files[0]);
    EXPECT_EQ(context.at("rank_end"), "resolved");
    EXPECT_EQ(context.at("rounds"), RankRunSettings{}.MinRounds);
}

TEST_F(RankCommandRun, ADamagedBenchmarkJsonFileIsPassedOverWithALine) {
    // The newest files are empty and cut short; the one before them orders the fastest.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mday = 1;
    const std::string good = BenchmarkJsonFileName(names.Benchmark, local);
    WriteBenchmarkJson(directory.filePath(QString::fromStdString(good)).toStdString(), testing::ScriptedExport(1.0));
    const std::string text = ReadWholeFile(directory.filePath(QString::fromStdString(good)).toStdString());
    local.tm_mday = 2;
    const std::string empty = BenchmarkJsonFileName(names.Benchmark, local);
    WriteText(directory.filePath(QString::fromStdString(empty)).toStdString(), "");
    local.tm_mday = 3;
    const std::string cut = BenchmarkJsonFileName(names.Benchmark, local);
    WriteText(directory.filePath(QString::fromStdString(cut)).toStdString(), text.substr(0, text.size() / 2));
    ASSERT_EQ(Run({"--rank", "fastest:2", "--rank-time", "0.05"}), 0) << err;
    EXPECT_NE(out.find("UpperCase_VAM_SSE2_7_a"), std::string::npos) << out;
    EXPECT_NE(out.find("UpperCase_VAM_SSE2_7_c"), std::string::npos) << out;
    EXPECT_NE(err.find("casewright: passed over ./" + cut + ": it is damaged\n"), std::string::npos) << err;
    EXPECT_NE(err.find("casewright: passed over ./" + empty + ": it is empty\n"), std::string::npos) << err;
    EXPECT_LT(err.find("passed over ./" + cut), err.find("passed over ./" + empty)) << "newest first";
    EXPECT_NE(err.find("the fastest 2 of each workload of ./" + good), std::string::npos) << err;
}

}  // namespace
}  // namespace casewright
