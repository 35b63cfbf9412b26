// Figures of the results store: importing 1,000 benchmark result blocks (121 lines each, ten
// blocks in each of 100 machines' files) and 1,000 Benchmark JSON files (ten per machine) into a
// fresh store, each kind on its own and both, and --best over the 100 machines. Prints the
// minimum and median of the runs, the import and the query interleaved. Run it on one core:
//   taskset -c 3 build/release/bench/bench_StoreBench [STORE]
// STORE is an SQLite file (default: one in a temporary directory, made anew for every run) or a
// postgresql: URI, whose tables are emptied before every run.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "results/BenchmarkJson.h"
#include "store/PostgresDatabase.h"
#include "store/StoreImport.h"
#include "store/StoreQueries.h"
#include "store/StoreSchema.h"

namespace {

using namespace casewright;
namespace fs = std::filesystem;

constexpr int Machines = 100;
constexpr int FilesPerMachine = 10;
constexpr int Runs = 5;

std::string Tag(int machine) { return "SSE2_Bench_F6_M" + std::to_string(machine); }

// Per machine one benchmark result file of ten blocks and ten JSON files, figures varying by
// machine and run so that every block and file is new content.
void WriteFleet(const fs::path& directory) {
    const auto& table = CandidateTable();
    for (int m = 0; m < Machines; ++m) {
        std::string text;
        for (int b = 0; b < FilesPerMachine; ++b) {
            text += "[12/" + std::to_string(b + 1) + "/26 10:00:00] Running \"casewright\" benchmark version 3.6.5.129 "
                    "with compiler settings: \"O+,Q-,R-\".\r\nOS: \"Linux\". CPU :\"CPU " + std::to_string(m) +
                    " / CPU " + std::to_string(m) + "\".\r\n";
            for (int c = 0; c < CandidateCount; ++c) {
                const int one = 100 + (c * 7 + m + b) % 97, two = 200 + (c * 5 + m * 3 + b) % 89;
                text += std::string(table[static_cast<std::size_t>(c)].Name) + "\t4\t" + std::to_string(one) + "\t" +
                        std::to_string(two) + "\t" + std::to_string(one + two) + "\r\n";
            }
            text += "\r\n";
        }
        ReplaceFile((directory / ("UpperCase_3.6.5.129_Benchmark_" + Tag(m) + ".txt")).string(), text);
        for (int f = 0; f < FilesPerMachine; ++f) {
            RunResults run;
            run.Context.Date = "2026-12-" + std::to_string(10 + f) + "T10:00:00+01:00";
            run.Context.CpuDescription = "CPU " + std::to_string(m);
            run.Context.NumCpus = 8;
            run.Context.MhzPerCpu = 3000;
            run.Context.Run.ProgramVersion = "3.6.5.129";
            for (int c = 0; c < CandidateCount; ++c) {
                CandidateResult candidate;
                candidate.Name = table[static_cast<std::size_t>(c)].Name;
                candidate.Digit = "4";
                candidate.Row = c;
                for (Workload w : AllWorkloads) {
                    WorkloadResult result;
                    const double ns = 5 + ((c * 13 + m * 7 + f) % 101) / 10.0 + (w == Workload::Bench2 ? 3 : 0);
                    result.Score = static_cast<int>(ns * 10);
                    result.Figures.CallsPerRepetition = 13500075;
                    result.Figures.BestNs = ns;
                    result.Figures.MedianNs = ns * 1.01;
                    result.Figures.ErrPercent = 0.4;
                    result.Figures.RepetitionNs.assign(8, ns * 1.01);
                    candidate.Workloads[w] = result;
                }
                run.Candidates.push_back(std::move(candidate));
            }
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "202612%02d-100000", 10 + f);
            ReplaceFile((directory / ("UpperCase_3.6.5.129_Benchmark_" + Tag(m) + "_" + stamp + ".json")).string(),
                        BenchmarkJsonText(run));
        }
    }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The minimum and median of the runs, and the target when there is one.
void Print(const char* what, std::vector<double> values, double target) {
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %8.3f s  median %8.3f s", what, values.front(), values[values.size() / 2]);
    if (target > 0) std::printf("  (target under %.1f s)", target);
    std::printf("  %zu runs\n", values.size());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string pattern = (fs::temp_directory_path() / "casewright-storebench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw Error("mkdtemp failed");
        const fs::path directory = pattern;
        const fs::path files = directory / "files";
        fs::create_directories(files);
        WriteFleet(files);
        std::printf("fleet: %d machines, %d result blocks of %d lines, %d JSON files\n", Machines,
                    Machines * FilesPerMachine, CandidateCount, Machines * FilesPerMachine);
        // The result files and the JSON files, each kind timed on its own and both together.
        std::vector<std::string> blockFiles, jsonFiles;
        for (const auto& entry : fs::directory_iterator(files))
            (entry.path().extension() == ".txt" ? blockFiles : jsonFiles).push_back(entry.path().string());
        std::sort(blockFiles.begin(), blockFiles.end());
        std::sort(jsonFiles.begin(), jsonFiles.end());
        std::vector<double> blockImports, jsonImports, imports, bests;
        for (int r = 0; r < Runs; ++r) {
            const std::string location =
                argc > 1 ? argv[1] : (directory / ("store" + std::to_string(r) + ".sqlite")).string();
            auto database = store::OpenResultsStore(location);
            // A store given by name is emptied: a server's cannot be made anew.
            // A server's is truncated, so that no dead rows of the last run are left to scan.
            if (argc > 1 && database->Dialect() == store::SqlDialect::PostgreSQL)
                database->Execute("TRUNCATE machine_figures, verdicts, results, runs, machines");
            else if (argc > 1)
                database->Execute("DELETE FROM machine_figures; DELETE FROM verdicts; DELETE FROM results; "
                                  "DELETE FROM runs; DELETE FROM machines;");
            const auto timedImport = [&](const std::vector<std::string>& paths) {
                const auto start = std::chrono::steady_clock::now();
                const auto reports = store::ImportPaths(*database, paths);
                const double seconds = Seconds(std::chrono::steady_clock::now() - start);
                for (const auto& report : reports)
                    if (report.Outcome != store::ImportOutcome::Added) throw Error("not added: " + report.Text());
                return seconds;
            };
            blockImports.push_back(timedImport(blockFiles));
            jsonImports.push_back(timedImport(jsonFiles));
            imports.push_back(blockImports.back() + jsonImports.back());
            for (int q = 0; q < 3; ++q) {
                const auto start = std::chrono::steady_clock::now();
                const store::QueryTable best = store::QueryBest(*database, {});
                bests.push_back(Seconds(std::chrono::steady_clock::now() - start));
                if (best.Rows.size() != static_cast<std::size_t>(Machines * 2 * 5)) throw Error("--best: wrong row count");
            }
        }
        Print("import 1,000 blocks (100 files)", blockImports, 0);
        Print("import 1,000 JSON files", jsonImports, 0);
        Print("import 1,000 blocks + 1,000 JSON files", imports, argc > 1 && store::IsPostgresLocation(argv[1]) ? 30 : 10);
        Print("--best over 100 machines", bests, 0.5);
        fs::remove_all(directory);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_StoreBench: %s\n", ErrorMessage(error).c_str());
        return 1;
    }
}
