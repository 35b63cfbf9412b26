// The benchmark commands' records: the figures line of every benchmarked candidate and its
// report line's figures, the session's latest results, and the JSON file a run writes beside
// the benchmark result file, dated at the run's start (none for a stopped run; a file that
// cannot be written is an error after the result file has its block).
#include "benchmark/BenchmarkRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "results/BenchmarkJson.h"
#include "candidates/CandidateTable.h"
#include "form/ReportLog.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

namespace fs = std::filesystem;

class BenchmarkRecords : public FormFixture {
protected:
    // The JSON files in the result files' directory.
    std::vector<std::string> JsonFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(directory.Path()))
            if (entry.path().extension() == ".json") files.push_back(entry.path().string());
        return files;
    }
};

TEST_F(BenchmarkRecords, SpreadTestShowsEachCandidatesFiguresAndWritesThemBesideTheResultFile) {
    SelectedFunction = &DoNothingCandidate;
    const std::string digit = AlignmentDigit(&DoNothingCandidate);
    // Two benchmarks complete; then the counter fails, which keeps the test short. The run
    // lasts until the clock has gone two seconds past its first progress, so that its start and
    // its end differ.
    const int complete = 2;
    const std::time_t before = std::time(nullptr);
    std::time_t started = 0;
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (started == 0) started = std::time(nullptr);
        if (p.Done == complete) {
            counter.FailReads = true;
            while (std::time(nullptr) < started + 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    form->SpreadTestButton.Click();

    // The report is what it always was.
    const std::string line = "UpperCase_RTL_IA32_1\t" + digit + "\t56\t77\t133";
    const std::string failure = "UpperCase_RTL_IA32_1\t" + digit + "\tFailed\t9999\t9999";
    std::vector<std::string> expected(complete, line);
    expected.resize(SpreadTestRuns, failure);
    EXPECT_EQ(Report(), expected);
    // Every repetition takes 500 000 ticks at 1 000 000 a second, the baseline's too: 0.5 s
    // over 13 500 075 and 8 995 499 calls, nothing net of the baseline.
    const std::string figures =
        "UpperCase_RTL_IA32_1  Bench 1: 37.04 ns/call, median 37.04, err 0.0 %, net 0.00 ns"
        "  Bench 2: 55.58 ns/call, median 55.58, err 0.0 %, net 0.00 ns";
    EXPECT_EQ(form->Figures.OfLine(line), figures);
    EXPECT_EQ(form->Figures.Last(), "UpperCase_RTL_IA32_1  no per-call figures: QueryPerformanceCounter failed");
    EXPECT_EQ(form->Figures.OfLine(failure), form->Figures.Last());
    EXPECT_EQ(form->Figures.OfLine("UpperCase\t0\t1\t2\t3"), "");

    const RunResults& records = LatestBenchmarkRecords();
    ASSERT_EQ(records.Candidates.size(), static_cast<std::size_t>(SpreadTestRuns));
    ASSERT_TRUE(records.Baseline[Workload::Bench1]);
    EXPECT_NEAR(records.Baseline[Workload::Bench1]->BestNs, 37.036831276863275, 1e-9);

    const std::vector<std::string> files = JsonFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(files[0]).filename().string(),
                                 std::regex(R"(benchmark_\d{8}-\d{6}\.json)")))
        << files[0];
    const RunResults file = ReadBenchmarkJson(files[0]);
    EXPECT_EQ(file.Context.Executable, toolkit.ExecutableFileName());
    // The date is the run's start, which is no later than its first progress.
    std::vector<std::string> startDates;
    for (std::time_t t = before; t <= started; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        startDates.push_back(IsoDateTime(local, local.tm_gmtoff));
    }
    ASSERT_NE(started, 0);
    EXPECT_NE(std::find(startDates.begin(), startDates.end(), file.Context.Date), startDates.end())
        << file.Context.Date << " is not the run's start";
    EXPECT_TRUE(file.Baseline[Workload::Bench1] && file.Baseline[Workload::Bench2]);
    int complete1 = 0, complete2 = 0, failed = 0;
    for (const CandidateResult& candidate : file.Candidates) {
        EXPECT_EQ(candidate.Name, "UpperCase_RTL_IA32_1");
        if (!candidate.Complete()) {
            ++failed;
            EXPECT_TRUE(candidate.Failed[Workload::Bench1] && candidate.Failed[Workload::Bench2]);
            EXPECT_EQ(candidate.ErrorMessage, "QueryPerformanceCounter failed");
            continue;
        }
        complete1 += candidate.Workloads[Workload::Bench1]->Figures.RepetitionNs.size() == 8;
        complete2 += candidate.Workloads[Workload::Bench2]->Figures.RepetitionNs.size() == 8;
    }
    EXPECT_EQ(complete1, complete);
    EXPECT_EQ(complete2, complete);
    EXPECT_EQ(failed, SpreadTestRuns - complete);
    // Every repetition of the candidate took as long as the baseline's: nothing net.
    const nlohmann::json document = nlohmann::json::parse(ReadBytes(files[0]));
    int net = 0;
    for (const nlohmann::json& entry : document.at("benchmarks")) {
        if (!entry.contains("net_ns")) continue;
        ++net;
        EXPECT_NEAR(entry.at("net_ns").get<double>(), 0.0, 1e-9) << entry.at("name");
    }
    EXPECT_EQ(net, 2 * complete);
}

TEST_F(BenchmarkRecords, EveryRunCommandWritesOneJsonFileWithAnEntryPerCandidateAndWorkload) {
    const struct {
        const char* command;
        Button& button;
        int candidates;  // benchmarks the command makes
    } commands[] = {
        {"Benchmark All", form->BenchmarkAllButton, CandidateCount},
        {"Bench Test 1", form->BenchTest1Button, 3 * CandidateCount},
        {"Bench Test 2", form->BenchTest2Button, 3 * (1 + CandidateCount)},
        {"Spread Test", form->SpreadTestButton, SpreadTestRuns},
    };
    counter.FailReads = true;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        for (const std::string& file : JsonFiles()) fs::remove(file);
        c.button.Click();
        const std::vector<std::string> files = JsonFiles();
        ASSERT_EQ(files.size(), 1u);
        const RunResults file = ReadBenchmarkJson(files[0]);
        // Every benchmark failed, and so did the baseline, which then has no entry.
        EXPECT_FALSE(file.Baseline[Workload::Bench1] || file.Baseline[Workload::Bench2]);
        ASSERT_EQ(file.Candidates.size(), static_cast<std::size_t>(c.candidates));
        for (const CandidateResult& candidate : file.Candidates) {
            EXPECT_TRUE(candidate.Failed[Workload::Bench1] && candidate.Failed[Workload::Bench2])
                << candidate.Name;
            EXPECT_EQ(candidate.ErrorMessage, "QueryPerformanceCounter failed") << candidate.Name;
        }
        EXPECT_EQ(LatestBenchmarkRecords().Candidates.size(), static_cast<std::size_t>(c.candidates));
    }
}

TEST_F(BenchmarkRecords, AStoppedRunWritesNoJsonFile) {
    counter.FailReads = true;
    for (Button* button : {&form->BenchmarkAllButton, &form->SpreadTestButton}) {
        SCOPED_TRACE(button->Caption());
        form->Stop.Request();
        button->Click();
        EXPECT_TRUE(form->RunStopped());
        EXPECT_TRUE(JsonFiles().empty());
    }
}

TEST_F(BenchmarkRecords, AJsonFileThatCannotBeWrittenIsAnErrorAfterTheResultFileHasItsBlock) {
    // Directories in the places of the file's names for the next hour and more: a taken name
    // moves the file to a later second's, and none is left.
    const std::time_t now = std::time(nullptr);
    for (int second = 0; second < 3700; ++second) {
        const std::time_t at = now + second;
        std::tm local{};
        localtime_r(&at, &local);
        const fs::path taken = BenchmarkJsonFileName(form->BenchmarkFileName, local);
        fs::create_directory(taken);
        WriteBytes((taken / "inside").string(), "x");
    }
    counter.FailReads = true;
    try {
        form->BenchmarkAllButton.Click();
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(BenchmarkJsonStem(form->BenchmarkFileName) + "_"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadResultFile(form->BenchmarkFileName).size(), 2u + CandidateCount + 1u);
}

TEST(DriftMeasurement, DueAfterEveryTenthCandidateAndAfterTheLast) {
    const struct {
        int count;
        std::vector<int> after;  // the candidates after which the baseline is measured
    } cases[] = {
        {25, {10, 20, 25}},
        {20, {10, 20}},
        {9, {9}},
        {1, {1}},
        {CandidateCount, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 121}},
    };
    for (const auto& c : cases) {
        std::vector<int> after;
        for (int done = 0; done <= c.count; ++done) {
            if (DriftMeasurementDue(done, c.count)) after.push_back(done);
        }
        EXPECT_EQ(after, c.after) << c.count << " candidates";
    }
}

TEST_F(BenchmarkRecords, BenchmarkAllMeasuresTheBaselineAtItsStartEveryTenCandidatesAndAtItsEnd) {
    // Candidates fail at their first counter reading, which keeps the run short. Between
    // candidates the test lets the baseline measure where it wants its figures: at the start and
    // after candidate 10 (the machine then 10 % slower: 550 000 ticks a repetition); the other
    // measurements fail at their first reading.
    std::vector<int> readsAtStart;  // counter readings when candidate k starts
    std::vector<int> readsAtDone;   // and when it is done
    // With the time-left weights given, the run takes no sample before its start.
    form->SetNextRunWeights(std::vector<double>(static_cast<std::size_t>(CandidateCount), 1.0));
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (p.Finished) return;
        if (!p.Running.empty()) {
            readsAtStart.push_back(counter.Reads);
            counter.FailReads = true;
        } else if (p.Done > 0) {
            readsAtDone.push_back(counter.Reads);
            counter.FailReads = p.Done != 10;
            counter.Step = p.Done == 10 ? 550'000 : 500'000;
        }
    };
    form->BenchmarkAllButton.Click();
    ASSERT_EQ(readsAtStart.size(), static_cast<std::size_t>(CandidateCount));
    ASSERT_EQ(readsAtDone.size(), static_cast<std::size_t>(CandidateCount));

    // A measurement's readings: before the first candidate, and between one candidate's end
    // and the next one's start (the last one's: until the end of the run).
    const int measured = readsAtStart[0];
    ASSERT_GT(measured, 1) << "the start's measurement";
    readsAtStart.push_back(counter.Reads);
    std::vector<std::pair<int, int>> measurements;  // after which candidate, its readings
    for (int k = 0; k < CandidateCount; ++k) {
        EXPECT_EQ(readsAtDone[k] - readsAtStart[k], 1) << "candidate " << k + 1 << " fails at once";
        const int between = readsAtStart[k + 1] - readsAtDone[k];
        if (between > 0) measurements.emplace_back(k + 1, between);
    }
    std::vector<std::pair<int, int>> expected;
    for (int after = 10; after <= 120; after += 10) expected.emplace_back(after, after == 10 ? measured : 1);
    expected.emplace_back(CandidateCount, 1);
    EXPECT_EQ(measurements, expected);

    // The two measurements that succeeded, 0.5 s and 0.55 s over each workload's calls: a drift of
    // 0.05 / 0.525.
    const std::vector<std::string> files = JsonFiles();
    ASSERT_EQ(files.size(), 1u);
    const nlohmann::json context = nlohmann::json::parse(ReadBytes(files[0])).at("context");
    EXPECT_EQ(context.at("run_kind"), "benchmark");
    for (Workload w : AllWorkloads) {
        const double calls = static_cast<double>(ShapeOf(w).CallsPerRepetition);
        const std::vector<double> baseline = context.at("drift_baseline_ns").at(ShapeOf(w).Name);
        ASSERT_EQ(baseline.size(), 2u) << ShapeOf(w).Name;
        EXPECT_NEAR(baseline[0], 0.5e9 / calls, 1e-9);
        EXPECT_NEAR(baseline[1], 0.55e9 / calls, 1e-9);
        EXPECT_NEAR(context.at("drift_pct").at(ShapeOf(w).Name).get<double>(), 100 * 0.05 / 0.525, 1e-9);
    }
    const std::vector<std::string> warnings = context.at("warnings");
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(warnings[warnings.size() - 2],
              "The harness baseline drifted by 9.5 % over the run on Bench 1: the machine's speed "
              "changed while it ran, and changes smaller than that are not the candidates'.");
    EXPECT_EQ(warnings.back(),
              "The harness baseline drifted by 9.5 % over the run on Bench 2: the machine's speed "
              "changed while it ran, and changes smaller than that are not the candidates'.");
    EXPECT_EQ(form->Figures.Warnings(), warnings) << "the window shows them too";
    // The scores and the report stay as they were: a failure line per candidate.
    EXPECT_EQ(Report().size(), static_cast<std::size_t>(CandidateCount));
    for (const std::string& line : Report()) EXPECT_NE(line.find("\tFailed\t9999\t9999"), std::string::npos) << line;
}

}  // namespace
}  // namespace casewright::testing
