/*
 * Settles which candidates a Rank compares, then runs it and leaves its record on disk. An order
 * for the fastest candidates comes from earlier benchmark JSON files, tried from newest to oldest,
 * and only when none serves does a one-round scan time the candidates first. Scan and Rank both go
 * through RunRank, with a worker timer when the settings name a program and without one otherwise.
 * The fault note is built from the finished result alone.
 */
#include "benchmark/RankSession.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "benchmark/RankWorker.h"
#include "platform/Error.h"
#include "platform/RunContext.h"
#include "results/BenchmarkJson.h"
#include "results/ChartData.h"
#include "results/RankJson.h"
#include "results/RunWarnings.h"
#include "strings/CountedString.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

// A bare file name has an empty parent path, which could not be listed, so it becomes the current
// directory: "a.txt" gives ".", "out/a.txt" gives "out".
std::string DirectoryOf(const std::string& fileName) {
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The benchmark JSON files of this machine beside its benchmark result file, newest first.
std::vector<std::string> BenchmarkJsonFilesNewestFirst(const std::string& benchmarkFileName) {
    const std::string directory = DirectoryOf(benchmarkFileName);
    const std::string resultName = std::filesystem::path(benchmarkFileName).filename().string();
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a directory that cannot be opened yields no entries instead of an
    // exception; the empty list then leads the caller to its scan.
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        if (IsBenchmarkJsonFileName(name, resultName) && item.is_regular_file(error)) names.push_back(name);
    }
    // The stamp yyyymmdd-hhmmss sorts by time as text.
    std::sort(names.rbegin(), names.rend());
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((std::filesystem::path(directory) / name).string());
    return paths;
}

}  // namespace

std::vector<RankMember> GatherRankMembers(const RankSet& set, const std::string& benchmarkFileName,
                                          const RankRunSettings& scan, RankMembersSource* source,
                                          const std::function<bool()>& stopRequested) {
    if (set.Kind != RankSetKind::Fastest) return MembersOfSet(set);
    RankMembersSource found;
    for (const std::string& file : BenchmarkJsonFilesNewestFirst(benchmarkFileName)) {
        try {
            const PerWorkload<std::vector<std::string>> names = FastestNamesOfFile(file);
            // Caught by the handler below, so a file without names for either workload is passed
            // over; names for just one workload are enough.
            if (names[Workload::Bench1].empty() && names[Workload::Bench2].empty()) throw Error("it holds no candidate");
            found.File = file;
            if (source) *source = found;
            return FastestMembers(names, set.Count);
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing about the file, so no older one is tried.
            throw;
        } catch (const std::exception& error) {
            // A file cut short by a full disk or a kill, or damaged otherwise, does not stop
            // the Rank: the next older one orders the candidates.
            std::error_code sizeError;
            const std::string message = ErrorMessage(error);
            // Size is asked first, and a failed size query falls through to the message. The
            // prefix must stand at position 0: "Cannot open x" counts as unreadable, "x: Cannot
            // open" as damaged.
            const char* what = std::filesystem::file_size(file, sizeError) == 0 && !sizeError ? "it is empty"
                               : message.rfind("Cannot ", 0) == 0                          ? "it cannot be read"
                                                                                           : "it is damaged";
            found.PassedOver.push_back("passed over " + file + ": " + what);
        }
    }
    // Handed out before the scan, so the caller has the passed-over lines even if the scan throws.
    if (source) *source = found;
    RankRunSettings once = scan;
    // RunRounds then ends after its first timed round, before any check for resolved pairs.
    once.MaxRounds = 1;
    const std::vector<RankMember> all = MembersOfSet(RankSet{});
    RankCallbacks callbacks;
    callbacks.StopRequested = stopRequested;
    std::optional<WorkerRoundTimer> workers;
    if (!scan.Worker.empty()) workers.emplace(scan.Worker, all, once, stopRequested);
    return FastestMembers(FastestNamesOfRank(RunRank(all, once, callbacks, workers ? &*workers : nullptr)), set.Count);
}

RankOutcome RunRankBeside(const std::vector<RankMember>& members, const RankRunSettings& settings,
                          const RankCallbacks& callbacks, const std::string& benchmarkFileName,
                          const std::string& executablePath) {
    const std::time_t start = std::time(nullptr);
    RunContext context = StartRunContext(RealSystemReadings(), CounterFrequency,
                                         StringBytes(ProgramVersionText().Get()), false);
    std::optional<WorkerRoundTimer> workers;
    // Timer and RunRank get the same members, because round times are matched to members by
    // position.
    if (!settings.Worker.empty()) workers.emplace(settings.Worker, members, settings, callbacks.StopRequested);
    // If no round could be timed this throws, and no JSON file is written.
    RankOutcome outcome{RunRank(members, settings, callbacks, workers ? &*workers : nullptr), {}};
    FinishRunContext(context, RealSystemReadings());
    // The warnings are drawn from the finished context and stored in it before the export context
    // is made from it.
    context.Warnings = RunContextWarnings(context);
    outcome.Rank.Warnings = context.Warnings;
    ExportContext exportContext = CurrentExportContext(executablePath, context, start);
    exportContext.CpuDescription = StringBytes(CpuDescriptionText().Get());
    outcome.JsonFile = WriteRankJsonBeside(benchmarkFileName, outcome.Rank, exportContext);
    return outcome;
}

std::string RankFaultNote(const RankResult& rank) {
    std::string note;
    for (const std::string& fault : rank.WorkerFaults) note += "Worker fault: " + fault + ".\n";
    // Two faults are tolerated, so this sentence normally follows three fault lines; a Rank
    // stopped after one fault gets that line alone.
    if (rank.End == RankEnd::WorkerFailed)
        note += "The Rank ended after " + std::to_string(rank.WorkerFaults.size()) +
                " worker faults; the table holds the " + std::to_string(rank.Rounds) +
                (rank.Rounds == 1 ? " round" : " rounds") + " done before.\n";
    return note;
}

}  // namespace casewright
