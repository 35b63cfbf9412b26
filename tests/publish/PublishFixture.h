// A small fleet for the published site, made of the program's own files: a machine with three
// Benchmark JSON runs on three dates of which the last is 30 % slower in one candidate's Bench 1
// (the one regression), a machine with a Rank in three tie groups, a machine with result blocks holding a failed
// benchmark and a failed validation, and a machine whose tag, processor, candidate name and
// failure message are hostile markup.
#pragma once

#include <string>

#include "store/StoreImport.h"
#include "tests/store/StoreFixtures.h"

namespace casewright::publish::testing {

using namespace casewright::store::testing;

inline constexpr char HostileName[] = "<img src=x onerror=alert(1)>";
inline constexpr char RegressedMachine[] = "SSE2_Intel_F6_M158";
inline constexpr char RegressedCandidate[] = "UpperCase_VAM_SSE2_6_a";

// The fixture's files written into `files`.
inline void WriteFleetFiles(const TemporaryDirectory& files) {
    const auto write = [&](const std::string& name, const std::string& text) { WriteText(files.File(name), text); };
    const double fast[] = {10.0, 10.1, 13.0};  // the third run 30 % slower than the median before
    const double steady[] = {30.0, 30.3, 29.8};
    const char* dates[] = {"2026-10-01T12:00:00+01:00", "2026-11-01T12:00:00+01:00", "2026-12-01T12:00:00+01:00"};
    const char* stamps[] = {"20261001-120000", "20261101-120000", "20261201-120000"};
    for (int i = 0; i < 3; ++i)
        write(std::string("UpperCase_3.6.5.129_Benchmark_") + RegressedMachine + "_" + stamps[i] + ".json",
              BenchmarkJson(dates[i], "Intel Core i7",
                            {Candidate(RegressedCandidate, "4", fast[i], 20), Candidate("UpperCase_RTL_GEN_a", "4", steady[i], 40),
                             Candidate("UpperCase_VAM_SSE2_6_b", "8", 10.5, 21)}));
    write("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261224-130000.json",
          RankJson("2026-12-24T13:00:00+01:00", "AMD Ryzen",
                   {{"UpperCase_VAM_SSE2_6_a", "4", 5.0, 4.9, 5.1, 1, 0.0}, {"UpperCase_VAM_SSE2_6_b", "8", 5.5, 5.4, 5.6, 2, 10.0},
                    {"UpperCase_VAM_SSE2_6_c", "C", 5.0, 4.95, 5.05, 2, 0.0}, {"UpperCase_VAM_SSE2_6_d", "0", 5.02, 4.9, 5.1, 3, 0.4}}));
    write("UpperCase_3.6.5.129_Benchmark_AMD_64.txt",
          ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                      {"UpperCase_RTL_GEN_a\t4\t90\t300\t390", "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999"}));
    write("UpperCase_3.6.5.129_Validation_AMD_64.txt",
          ResultBlock("validation", "12/23/26 08:00:00", "AMD Athlon 64", {"UpperCase_RTL_GEN_c\tC\tFailed"}));
    CandidateResult hostileFailure;
    hostileFailure.Name = "UpperCase_RTL_GEN_d";
    hostileFailure.Digit = "0";
    hostileFailure.Failed[Workload::Bench1] = hostileFailure.Failed[Workload::Bench2] = true;
    hostileFailure.ErrorMessage = "</script><script>window.__pwned = 2</script><!-- \"'&";
    write(std::string("UpperCase_3.6.5.129_Benchmark_") + HostileName + "_20261202-120000.json",
          BenchmarkJson("2026-12-02T12:00:00+01:00", "<script>window.__pwned = 1</script>",
                        {Candidate(HostileName, "4", 12, 24), Candidate("UpperCase_RTL_GEN_a", "4", 31, 41), hostileFailure}));
}

// The fixture imported into the store at `location` (created); every file must be added.
inline void ImportFleet(const std::string& location, const TemporaryDirectory& files) {
    WriteFleetFiles(files);
    const auto database = store::OpenResultsStore(location);
    for (const store::ImportReport& report : store::ImportPaths(*database, {files.Path().string()}))
        if (report.Outcome != store::ImportOutcome::Added) throw Error("fixture not imported: " + report.Text());
}

}  // namespace casewright::publish::testing
