/*
 * Chooses the candidates of a Rank, runs it and holds the latest result in one process-wide
 * session object. A run is enclosed by a run context, whose warnings are copied into the result
 * before the JSON file is written. Recording a result is a separate step left to the caller:
 * RunRankBeside does not touch the session.
 */
#include "benchmark/RankSession.h"

#include <ctime>
#include <filesystem>

#include "benchmark/RankWorker.h"
#include "platform/RunContext.h"
#include "results/BenchmarkJson.h"
#include "results/ChartData.h"
#include "results/RankJson.h"
#include "results/RunWarnings.h"
#include "strings/CountedString.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

struct Session {
    std::optional<RankResult> Rank;
    int Generation = 0;
};

Session& TheSession() {
    static Session session;
    return session;
}

std::string DirectoryOf(const std::string& fileName) {
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    // A bare file name has no parent path, so "results.txt" gives "." and the search covers the
    // current directory.
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::vector<RankMember> GatherRankMembers(const RankSet& set, const std::string& benchmarkFileName,
                                          const RankRunSettings& scan, RankMembersSource* source) {
    if (set.Kind != RankSetKind::Fastest) return MembersOfSet(set);
    const std::vector<std::string> files =
        LatestJsonFiles(DirectoryOf(benchmarkFileName), std::filesystem::path(benchmarkFileName).filename().string());
    if (!files.empty()) {
        if (source) source->File = files.back();
        // The last entry of the list is taken as the newest file, so this relies on
        // LatestJsonFiles returning oldest first.
        return FastestMembers(FastestNamesOfFile(files.back()), set.Count);
    }
    // Clears a name left from an earlier call, since an empty File tells the caller that a scan
    // gave the order.
    if (source) source->File.clear();
    RankRunSettings once = scan;
    once.MaxRounds = 1;
    return FastestMembers(FastestNamesOfRank(RunRank(MembersOfSet(RankSet{}), once)), set.Count);
}

RankOutcome RunRankBeside(const std::vector<RankMember>& members, const RankRunSettings& settings,
                          const RankCallbacks& callbacks, const std::string& benchmarkFileName,
                          const std::string& executablePath) {
    const std::time_t start = std::time(nullptr);
    RunContext context = StartRunContext(RealSystemReadings(), CounterFrequency,
                                         StringBytes(ProgramVersionText().Get()), false);
    std::optional<WorkerRoundTimer> workers;
    if (!settings.Worker.empty()) workers.emplace(settings.Worker, members, settings);
    // Without a worker program the timer pointer is null; otherwise the timer lives in this
    // function and outlasts the run that uses it.
    RankOutcome outcome{RunRank(members, settings, callbacks, workers ? &*workers : nullptr), {}};
    FinishRunContext(context, RealSystemReadings());
    context.Warnings = RunContextWarnings(context);
    // The context is finished before its warnings are derived, and they are in the result before
    // the export, so the caller and the JSON file get the same ones.
    outcome.Rank.Warnings = context.Warnings;
    ExportContext exportContext = CurrentExportContext(executablePath, context, start);
    exportContext.CpuDescription = StringBytes(CpuDescriptionText().Get());
    outcome.JsonFile = WriteRankJsonBeside(benchmarkFileName, outcome.Rank, exportContext);
    return outcome;
}

void RecordSessionRank(const RankResult& rank) {
    TheSession().Rank = rank;
    // Counts every recording, even of an equal result, so a viewer can detect a change by
    // comparing numbers.
    ++TheSession().Generation;
}

const std::optional<RankResult>& LatestSessionRank() { return TheSession().Rank; }

int SessionRankGeneration() { return TheSession().Generation; }

}  // namespace casewright
