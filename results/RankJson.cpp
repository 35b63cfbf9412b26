/*
 * Turns a finished Rank into the benchmark record and writes that record as JSON. RankRecords
 * starts from the context that RoundsRecordOf fills, then adds the resolutions, the baseline and
 * the candidates; RankJsonText hands the result to BenchmarkJsonText. The two writers differ in
 * the name alone: one replaces the file at a given path, the other makes a name from the benchmark
 * file's name and the local time. Apart from the spread of the rounds, the statistics are taken
 * over from the RankResult as they stand.
 */
#include "results/RankJson.h"

#include <algorithm>
#include <ctime>

#include "platform/Files.h"

namespace casewright {

const char* RankEndText(RankEnd end) {
    switch (end) {
        case RankEnd::Budget: return "budget";
        case RankEnd::Resolved: return "resolved";
        case RankEnd::Stopped: return "stopped";
        case RankEnd::Rounds: return "budget";
        case RankEnd::WorkerFailed: return "worker_failed";
    }
    return "";
}

WorkloadFigures RoundFigures(const WorkloadRanking& ranking, const std::vector<double>& roundNs,
                             const MedianInterval& time) {
    WorkloadFigures figures;
    figures.CallsPerRepetition = ranking.CallsPerSample;
    figures.RepetitionNs = roundNs;
    figures.BestNs = time.Median;
    figures.MedianNs = time.Median;
    // The spread is taken over the single rounds, while the median and the interval come ready
    // from the ranking, so the figures need not follow from the listed round times alone.
    figures.ErrPercent = RelativeMedianAbsoluteDeviation(roundNs);
    figures.Interval = TimeInterval{time.Low, time.High};
    return figures;
}

RunResults RankRecords(const RankResult& rank, const ExportContext& context) {
    RunResults run = RoundsRecordOf(RunKind::Rank, rank, context);
    ExportContext& c = run.Context;
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = rank.Workloads[w];
        c.WorkloadResolutionPercent[w] = ranking.ResolutionPercent;
        // RoundsRecordOf has set this to 0, so there is a value to compare with; 0.8 in one
        // workload and 1.2 in the other leave 1.2.
        c.ResolutionPercent = std::max(*c.ResolutionPercent, ranking.ResolutionPercent);
        c.Passes[w] = ranking.Passes;
        run.Baseline[w] = RoundFigures(ranking, ranking.BaselineRoundNs, ranking.Baseline);
    }
    // Fastest first by Bench 1, as the file lists them.
    for (std::size_t m : rank.Workloads[Workload::Bench1].Order) {
        const RankedMemberResult& member = rank.Members[m];
        CandidateResult& candidate = run.Candidates.emplace_back();
        candidate.Name = member.Member.Name;
        // An extra candidate's family index follows the 121's rows, in its own table's order.
        candidate.Row = member.Member.Extra ? CandidateCount + member.Member.Row : member.Member.Row;
        candidate.Digit = member.Member.Digit;
        for (Workload w : AllWorkloads) {
            const RankedWorkload& figures = member.Workloads[w];
            WorkloadResult& result = candidate.Workloads[w].emplace();
            result.Figures = RoundFigures(rank.Workloads[w], figures.RoundNs, figures.Time);
            result.NetNs = figures.NetNs;
            result.Standing = RankStanding{figures.Place, figures.Group, figures.SlowerPercent};
        }
    }
    return run;
}

std::string RankJsonText(const RankResult& rank, const ExportContext& context) {
    return BenchmarkJsonText(RankRecords(rank, context));
}

void WriteRankJson(const std::string& path, const RankResult& rank, const ExportContext& context) {
    ReplaceFile(path, RankJsonText(rank, context));
}

std::string WriteRankJsonBeside(const std::string& benchmarkFileName, const RankResult& rank,
                                const ExportContext& context) {
    // The text is built once, before a name is chosen, so a later second's name does not build it
    // again.
    return WriteStampedFile([&](const std::tm& local) { return RankJsonFileName(benchmarkFileName, local); },
                            std::time(nullptr), RankJsonText(rank, context));
}

}  // namespace casewright
