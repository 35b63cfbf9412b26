// A small fixed result set for the chart tests: the reference, one algorithm's four copies,
// candidates of the other families, one failed candidate and the baseline; and a second run of
// it with known changes for the comparison.
#pragma once

#include <string>

#include "results/BenchmarkJson.h"
#include "platform/Error.h"
#include "support/ErrorOf.h"
#include "tests/results/ScriptedExport.h"

namespace casewright::testing {

inline constexpr double ChartBaselineNs = 12.5;
inline constexpr char FailedName[] = "UpperCase_VAM_SSE3_5_d";
inline constexpr char FailedMessage[] = "Illegal instruction at address 00007F0000001234";

// Bench 1 and Bench 2 rank the candidates differently: RUK_SSE2_1_a is third on Bench 1 and
// first on Bench 2. Every candidate's err% is about 0.2 % (spread 0.002) but VAM_SSE2_7_c's.
inline RunResults ChartRunFixture() {
    RunResults run = ScriptedExport(1.0);
    run.Baseline[Workload::Bench1] = ScriptedFigures(ChartBaselineNs, 0.001, Bench1CallsPerRepetition);
    run.Baseline[Workload::Bench2] = ScriptedFigures(ChartBaselineNs, 0.001, Bench2CallsPerRepetition);
    run.Candidates.clear();
    auto add = [&](const char* name, int row, const char* digit, double ns1, double ns2) {
        run.Candidates.push_back(ScriptedCandidate(name, row, digit, ns1, ns2, 0.002));
    };
    add("UpperCase_RTL_IA32_1", 0, "8", 40.0, 60.0);
    add("UpperCase_VAM_SSE2_7_a", 45, "4", 14.1, 16.1);
    add("UpperCase_VAM_SSE2_7_b", 46, "8", 14.8, 16.9);  // 5 % slower than _a
    // 1 % slower than _a on Bench 1, but with an err% of about 2 %: within its own noise.
    run.Candidates.push_back(ScriptedCandidate("UpperCase_VAM_SSE2_7_c", 47, "C", 14.241, 16.2, 0.02));
    add("UpperCase_VAM_SSE2_7_d", 48, "0", 15.51, 16.1);  // 10 % slower on Bench 1
    add("UpperCase_RUK_SSE2_1_a", 73, "4", 14.5, 15.0);
    add("UpperCase_RTL_GEN_a", 1, "4", 30.0, 35.0);
    add("UpperCase_TEP_Gen_1_b", 110, "4", 25.0, 20.0);
    run.Candidates.push_back(ScriptedCandidate(FailedName, 56, "0", 0, 0, 0, FailedMessage));
    return run;
}

// The fixture with VAM_SSE2_7_a 10 % faster on Bench 1, RUK_SSE2_1_a 0.1 % slower on Bench 1
// (inside the err%) and the reference 5 % slower on Bench 2.
inline RunResults ChangedChartRunFixture() {
    RunResults run = ChartRunFixture();
    for (CandidateResult& c : run.Candidates) {
        std::optional<WorkloadResult>& bench1 = c.Workloads[Workload::Bench1];
        std::optional<WorkloadResult>& bench2 = c.Workloads[Workload::Bench2];
        if (c.Name == "UpperCase_VAM_SSE2_7_a") bench1 = ScriptedResult(19, 14.1 * 0.9, 0.002, Bench1CallsPerRepetition);
        if (c.Name == "UpperCase_RUK_SSE2_1_a") bench1 = ScriptedResult(21, 14.5 * 1.001, 0.002, Bench1CallsPerRepetition);
        if (c.Name == "UpperCase_RTL_IA32_1") bench2 = ScriptedResult(88, 60.0 * 1.05, 0.002, Bench2CallsPerRepetition);
    }
    return run;
}

}  // namespace casewright::testing
