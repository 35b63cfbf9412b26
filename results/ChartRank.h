// The Rank view of the chart window without a toolkit: per workload the members fastest first,
// each the record of its figures (median time per call, 95 % interval, net time, place and rank
// group); and the view's tab-separated text.
#pragma once

#include <string>
#include <vector>

#include "results/ChartData.h"
#include "results/RankRun.h"

namespace casewright {

struct RankViewWorkload {
    Workload Of = Workload::Bench1;
    // Fastest first; each has a standing and figures of the workload Of (RankViewRecord).
    std::vector<CandidateResult> Rows;
    double ResolutionPercent = 0;
    int Rounds = 0;
};

// A row's record of the view's workload.
const WorkloadResult& RankViewRecord(const RankViewWorkload& view, const CandidateResult& row);
// Its interval; a time without one spans just its median.
TimeInterval RankViewInterval(const WorkloadResult& record);

// The workloads the choice shows, Bench 1 before Bench 2, from a Rank's records (RankRecords,
// or a Rank file as read): the candidates with a standing on the workload, by their place.
std::vector<RankViewWorkload> BuildRankView(const RunResults& rank, ChartWorkload workload);
// The same for a Rank as it ran.
std::vector<RankViewWorkload> BuildRankView(const RankResult& rank, ChartWorkload workload);

// "workload\trank\tcandidate\tns/call\tci low ns\tci high ns\tnet ns\tslower %\tgroup", then a
// line per member and workload, fastest first ("-" for the group of a workload that resolved
// nothing), then what a group is (GroupRuleText) and, where a workload resolved nothing, a line
// saying so.
std::string RankViewText(const std::vector<RankViewWorkload>& view, char decimalSeparator);

}  // namespace casewright
