// The Rank view of the chart window without a toolkit: per workload the members fastest first,
// each with its median time per call, 95 % interval, net time, place and rank group; and the
// view's tab-separated text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results/ChartData.h"
#include "results/RankRun.h"

namespace casewright {

struct RankViewRow {
    std::string Name;
    double MedianNs = 0;
    double LowNs = 0;
    double HighNs = 0;
    double NetNs = 0;
    double SlowerPercent = 0;
    std::size_t Place = 0;
    std::size_t Group = 0;
};

struct RankViewWorkload {
    Workload Of = Workload::Bench1;
    std::vector<RankViewRow> Rows;  // fastest first
    double ResolutionPercent = 0;
    int Rounds = 0;
};

// The workloads the choice shows, Bench 1 before Bench 2.
std::vector<RankViewWorkload> BuildRankView(const RankResult& rank, ChartWorkload workload);

// "workload\trank\tcandidate\tns/call\tci low ns\tci high ns\tnet ns\tslower %\tgroup", then a
// line per member and workload, fastest first ("-" for the group of a workload that resolved
// nothing), then what a group is (GroupRuleText) and, where a workload resolved nothing, a line
// saying so.
std::string RankViewText(const std::vector<RankViewWorkload>& view, char decimalSeparator);

}  // namespace casewright
