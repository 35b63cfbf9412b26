/*
 * Runs a length profile from start to saved file: it opens the run context, times the rounds here
 * or in worker processes, closes the context and writes the records as JSON.
 */
#include "benchmark/ProfileSession.h"

#include <ctime>
#include <optional>

#include "benchmark/ProfileRounds.h"
#include "benchmark/RankWorker.h"
#include "harness/Workloads.h"
#include "platform/ProgramVersion.h"
#include "platform/RunContext.h"
#include "results/RunWarnings.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

ProfileOutcome RunProfileBeside(const std::vector<RankMember>& members, const ProfileRunSettings& settings,
                                const RankCallbacks& callbacks, const std::string& benchmarkFileName,
                                const std::string& executablePath) {
    // Comes first because the context takes CounterFrequency and the timing needs it.
    KnownCounterFrequency();
    const std::time_t start = std::time(nullptr);
    RunContext context = StartRunContext(RealSystemReadings(), CounterFrequency,
                                         StringBytes(ProgramVersionText().Get()), false);
    ProfileOutcome outcome;
    if (settings.Rounds.Worker.empty()) {
        // Built once and captured by reference, so no round spends time on making strings.
        const ProfileStringSets sets(settings.Lengths);
        outcome.Profile = RunProfile(members, settings, callbacks, [&](std::uint64_t round) {
            return TimeProfileRound(members, sets, settings, round);
        });
    } else {
        // The header tells the workers the members and settings; passing EndBlock turns the rounds
        // into blocks.
        WorkerRoundTimer workers(settings.Rounds.Worker, ProfileWorkerHeader(members, settings), members.size(),
                                 settings.Lengths.size(), callbacks.StopRequested);
        outcome.Profile = RunProfile(
            members, settings, callbacks, [&](std::uint64_t round) { return workers.Samples(round); },
            [&] { workers.EndBlock(); });
    }
    FinishRunContext(context, RealSystemReadings());
    // Derived after the context is finished, and copied into the profile before ProfileRecords
    // reads it.
    context.Warnings = RunContextWarnings(context);
    outcome.Profile.Warnings = context.Warnings;
    ExportContext exportContext = CurrentExportContext(executablePath, context, start);
    exportContext.CpuDescription = StringBytes(CpuDescriptionText().Get());
    outcome.Records = ProfileRecords(outcome.Profile, exportContext);
    const std::string text = BenchmarkJsonText(outcome.Records);
    // The file name carries the time of writing, whereas the export context holds the start.
    outcome.JsonFile = WriteStampedFile(
        [&](const std::tm& local) { return ProfileJsonFileName(benchmarkFileName, local); }, std::time(nullptr), text);
    return outcome;
}

}  // namespace casewright
