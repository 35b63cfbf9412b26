/*
 * Brings the modules up one by one and takes them down in exactly the opposite order, with a
 * counted main unit that only has work at shutdown.
 */
#include "app/Modules.h"

#include "benchmark/BenchmarkStartUp.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "platform/ModuleCounter.h"
#include "sysinfo/VelotrixCPUID.h"
#include "validation/ValidationSuite.h"

namespace casewright {

namespace {

ModuleCounter mainUnitCounter;

void InitializeMainUnit() { mainUnitCounter.Enter(); }

void FinalizeMainUnit() {
    // The shared data is released only when Leave returns true; otherwise it stays.
    if (!mainUnitCounter.Leave()) return;
    ReleaseBenchmarkData();
    ReleaseValidationStrings();
}

}  // namespace

void StartModules() {
    InitializeVelotrixCPUID();
    InitializeUpperCaseRTLUnit();
    InitializeUpperCaseVAMUnit();
    InitializeUpperCaseRUKUnit();
    InitializeMainUnit();
}

void FinishModules() {
    // Goes first, so the data is released while the candidate units are still initialized.
    FinalizeMainUnit();
    FinalizeUpperCaseRUKUnit();
    FinalizeUpperCaseVAMUnit();
    FinalizeUpperCaseRTLUnit();
    FinalizeVelotrixCPUID();
}

}  // namespace casewright
