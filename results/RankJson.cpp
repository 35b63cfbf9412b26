#include "results/RankJson.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "harness/HarnessBaseline.h"
#include "platform/Files.h"
#include "results/JsonEntryHead.h"

namespace casewright {

namespace {

using Json = nlohmann::ordered_json;

// How the Rank ended, as readers of the file (the store's import) tell its kinds apart: every
// neighbour pair resolved before the budget, the budget used up (a round limit is a budget of
// rounds), a stop by the user or a signal, or workers that failed until it could not go on.
const char* EndText(RankEnd end) {
    switch (end) {
        case RankEnd::Budget: return "budget";
        case RankEnd::Resolved: return "resolved";
        case RankEnd::Stopped: return "stopped";
        case RankEnd::Rounds: return "budget";
        case RankEnd::WorkerFailed: return "worker_failed";
    }
    return "";
}

// The fields in Google Benchmark's order, then the counters.
Json Entry(const std::string& name, int family, Workload workload, const RankResult& rank,
           const std::vector<double>& roundNs, const MedianInterval& time) {
    const WorkloadRanking& ranking = rank.Workloads[workload];
    Json entry = JsonEntryHead(name, family, workload, rank.Rounds);
    entry["iterations"] = ranking.CallsPerSample;
    entry["real_time"] = time.Median;
    entry["cpu_time"] = time.Median;
    entry["time_unit"] = "ns";
    entry["median_ns"] = time.Median;
    entry["err_pct"] = RelativeMedianAbsoluteDeviation(roundNs);
    entry["ci_low_ns"] = time.Low;
    entry["ci_high_ns"] = time.High;
    entry["repetition_times_ns"] = roundNs;
    return entry;
}

}  // namespace

std::string RankJsonText(const RankResult& rank, const ExportContext& context) {
    Json benchmarks = Json::array();
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = rank.Workloads[w];
        Json entry = Entry(BaselineName, -1, w, rank, ranking.BaselineRoundNs, ranking.Baseline);
        entry["label"] = "baseline";
        benchmarks.push_back(std::move(entry));
    }
    // Fastest first by Bench 1, each member's two workloads together, as the benchmark file
    // lists a candidate's.
    for (std::size_t m : rank.Workloads[Workload::Bench1].Order) {
        const RankedMemberResult& member = rank.Members[m];
        for (Workload w : AllWorkloads) {
            const RankedWorkload& figures = member.Workloads[w];
            Json entry = Entry(member.Member.Name, member.Member.Row, w, rank, figures.RoundNs, figures.Time);
            entry["net_ns"] = figures.NetNs;
            entry["rank_group"] = figures.Group;
            entry["rank_place"] = figures.Place;
            entry["slower_pct"] = figures.SlowerPercent;
            entry["alignment_digit"] = AlignmentDigitValue(member.Member.Digit);
            benchmarks.push_back(std::move(entry));
        }
    }
    ExportContext withWarnings = context;
    withWarnings.Run.Warnings = rank.Warnings;
    Json contextJson = Json::parse(ContextJsonText(withWarnings));
    contextJson["run_kind"] = "rank";
    contextJson["seed"] = rank.Seed;
    contextJson["rounds"] = rank.Rounds;
    contextJson["blocks"] = rank.Blocks;
    contextJson["rank_seconds"] = rank.ElapsedSeconds;
    contextJson["rank_end"] = EndText(rank.End);
    contextJson["worker_faults"] = rank.WorkerFaults;
    const double bench1 = rank.Workloads[Workload::Bench1].ResolutionPercent;
    const double bench2 = rank.Workloads[Workload::Bench2].ResolutionPercent;
    contextJson["resolution_pct"] = std::max(bench1, bench2);
    contextJson["resolution_pct_bench1"] = bench1;
    contextJson["resolution_pct_bench2"] = bench2;
    for (Workload w : AllWorkloads) {
        contextJson[std::string("rank_passes_") + (w == Workload::Bench1 ? "bench1" : "bench2")] =
            rank.Workloads[w].Passes;
    }
    Json document;
    document["context"] = std::move(contextJson);
    document["benchmarks"] = std::move(benchmarks);
    return document.dump(2) + "\n";
}

void WriteRankJson(const std::string& path, const RankResult& rank, const ExportContext& context) {
    ReplaceFile(path, RankJsonText(rank, context));
}

std::string WriteRankJsonBeside(const std::string& benchmarkFileName, const RankResult& rank,
                                const ExportContext& context) {
    return WriteStampedFile([&](const std::tm& local) { return RankJsonFileName(benchmarkFileName, local); },
                            std::time(nullptr), RankJsonText(rank, context));
}

}  // namespace casewright
