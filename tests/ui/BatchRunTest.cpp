// The program itself, started with batch switches in a temporary directory under the offscreen
// platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <iterator>
#include <map>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "results/BenchmarkJson.h"
#include "form/MainForm.h"
#include "sysinfo/WindowTitle.h"
#include "tests/results/ScriptedExport.h"
#include "support/JUnitReader.h"
#include "support/ProcessHelpers.h"
#include "support/TemporaryFiles.h"
#include "support/TextSearch.h"
#include "sysinfo/SystemInfoUnit.h"
#include "validation/ValidationSuite.h"

namespace casewright {
namespace {

namespace fs = std::filesystem;

using testing::Count;
using testing::ReadBytes;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class BatchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartModules();
        names = BuildMachineTexts(MainFormDesignCaption).FileNames;
    }
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(fs::exists(Program)) << Program;
        validation = fs::path(directory.path().toStdString()) / names.Validation;
        benchmark = fs::path(directory.path().toStdString()) / names.Benchmark;
    }
    // An empty platform starts the program as on a server: no platform chosen and no display.
    void Start(const QStringList& parameters, const QString& platform = "offscreen") {
        process.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        if (platform.isEmpty()) {
            for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(variable);
        } else {
            environment.insert("QT_QPA_PLATFORM", platform);
        }
        process.setProcessEnvironment(environment);
        process.start(Program, parameters);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Starts "-v" over a validation file with an old block and reads its standard error until
    // the progress line of candidate `n`; returns what it read, or nothing (a failure) without it.
    std::optional<std::string> StartValidationUntilCandidate(int n, const QString& platform = "offscreen") {
        WriteFile(validation, "old block\r\n");
        Start({"-v"}, platform);
        process.setReadChannel(QProcess::StandardError);
        const std::string line = "Validate All " + std::to_string(n) + "/" + std::to_string(CandidateCount) + " ";
        std::string error;
        while (error.find(line) == std::string::npos && process.waitForReadyRead(120000))
            error += process.readAllStandardError().toStdString();
        if (error.find(line) != std::string::npos) return error;
        ADD_FAILURE() << "no progress line for candidate " << n << ":\n" << error;
        return std::nullopt;
    }
    // Waits for the end of the program; false if it still runs after `seconds`.
    bool Finish(int seconds) { return process.waitForFinished(seconds * 1000); }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // The window stays open: the program still runs a while after its start-up.
    void ExpectStillRunning() {
        EXPECT_FALSE(process.waitForFinished(4000)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    // The JSON file of a complete Benchmark All, against Google Benchmark's schema and the
    // result file's scores; Google Benchmark's compare.py and --compare read it.
    void CheckJsonFileOfTheRun(const std::map<std::string, std::pair<int, int>>& scores);
    // The picture of --chart, kept in the build directory for a look.
    void CheckCandidatesChart();

    static inline ResultFileNames names;
    QTemporaryDir directory;
    fs::path validation, benchmark;
    QProcess process;
};

#if !defined(__SANITIZE_ADDRESS__)
void BatchRun::CheckJsonFileOfTheRun(const std::map<std::string, std::pair<int, int>>& scores) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory.path().toStdString()))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string stem = benchmark.stem().string() + "_";
    EXPECT_EQ(files[0].filename().string().rfind(stem, 0), 0u) << files[0];
    const nlohmann::json document = nlohmann::json::parse(ReadBytes(files[0]));

    const nlohmann::json& context = document.at("context");
    for (const char* key : {"date", "host_name", "executable", "cpu_description", "program_version",
                            "clock_source", "library_build_type"})
        EXPECT_TRUE(context.at(key).is_string()) << key;
    EXPECT_EQ(context.at("executable"), fs::canonical(Program).string());
    EXPECT_EQ(context.at("library_build_type"), "release");
    EXPECT_GT(context.at("num_cpus").get<int>(), 0);
    EXPECT_GT(context.at("mhz_per_cpu").get<int>(), 0);
    EXPECT_TRUE(context.at("cpu_scaling_enabled").is_boolean());
    EXPECT_FALSE(context.at("caches").empty());
    EXPECT_EQ(context.at("load_avg").size(), 3u);
    EXPECT_EQ(context.at("load_avg_end").size(), 3u);
    EXPECT_EQ(context.at("clock_frequency"), 1'000'000'000);
    EXPECT_TRUE(context.at("warnings").is_array());

    const nlohmann::json& benchmarks = document.at("benchmarks");
    ASSERT_EQ(benchmarks.size(), 2u + 2u * CandidateCount) << "the baseline and both workloads of every candidate";
    EXPECT_EQ(benchmarks[0].at("name"), "HarnessBaseline/Bench1");
    EXPECT_EQ(benchmarks[1].at("name"), "HarnessBaseline/Bench2");
    int failed = 0;
    for (const nlohmann::json& entry : benchmarks) {
        const std::string name = entry.at("name");
        SCOPED_TRACE(name);
        const bool second = name.ends_with("/Bench2");
        EXPECT_TRUE(second || name.ends_with("/Bench1"));
        EXPECT_EQ(entry.at("run_name"), name);
        EXPECT_EQ(entry.at("run_type"), "iteration");
        EXPECT_EQ(entry.at("repetitions"), 8);
        EXPECT_EQ(entry.at("iterations"), second ? 8'995'499 : 13'500'075);
        EXPECT_EQ(entry.at("time_unit"), "ns");
        if (entry.value("error_occurred", false)) {
            ++failed;
            EXPECT_FALSE(entry.at("error_message").get<std::string>().empty());
            continue;
        }
        const double best = entry.at("real_time");
        EXPECT_GT(best, 0.0);
        EXPECT_EQ(entry.at("cpu_time").get<double>(), best);
        EXPECT_EQ(entry.at("repetition_times_ns").size(), 8u);
        if (entry.value("label", "") == "baseline") continue;
        EXPECT_GE(entry.at("median_ns").get<double>(), best);
        EXPECT_GE(entry.at("err_pct").get<double>(), 0.0);
        EXPECT_TRUE(entry.at("net_ns").is_number());
        const int digit = entry.at("alignment_digit");
        EXPECT_TRUE(digit >= 0 && digit < 16);
        const std::string candidate = name.substr(0, name.size() - 7);
        ASSERT_TRUE(scores.count(candidate));
        EXPECT_EQ(entry.at("score"), second ? scores.at(candidate).second : scores.at(candidate).first);
    }
    EXPECT_EQ(failed, 2 * (CandidateCount - static_cast<int>(scores.size())));

    // The file compared with itself, by Google Benchmark's script and by the program.
    const std::string file = files[0].string();
    QProcess script;
    script.start("/usr/bin/python3", {"/usr/share/benchmark/compare.py", "benchmarks", QString::fromStdString(file),
                                      QString::fromStdString(file)});
    ASSERT_TRUE(script.waitForFinished(120000));
    const std::string listed = script.readAllStandardOutput().toStdString();
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    for (const auto& [candidate, unused] : scores)
        EXPECT_NE(listed.find(candidate + "/Bench2"), std::string::npos) << candidate;
    QProcess compare;
    compare.start(Program, {"--compare", QString::fromStdString(file), QString::fromStdString(file)});
    ASSERT_TRUE(compare.waitForFinished(60000));
    EXPECT_EQ(compare.exitCode(), 0) << compare.readAllStandardError().toStdString();
    const std::string compared = compare.readAllStandardOutput().toStdString();
    for (const auto& [candidate, unused] : scores)
        EXPECT_NE(compared.find(candidate + "/Bench1"), std::string::npos) << candidate;
}

void BatchRun::CheckCandidatesChart() {
    const fs::path picture = fs::path(directory.path().toStdString()) / "candidates.png";
    const std::string bytes = ReadBytes(picture);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
    std::error_code ignored;
    fs::copy_file(picture, fs::path(CASEWRIGHT_BINARY_DIR) / "batch-candidates.png",
                  fs::copy_options::overwrite_existing, ignored);
}
#endif

TEST_F(BatchRun, CleanAndValidateWritesOneValidationBlockAndExits) {
    WriteFile(validation, "old block\r\n");
    WriteFile(benchmark, "old block\r\n");
    Start({"-c", "-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(benchmark));
    const std::string text = ReadBytes(validation);
    EXPECT_EQ(Count(text, "validation version 3.6.5 with compiler settings: \"O+,Q-,R-\"."), 1) << text;
    EXPECT_EQ(text.find("old block"), std::string::npos);
    EXPECT_EQ(Count(text, "\tPassed\r\n"), CandidateCount - 1);
    EXPECT_EQ(Count(text, "UpperCase_RTL_IA32_1\t8\tFailed\r\n"), 1);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    // What -c deleted, one progress line per candidate and the file written on standard error.
    const std::string progress = process.readAllStandardError().toStdString();
    EXPECT_EQ(Count(progress, "Validate All "), CandidateCount) << progress;
    EXPECT_EQ(progress.rfind("casewright: deleted " + names.Validation + " and " + names.Benchmark + "\n", 0), 0u)
        << progress;
    EXPECT_TRUE(progress.ends_with("\ncasewright: wrote " + names.Validation + "\n")) << progress;
}

#if defined(__SANITIZE_ADDRESS__)
// Two whole Validate Alls take about two minutes in the sanitizer build: the release build runs
// them; the sanitizer build writes the JUnit file of --validate (ui/ValidateCommandTest.cpp).
TEST_F(BatchRun, DISABLED_ValidateAllWritesItsVerdictsAsJUnitXmlBesideTheSameResultFile) {}
#else
// The block's header line without its date and time, which differ from run to run.
std::string WithoutDateAndTime(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(^\[[^\]\r\n]*\] Running )"), "[date time] Running ");
}

// -v --junit FILE: the verdicts as JUnit XML read back by junitparser (a suite per candidate in
// table order, a case per test with its time, the reference's failure with the report's reason,
// the machine's facts), and the result file as a run without --junit writes it.
TEST_F(BatchRun, ValidateAllWritesItsVerdictsAsJUnitXmlBesideTheSameResultFile) {
    Start({"-v"});
    ASSERT_TRUE(Finish(900));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string without = ReadBytes(validation);
    fs::remove(validation);

    const fs::path reports = fs::path(directory.path().toStdString()) / "reports";
    fs::create_directory(reports);
    WriteFile(reports / "validation.xml", "an older file\n");
    Start({"-v", "--junit", "reports/validation.xml"});
    ASSERT_TRUE(Finish(900));
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << error;
    EXPECT_TRUE(error.ends_with("\ncasewright: wrote " + names.Validation + "\ncasewright: wrote reports/validation.xml\n"))
        << error;
    const std::string with = ReadBytes(validation);
    EXPECT_EQ(Count(with, "\r\n"), 2 + CandidateCount + 1);
    EXPECT_EQ(WithoutDateAndTime(with), WithoutDateAndTime(without)) << "the result file byte for byte";
    EXPECT_EQ(testing::DirectoryEntries(reports), std::vector<std::string>{"validation.xml"});

    const testing::JUnitRead read = testing::ReadJUnitFile((reports / "validation.xml").string());
    ASSERT_EQ(read.Status, 0);
    const nlohmann::json& file = read.File;
    const int tests = static_cast<int>(ValidationTests().size());
    EXPECT_EQ(file["name"], "Validate All");
    EXPECT_EQ(file["tests"], CandidateCount * tests);
    EXPECT_EQ(file["failures"], 1) << "the reference's write past the terminator";
    EXPECT_EQ(file["skipped"], 0);
    ASSERT_EQ(file["suites"].size(), static_cast<std::size_t>(CandidateCount));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (int row = 0; row < CandidateCount; ++row) {
        const nlohmann::json& suite = file["suites"][static_cast<std::size_t>(row)];
        const CandidateRow& candidate = CandidateTable()[static_cast<std::size_t>(row)];
        SCOPED_TRACE(candidate.Name);
        EXPECT_EQ(suite["name"], candidate.Name);
        EXPECT_EQ(suite["tests"], tests);
        EXPECT_EQ(suite["failures"], row == 0 ? 1 : 0);
        EXPECT_EQ(suite["hostname"], host);
        const nlohmann::json& properties = suite["properties"];
        EXPECT_EQ(properties["machine"], ThisMachineTag());
        EXPECT_EQ(properties["host"], host);
        EXPECT_EQ(properties["processor"], StringBytes(CpuDescriptionText().Get()));
        EXPECT_EQ(properties["memory_manager"], "default");
        EXPECT_EQ(properties["program_version"], "3.6.5");
        EXPECT_EQ(properties["alignment_digit"], AlignmentDigit(candidate.Entry));
        // The validation line of the result file holds the same digit.
        EXPECT_EQ(Count(with, std::string(candidate.Name) + "\t" + AlignmentDigit(candidate.Entry) + "\t"), 1);
        ASSERT_EQ(suite["cases"].size(), ValidationTests().size());
        double sum = 0;
        for (int k = 0; k < tests; ++k) {
            const nlohmann::json& c = suite["cases"][static_cast<std::size_t>(k)];
            EXPECT_EQ(c["name"], ValidationTests()[static_cast<std::size_t>(k)].Name);
            EXPECT_EQ(c["classname"], candidate.Name);
            EXPECT_GT(c["time"].get<double>(), 0.0) << c;
            sum += c["time"].get<double>();
            const bool failed = row == 0 && k + 1 == tests;
            EXPECT_EQ(c["result"], failed ? "failure" : "passed") << c;
            if (failed) {
                EXPECT_EQ(c["message"], "failed ValidateResultOverrun (Validate13)");
                EXPECT_EQ(c["text"], "UpperCase_RTL_IA32_1 failed ValidateResultOverrun (Validate13)");
            }
        }
        EXPECT_NEAR(suite["time"].get<double>(), sum, 1e-6);
    }
}
#endif

TEST_F(BatchRun, AHeadlessRunWritesOnlyItsOwnLinesOnStandardError) {
    Start({"-c", "-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_EQ(process.exitCode(), 0);
    // What -c did, then one progress line per candidate, then the file written: none of Qt's
    // warnings about the platform.
    const std::regex progressLine("Validate All [0-9]+/" + std::to_string(CandidateCount) + " UpperCase(_[A-Za-z0-9]+)*");
    std::istringstream error(process.readAllStandardError().toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(error, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), CandidateCount + 2u);
    EXPECT_EQ(lines.front(), "casewright: no result file to delete (" + names.Validation + " and " + names.Benchmark + ")");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], progressLine)) << lines[i];
    EXPECT_EQ(lines.back(), "casewright: wrote " + names.Validation);
}

TEST_F(BatchRun, CleanAloneWithoutADisplayDeletesOnlyFilesAndSaysWhatItDid) {
    const fs::path results = fs::path(directory.path().toStdString()) / names.Results;
    WriteFile(results, "kept\r\n");
    enum class In { File, FullDirectory, EmptyDirectory, Nothing };
    const std::string both = names.Validation + " and " + names.Benchmark;
    const struct {
        const char* name;
        In validation;
        int exitCode;
        std::string said;
    } cases[] = {
        {"both files", In::File, 0, "deleted " + both},
        {"only the benchmark file", In::Nothing, 0, "deleted " + names.Benchmark},
        // A directory in the place of the validation result file is no result file: it stays.
        {"a directory with content", In::FullDirectory, 1,
         "deleted " + names.Benchmark + "; could not delete " + names.Validation + " (Is a directory)"},
        {"an empty directory", In::EmptyDirectory, 1,
         "deleted " + names.Benchmark + "; could not delete " + names.Validation + " (Is a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(validation);
        if (c.validation == In::File) WriteFile(validation, "old\r\n");
        if (c.validation == In::FullDirectory || c.validation == In::EmptyDirectory) fs::create_directory(validation);
        if (c.validation == In::FullDirectory) WriteFile(validation / "inside", "x");
        WriteFile(benchmark, "old\r\n");
        Start({"-c"});
        ASSERT_TRUE(Finish(60));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(fs::exists(validation), c.validation == In::FullDirectory || c.validation == In::EmptyDirectory);
        EXPECT_FALSE(fs::exists(benchmark));
        EXPECT_EQ(ReadBytes(results), "kept\r\n");
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "casewright: " + c.said + "; no run switch given and no display, so the program ends\n");
    }
    // With nothing to delete it says so.
    fs::remove_all(validation);
    Start({"-c"});
    ASSERT_TRUE(Finish(60));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "casewright: no result file to delete (" + both + "); no run switch given and no display, so the program ends\n");
}

TEST_F(BatchRun, ParametersThatAreNoSwitchWithoutADisplayEndWithTwoAndSayWhy) {
    const std::string switches =
        " and no display for the window; switches: -v runs Validate All, -b runs Benchmark All, "
        "-c deletes the result files first\n";
    const struct {
        QStringList parameters;
        std::string message;
    } cases[] = {
        {{}, "casewright: no run switch given" + switches},
        {{"-x"}, "casewright: no run switch given (-x is no switch)" + switches},
        {{"--B", "results.txt"}, "casewright: no run switch given (--B results.txt are no switches)" + switches},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        WriteFile(validation, "old\r\n");
        Start(c.parameters);
        ASSERT_TRUE(Finish(60));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.message);
        EXPECT_EQ(ReadBytes(validation), "old\r\n");
        EXPECT_FALSE(fs::exists(benchmark));
    }
}

// A run beside a result file "C" cannot delete goes on, appends to that file as to any, and ends
// with 1 after saying what it deleted and why the other file stayed.
TEST_F(BatchRun, CleanThatCannotDeleteAFileBesideARunSaysWhyAndEndsWithOne) {
    fs::create_directory(benchmark);
    WriteFile(benchmark / "inside", "x");
    WriteFile(validation, "old block\r\n");
    Start({"-c", "-v"});
    ASSERT_TRUE(Finish(900));
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << error;
    EXPECT_EQ(Count(error, "casewright: deleted " + names.Validation + "; could not delete " + names.Benchmark +
                               " (Is a directory)\n"),
              1)
        << error;
    const std::string text = ReadBytes(validation);
    EXPECT_EQ(text.find("old block"), std::string::npos);
    EXPECT_EQ(Count(text, "\tPassed\r\n"), CandidateCount - 1);
}

// On a server neither a platform nor a display is set: a run goes on off the screen instead of
// Qt aborting, and a start without a run switch ends as any start without a display does.
TEST_F(BatchRun, WithoutAnyDisplayARunFallsBackToTheOffscreenPlatform) {
    Start({"-v"}, "");
    ASSERT_TRUE(Finish(900));
    const std::string error = process.readAllStandardError().toStdString();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << error;
    EXPECT_EQ(process.exitCode(), 0) << error;
    EXPECT_EQ(Count(ReadBytes(validation), "\tPassed\r\n"), CandidateCount - 1);
    EXPECT_EQ(Count(error, "Validate All "), CandidateCount) << error;

    Start({"-x"}, "");
    ASSERT_TRUE(Finish(60));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardError().toStdString().rfind("casewright: no run switch given (-x is no switch)", 0), 0u);
}

// --help and --version answer on standard output and end with 0, wherever they stand and even
// beside a run switch, without a display and before anything else runs.
TEST_F(BatchRun, HelpAndVersionAnswerWithoutADisplayAndEndWithZero) {
    const struct {
        QStringList parameters;
        std::vector<std::string> parts;  // lines of standard output
    } cases[] = {
        {{"--version"}, {"casewright 3.6.5\n"}},
        {{"-v", "--version"}, {"casewright 3.6.5\n"}},
        {{"--help"},
         {"\n  -v ", "\n  -b ", "\n  -c ", "\n  --chart FILE ", "\n  --memory-manager NAME ", "\n  --compare OLD NEW ",
          "\n  -h, --help ", "\n  --version "}},
        {{"-b", "--help"}, {"usage: casewright "}},
    };
    // A platform that does not exist would stop Qt at once: the answer comes before Qt starts.
    for (const auto& c : cases) {
        for (const QString platform : {"", "no-such-platform"}) {
            SCOPED_TRACE(c.parameters.join(' ').toStdString() + " on platform \"" + platform.toStdString() + "\"");
            Start(c.parameters, platform);
            ASSERT_TRUE(Finish(60));
            const std::string output = process.readAllStandardOutput().toStdString();
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_EQ(process.readAllStandardError().toStdString(), "");
            for (const std::string& part : c.parts) EXPECT_EQ(Count(output, part), 1) << part << "\n" << output;
            if (c.parameters.contains("--version")) {
                EXPECT_EQ(output, "casewright 3.6.5\n");
            }
            EXPECT_FALSE(fs::exists(validation));
            EXPECT_FALSE(fs::exists(benchmark));
        }
    }
}

// A parameter the program does not know beside a run switch is named on standard error, once,
// and the run goes on as without it.
TEST_F(BatchRun, AnUnknownParameterBesideASwitchIsNamedAndTheRunGoesOn) {
    Start({"-x", "-v", "glibc"});
    ASSERT_TRUE(Finish(900));
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << error;
    for (const char* parameter : {"-x", "glibc"})
        EXPECT_EQ(Count(error, std::string("casewright: unknown parameter ") + parameter + " ignored"), 1) << error;
    EXPECT_EQ(Count(ReadBytes(validation), "\tPassed\r\n"), CandidateCount - 1);
}

// With a display (Qt's VNC platform serves the window to a viewer) a start that asks for no
// run leaves the window open for interactive use; "C" still deletes both files first.
TEST_F(BatchRun, WithADisplayParametersThatStartNoRunLeaveTheWindowOpen) {
    for (const char* parameter : {"-c", "-x"}) {
        SCOPED_TRACE(parameter);
        WriteFile(validation, "old\r\n");
        Start({parameter}, "vnc:port=0");
        const bool clean = std::string(parameter) == "-c";
        for (int i = 0; i < 300 && clean && fs::exists(validation); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(fs::exists(validation), !clean);
        ExpectStillRunning();
        process.kill();
        process.waitForFinished(10000);
    }
}

TEST_F(BatchRun, AnUnattendedRunWhoseResultFileCannotBeWrittenFailsWithTheMessage) {
    // A directory in the place of the validation result file cannot be read or replaced.
    fs::create_directory(validation);
    WriteFile(validation / "inside", "x");
    Start({"-v"});
    ASSERT_TRUE(Finish(900));
    EXPECT_NE(process.exitCode(), 0);
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_NE(error.find(names.Validation), std::string::npos) << error;
}

// The result file's own name (or a link to it) as --junit would replace the file the run
// appends to: the run ends before its first candidate, the file as it was.
TEST_F(BatchRun, AJUnitFileInThePlaceOfTheResultFileEndsTheRunBeforeItStarts) {
    WriteFile(validation, "old block\r\n");
    fs::create_symlink(validation, fs::path(directory.path().toStdString()) / "link.xml");
    for (const std::string& junit : {names.Validation, std::string("link.xml")}) {
        Start({"-v", "--junit", QString::fromStdString(junit)});
        ASSERT_TRUE(Finish(120));
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 1) << error;
        EXPECT_NE(error.find("casewright: --junit " + junit + ": that is the validation result file, which the run appends to"),
                  std::string::npos)
            << error;
        EXPECT_EQ(Count(error, "Validate All "), 0) << error;
        EXPECT_EQ(ReadBytes(validation), "old block\r\n");
    }
}

TEST_F(BatchRun, AStopSignalEndsTheRunAfterTheCurrentCandidateWithoutABlock) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The signal comes once a few candidates are done.
        const std::optional<std::string> started = StartValidationUntilCandidate(4);
        ASSERT_TRUE(started);
        std::string error = *started;
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signal), 0);
        // The current candidate takes a fraction of a second; both cases stay inside the test's limit.
        ASSERT_TRUE(Finish(300)) << "still runs 300 s after " << c.name;
        error += process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << error;
        EXPECT_EQ(process.exitCode(), 128 + c.signal) << error;
        // The file keeps its former content, and nothing else was left in the directory.
        EXPECT_EQ(ReadBytes(validation), "old block\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(directory.path().toStdString()), fs::directory_iterator()), 1);
        const auto at = error.find("Validate All: stopped after ");
        ASSERT_NE(at, std::string::npos) << error;
        const int done = std::atoi(error.c_str() + at + std::strlen("Validate All: stopped after "));
        EXPECT_GE(done, 4) << error;
        EXPECT_LT(done, CandidateCount) << error;
    }
}

// With a display (Qt's VNC platform) the first SIGINT or SIGTERM closes the idle window as a
// close request does, and the program ends normally with 128 + the signal's number.
TEST_F(BatchRun, WithADisplayAStopSignalClosesTheWindowAndTheProgramEndsNormally) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        Start({}, "vnc:port=0");
        // The window is up and idle.
        ExpectStillRunning();
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(Finish(60)) << name << " did not close the window";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 128 + signal);
    }
}

// A second signal while the first one's stop waits for the current candidate ends the program
// at once, by that signal, and the result file keeps its content.
TEST_F(BatchRun, ASecondStopSignalEndsTheProgramAtOnce) {
    for (const QString platform : {"offscreen", "vnc:port=0"}) {
        SCOPED_TRACE(platform.toStdString());
        const std::optional<std::string> started = StartValidationUntilCandidate(4, platform);
        ASSERT_TRUE(started);
        std::string error = *started;
        const auto pid = static_cast<pid_t>(process.processId());
        // Two different signals, so that the second is not merged into the first while pending.
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(Finish(60));
        // Ended by whichever of the two the process took second.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << error;
        EXPECT_TRUE(process.exitCode() == SIGINT || process.exitCode() == SIGTERM) << process.exitCode();
        EXPECT_EQ(ReadBytes(validation), "old block\r\n");
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes terabytes of address space, so no limit can be set.
TEST_F(BatchRun, DISABLED_UnderAnAddressSpaceLimitARunSucceedsOrEndsWithOutOfMemory) {}
#else
// Under a limit on address space (ulimit -v) the run either completes or ends with the
// message and exit code 1, never with a signal or a hang; under a limit too small for the
// libraries to load and start, the program never begins (it answers no --version). The limits are swept upwards
// in 1 MB steps from where nothing loads until two runs in a row complete: that band is where
// the window toolkit's start-up, its paints and its pool threads meet the limit. Some limits
// well above it follow.
TEST_F(BatchRun, UnderAnAddressSpaceLimitARunSucceedsOrEndsWithOutOfMemory) {
    enum class Outcome { NotLoaded, OutOfMemory, Completed };
    auto runUnder = [this](rlim_t megabytes) -> Outcome {
        fs::remove(validation);
        process.setChildProcessModifier([megabytes] {
            const rlimit limit{megabytes << 20, megabytes << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(99);
        });
        // The program has started when it answers --version, its first step: below that the
        // loader or the libraries' own start-up, which run before the program's, fail.
        Start({"--version"});
        if (!Finish(60) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return Outcome::NotLoaded;
        Start({"-v"});
        // A run that completes takes a few seconds; one that hangs is stopped here.
        const bool finished = Finish(120);
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_TRUE(finished) << "hangs\n" << error;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << error;
        if (!finished || process.exitStatus() != QProcess::NormalExit) return Outcome::OutOfMemory;
        if (process.exitCode() == 0) {
            EXPECT_EQ(Count(ReadBytes(validation), "\tPassed\r\n"), CandidateCount - 1);
            return Outcome::Completed;
        }
        EXPECT_EQ(process.exitCode(), 1) << error;
        EXPECT_TRUE(error.find("casewright: Out of memory\n") != std::string::npos ||
                    error.find("casewright: start-up failed: Out of memory\n") != std::string::npos)
            << error;
        EXPECT_EQ(error.find("exception"), std::string::npos) << error;
        return Outcome::OutOfMemory;
    };
    rlim_t megabytes = 40;
    bool loaded = false;
    for (int completed = 0; completed < 2 && megabytes < 400 && !HasFailure(); ++megabytes) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        const Outcome outcome = runUnder(megabytes);
        EXPECT_FALSE(loaded && outcome == Outcome::NotLoaded) << "the program did not start above a limit it started at";
        loaded |= outcome != Outcome::NotLoaded;
        completed = outcome == Outcome::Completed ? completed + 1 : 0;
    }
    EXPECT_LT(megabytes, 400u) << "no run completed";
    for (rlim_t limit : {200, 300, 400, 650}) {
        SCOPED_TRACE(std::to_string(limit) + " MB");
        runUnder(limit);
    }
}
#endif

// Two files of the program's JSON format, compared on the command line: the table on standard
// output and, with --chart, the Compare view as a picture; no window opens, so even with a
// display the program ends at once.
TEST_F(BatchRun, CompareOfTwoJsonFilesPrintsTheTableAndDrawsTheChartWithoutAWindow) {
    const fs::path dir = directory.path().toStdString();
    WriteBenchmarkJson((dir / "old.json").string(), testing::ScriptedExport(1.0));
    WriteBenchmarkJson((dir / "new.json").string(), testing::ScriptedExport(0.8));
    WriteFile(dir / "foreign.json", "{\"name\": \"no benchmarks\"}");
    const struct {
        QStringList parameters;
        int exitCode;
        std::string output;   // a part of standard output
        std::string error;    // a part of standard error
        const char* chart;    // the picture expected, or null for none
    } cases[] = {
        {{"--compare", "old.json", "new.json"}, 0, "UpperCase_VAM_SSE2_7_a/Bench1", "", nullptr},
        {{"--compare", "old.json", "new.json", "--chart", "compare.png"}, 0, "UpperCase_VAM_SSE2_7_c/Bench2", "", "compare.png"},
        {{"--compare", "old.json", "new.json", "--chart", "compare.svg"}, 0, "", "", "compare.svg"},
        {{"--compare", "old.json", "missing.json"}, 1, "", "casewright: ", nullptr},
        {{"--compare", "old.json", "missing.json"}, 1, "", "missing.json", nullptr},
        {{"--compare", "foreign.json", "new.json", "--chart", "foreign.png"}, 1, "", "casewright: ", nullptr},
        {{"--compare", "foreign.json", "new.json", "--chart", "foreign.png"}, 1, "", "foreign.json", nullptr},
        {{"--compare", "old.json"}, 2, "", "casewright: --compare needs OLD NEW (see --help)\n", nullptr},
        {{"--compare=old.json", "new.json", "--chart=compare2.svg"}, 0, "UpperCase_VAM_SSE2_7_a/Bench1", "", "compare2.svg"},
        // Options of another command, a second command, a picture refused before anything is read.
        {{"--compare", "old.json", "new.json", "--csv"}, 2, "",
         "casewright: --csv goes with --machines, --best, --failures, --alignment, --matrix, not with --compare (see --help)\n",
         nullptr},
        {{"-b", "--compare", "old.json", "new.json"}, 2, "", "casewright: -b and --compare ask for two things at once (see --help)\n", nullptr},
        {{"--compare", "old.json", "new.json", "--chart", "no/such/dir/c.png"}, 1, "",
         "casewright: Cannot create file \"no/such/dir/c.png\". No such file or directory\n", nullptr},
        {{"--compare", "old.json", "new.json", "--chart", "c.jpg"}, 2, "",
         "casewright: --chart c.jpg: the picture's name must end in .png or .svg\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        Start(c.parameters, "vnc:port=0");
        ASSERT_TRUE(Finish(60));
        const std::string output = process.readAllStandardOutput().toStdString();
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode) << error;
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Every message is one line of the program's.
        if (!error.empty()) {
            EXPECT_EQ(error.rfind("casewright: ", 0), 0u) << error;
        }
        if (c.exitCode == 0) {
            EXPECT_TRUE(error.empty()) << error;
        }
        if (c.exitCode != 0) {
            EXPECT_EQ(output, "");
        }
        if (c.chart) {
            const std::string picture = ReadBytes(dir / c.chart);
            const std::string start = fs::path(c.chart).extension() == ".png" ? "\x89PNG" : "<?xml";
            EXPECT_EQ(picture.substr(0, start.size()), start);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "foreign.png"));
    EXPECT_FALSE(fs::exists(dir / "c.jpg"));

    // Files of another machine and program version: one line says so, the table follows.
    RunResults elsewhere = testing::ScriptedExport(0.9);
    elsewhere.Context.HostName = "otherhost";
    elsewhere.Context.Run.ProgramVersion = "3.6.6.130";
    WriteBenchmarkJson((dir / "elsewhere.json").string(), elsewhere);
    Start({"--compare", "old.json", "elsewhere.json"}, "vnc:port=0");
    ASSERT_TRUE(Finish(60));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "casewright: the two files come from different machines (testhost and otherhost) and program versions "
              "(3.6.5.129 and 3.6.6.130): each change below is theirs as much as the candidates'\n");
    EXPECT_NE(process.readAllStandardOutput().toStdString().find("UpperCase_VAM_SSE2_7_a/Bench1"), std::string::npos);

    // Standard output that cannot take the table is a failure.
    process.setStandardOutputFile("/dev/full");
    Start({"--compare", "old.json", "new.json"}, "vnc:port=0");
    ASSERT_TRUE(Finish(60));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "casewright: cannot write to standard output: No space left on device\n");
    process.setStandardOutputFile(QString());

    // Nothing but the comparison: no result file was written.
    EXPECT_FALSE(fs::exists(benchmark));
    EXPECT_FALSE(fs::exists(validation));
}

#if defined(__SANITIZE_ADDRESS__)
// Benchmark All runs every candidate through two timed workloads of eight repetitions each:
// the sanitizer build's string layer makes that too slow for a test, the release build runs it.
TEST_F(BatchRun, DISABLED_ValidateAndBenchmarkSwitchesRunOnlyTheBenchmark) {}
#else
// The one full Benchmark All of the tests: the result file, the figures on standard error,
// the JSON file beside the result file in Google Benchmark's schema (read by its compare.py
// and by --compare) and the Candidates chart of --chart.
TEST_F(BatchRun, ValidateAndBenchmarkSwitchesRunOnlyTheBenchmark) {
    Start({"/V", "/B", "--chart", "candidates.png"});
    // Well inside the test's own time limit, so that a run that hangs fails here and says so.
    ASSERT_TRUE(Finish(1500)) << "Benchmark All still runs after 1500 s\n" << process.readAllStandardError().toStdString();
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << error;
    EXPECT_FALSE(fs::exists(validation));
    const std::string text = ReadBytes(benchmark);
    EXPECT_EQ(Count(text, "benchmark version 3.6.5 with compiler settings"), 1) << text;
    EXPECT_EQ(Count(text, "CPU :\""), 1);
    EXPECT_EQ(Count(text, " / "), 1);
    EXPECT_EQ(Count(text, "\r\n"), 2 + CandidateCount + 1);
    // Every candidate has a benchmark line (five fields) or a failure line.
    std::istringstream lines(text);
    std::string line;
    int results = 0;
    while (std::getline(lines, line))
        if (line.rfind("UpperCase_", 0) == 0) {
            ++results;
            EXPECT_EQ(Count(line, "\t"), 4) << line;
        }
    EXPECT_EQ(results, CandidateCount);

    // The files it wrote, one line each: the result file, its JSON file, the chart.
    EXPECT_EQ(Count(error, "casewright: wrote " + names.Benchmark + "\n"), 1) << error;
    EXPECT_EQ(Count(error, "casewright: wrote " + benchmark.stem().string() + "_"), 1) << error;
    EXPECT_TRUE(error.ends_with("casewright: wrote candidates.png\n")) << error;

    // One figures line per candidate on standard error.
    const std::regex figuresLine("UpperCase(_[A-Za-z0-9]+)*  (Bench 1: [0-9.]+ ns/call, .*|no per-call figures.*)");
    std::istringstream errorLines(error);
    int figures = 0;
    while (std::getline(errorLines, line)) figures += std::regex_match(line, figuresLine);
    EXPECT_EQ(figures, static_cast<int>(CandidateCount)) << error;

    // The scores of the result file's lines, by candidate; none for a failed one.
    std::map<std::string, std::pair<int, int>> scores;
    std::istringstream resultLines(text);
    while (std::getline(resultLines, line)) {
        if (line.rfind("UpperCase_", 0) != 0 || line.find("\tFailed\t") != std::string::npos) continue;
        std::istringstream fields(line);
        std::string name, digit, bench1, bench2;
        std::getline(fields, name, '\t');
        std::getline(fields, digit, '\t');
        std::getline(fields, bench1, '\t');
        std::getline(fields, bench2, '\t');
        scores[name] = {std::stoi(bench1), std::stoi(bench2)};
    }
    CheckJsonFileOfTheRun(scores);
    CheckCandidatesChart();
}
#endif

}  // namespace
}  // namespace casewright
