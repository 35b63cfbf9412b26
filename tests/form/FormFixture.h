// A created main window behind the recording toolkit, with the validation and benchmark
// handlers connected, a scripted benchmark counter and a temporary directory for result files.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/BenchmarkRecords.h"
#include "benchmark/BenchmarkRuns.h"
#include "benchmark/BenchmarkStartUp.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/HarnessBaseline.h"
#include "benchmark/Workloads.h"
#include "candidates/Selection.h"
#include "form/MainForm.h"
#include "form/ReportLog.h"
#include "platform/Counter.h"
#include "platform/Error.h"
#include "support/RecordingToolkit.h"
#include "validation/ValidationRuns.h"
#include "validation/ValidationSuite.h"

// A candidate that touches nothing and leaves the result variable as it is: the cheapest call
// for the workloads' fixed pass counts, and one that passes validation tests 1 and 2 and fails
// test 3 at once.
extern "C" inline void DoNothingCandidate(casewright::CountedString, casewright::CountedString*) {}

namespace casewright::testing {

// The calling thread's nice value.
inline int CurrentNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// A counter for the workloads: a fixed frequency, and ticks that advance by `Step` per read
// unless a script of readings is given; it can refuse the frequency or the readings.
class ScriptedCounter : public CounterSource {
public:
    bool Frequency(std::int64_t& frequency) override {
        frequency = FrequencyValue;
        return FrequencyAvailable;
    }
    std::int64_t Ticks() override {
        ++Reads;
        if (FailReads) throw Error("counter unavailable");
        if (next_ < Script.size()) return Script[next_++];
        now_ += Step;
        return now_;
    }
    void SetScript(std::vector<std::int64_t> script) {
        Script = std::move(script);
        next_ = 0;
    }

    bool FrequencyAvailable = true;
    std::int64_t FrequencyValue = 1'000'000;
    std::int64_t Step = 500'000;
    bool FailReads = false;
    std::vector<std::int64_t> Script;
    int Reads = 0;

private:
    std::size_t next_ = 0;
    std::int64_t now_ = 0;
};

// A directory of its own under the system's temporary directory, removed at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "casewright-form-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw Error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// An environment record with fixed texts, for byte-exact result files.
inline ResultEnvironment SampleEnvironment() {
    ResultEnvironment e;
    e.Date = "12/24/24";
    e.Time = "18:30:05";
    e.ExecutableName = "casewright";
    e.ProgramVersion = "3.6.5";
    e.CompilerSettings = "O+,Q-,R-";
    e.OsDescription = "Linux (6.1.0-21-amd64) Debian GNU/Linux 12 (bookworm)";
    e.CpuDescription = "Intel CPU";
    return e;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The workloads' string sets and counts with a scripted benchmark counter, without a form.
class WorkloadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BuildBench1Strings();
        BuildBench2Strings();
        SetBenchmarkCounter(&counter);
        ReadCounterFrequency();
        SizeRunTimes();
    }
    void TearDown() override {
        SetBenchmarkCounter(nullptr);
        ReleaseBenchmarkStrings();
        ReleaseRunTimes();
        SelectedFunction = &UpperCase;
    }
    ScriptedCounter counter;
};

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetBenchmarkCounter(&counter);
        form = std::make_unique<TMainForm>(toolkit);
        ConnectValidationRuns(*form);
        ConnectBenchmarkRuns(*form);
        FormCreate(*form, BenchmarkDataStartUp());
        form->ValidationFileName = directory.File("validation.txt");
        form->BenchmarkFileName = directory.File("benchmark.txt");
        form->ResultsFileName = "results.txt";
        toolkit.ClearCalls();
    }

    void TearDown() override {
        form->FormDestroy();
        form.reset();
        SetBenchmarkCounter(nullptr);
        // The session's records and baseline were made with this test's counter.
        ClearBenchmarkRecords();
        InvalidateBaselineFigures();
        ReleaseBenchmarkData();
        ReleaseValidationStrings();
        SelectedFunction = &UpperCase;
    }

    // The report's lines, for comparisons.
    std::vector<std::string> Report() const { return form->ReportRichEdit.Lines(); }

    RecordingToolkit toolkit;
    ScriptedCounter counter;
    TemporaryDirectory directory;
    std::unique_ptr<TMainForm> form;
};

}  // namespace casewright::testing
