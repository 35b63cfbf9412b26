// Start-up shared by the benchmark programs: the modules as the program starts them (the VAM and
// RUK tables are built here), and the workloads' string sets, counter frequency and RunTimes.
#pragma once

#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "sysinfo/VelotrixCPUID.h"

namespace casewright::bench {

inline void StartModules() {
    static bool started = false;
    if (started) return;
    InitializeVelotrixCPUID();
    InitializeUpperCaseRTLUnit();
    InitializeUpperCaseVAMUnit();
    InitializeUpperCaseRUKUnit();
    started = true;
}

inline void SetUpWorkloads() {
    static bool done = false;
    if (done) return;
    StartModules();
    BuildBench1Strings();
    BuildBench2Strings();
    ReadCounterFrequency();
    SizeRunTimes();
    done = true;
}

}  // namespace casewright::bench
