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
#include "harness/BenchmarkStrings.h"
#include "benchmark/Baseline.h"
#include "harness/Workloads.h"
#include "candidates/Selection.h"
#include "form/MainForm.h"
#include "form/ReportLog.h"
#include "platform/Counter.h"
#include "platform/Error.h"
#include "support/RecordingToolkit.h"
#include "support/ScriptedCounter.h"
#include "support/TemporaryFiles.h"
#include "validation/ValidationRuns.h"
#include "validation/ValidationSuite.h"

namespace casewright::testing {

// The calling thread's nice value.
inline int CurrentNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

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

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(toolkit);
        ConnectValidationRuns(*form);
        ConnectBenchmarkRuns(*form, session);
        FormCreate(*form, BenchmarkDataStartUp());
        form->ValidationFileName = directory.File("validation.txt");
        form->BenchmarkFileName = directory.File("benchmark.txt");
        form->ResultsFileName = "results.txt";
        toolkit.ClearCalls();
    }

    void TearDown() override {
        form->FormDestroy();
        form.reset();
        ReleaseBenchmarkData();
        ReleaseValidationStrings();
        SelectedFunction = &UpperCase;
    }

    // The report's lines, for comparisons.
    std::vector<std::string> Report() const { return form->ReportRichEdit.Lines(); }

    RecordingToolkit toolkit;
    ScriptedCounter counter;
    BenchmarkCounterOverride counterOverride{counter};
    TemporaryDirectory directory;
    // The test's own session: its records and baseline are made with this test's counter.
    Session session;
    std::unique_ptr<TMainForm> form;
};

}  // namespace casewright::testing
