// A Rank's record: its members, the figures each member's rounds give (medians with
// intervals, net times, places and tie groups, by the statistics of results/RankStatistics.h),
// the rankings, what the run saw of the machine and how it ended. The rounds are timed in the
// layer that measures (benchmark/RankRounds.h); RankRounds turns rounds already timed into
// these figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "candidates/UpperCaseFunction.h"
#include "harness/Workloads.h"
#include "results/RankStatistics.h"
#include "results/RunFigures.h"

namespace casewright {

// Passes of one sample, per workload; see RankFigureSettings::Passes.
inline constexpr int RankBench1Passes = 2500;
inline constexpr int RankBench2Passes = 50;

// Calls of one sample of a workload: its strings, `passes` times.
std::int64_t RankCallsPerSample(Workload workload, int passes);

// A candidate taking part: one of the 121 or of the extra table.
struct RankMember {
    std::string Name;
    int Row = -1;       // its row in its table (the candidate table, or the extra table where Extra); -1 for none
    std::string Digit;  // the alignment digit, "" when unknown
    UpperCaseFunction Entry = nullptr;
    bool Extra = false;  // Row is a row of the extra table
};

// What the figures of a Rank's rounds are taken with: the seed every interval resamples from,
// the passes of one sample, the statistics. The run's own settings (its budget, rounds,
// placement and worker processes) add to these in benchmark/RankRounds.h.
struct RankFigureSettings {
    std::uint64_t Seed = 1;
    // Passes of one sample. A round's members share whatever the machine does while the round
    // runs, so shorter samples pair more closely and give more rounds in the same time, until
    // a sample's fixed costs (a cold start of the member's code and branch history after
    // another member) weigh. Measured on the build machine (load about 8, three fast members,
    // equal time of about 1.9 s each): 10000 and 200 passes (3 to 12 ms a sample) resolved
    // 0.48 % in 40 rounds; 2500 and 50 passes (1 to 3 ms) 0.27 % in 160 rounds; 1250 and 25
    // 0.26 % in 320. The per-round spread grows only by a tenth from 10 ms to 2.5 ms samples
    // while four times the rounds halve the interval, so these are the shortest that still
    // gain. The slowest candidate's samples take about 6 ms (Bench 1) and 9 ms (Bench 2), and
    // a round of all 121 candidates about 0.6 s.
    PerWorkload<int> Passes{{RankBench1Passes, RankBench2Passes}};
    RankSettings Statistics;  // resamples and level; the bootstrap seed is Seed
};

// One member's figures of one workload.
struct RankedWorkload {
    std::vector<double> RoundNs;  // ns per call of each round, in round order
    MedianInterval Time;          // median over the blocks and its 95 % interval (RankMembers)
    // The median over rounds of the time less that round's baseline, taken as 0 when it comes
    // out below 0 without the blocks resolving it below 0 (RankRounds).
    double NetNs = 0;
    std::size_t Place = 0;        // 1 for the fastest
    std::size_t Group = 0;        // rank group, 1 for the fastest; 0 when nothing is resolved
    double SlowerPercent = 0;     // median time against the fastest member's, in %
    // The member it was placed against (RankedMember::Leader), the 95 % interval of the ratio
    // to it, and whether they are resolved apart.
    std::size_t Leader = 0;
    MedianInterval LeaderRatio;
    bool ApartFromLeader = false;
};

// What the run saw of the machine per workload: rounds whose machine-wide factor (the median
// over the members of a round's time against the member's median) lay more than
// DisturbedRoundPercent off the typical round's, and how far the baseline's block medians
// spread ((max - min) / median, in %).
inline constexpr double DisturbedRoundPercent = 5;
struct RankDisturbance {
    int DisturbedRounds = 0;
    double BaselineDriftPercent = 0;
};

struct RankedMemberResult {
    RankMember Member;
    PerWorkload<RankedWorkload> Workloads;
};

// The ranking of one workload.
struct WorkloadRanking {
    std::vector<std::size_t> Order;  // member indices, fastest first
    std::vector<AdjacentPair> Pairs;  // Pairs[i] between Order[i] and Order[i + 1]
    double ResolutionPercent = 0;     // 0 with fewer than two members
    std::vector<double> BaselineRoundNs;
    MedianInterval Baseline;
    int Passes = 0;
    std::int64_t CallsPerSample = 0;
    std::size_t Blocks = 0;         // blocks of rounds compared
    std::size_t MinimumBlocks = 0;  // blocks needed before a pair can be resolved
    bool Resolvable = true;         // Blocks >= MinimumBlocks
    RankDisturbance Disturbance;
};

// How a Rank ended: at its time budget, with every neighbour pair resolved (a one-member Rank
// after a few rounds: it has nothing to resolve), by a stop request, at its round limit, or
// when its worker processes failed more often than it tolerates.
enum class RankEnd { Budget, Resolved, Stopped, Rounds, WorkerFailed };

// Where a round's samples of each workload lie, modulo 4 KiB: the set's first string and the
// depth of the stack (harness/StringPlacement.h). Every member of the round gets the same.
struct RoundPlacement {
    PerWorkload<std::size_t> Strings;
    PerWorkload<std::size_t> Stack;
};

struct RankResult {
    std::vector<RankedMemberResult> Members;  // in the order given
    PerWorkload<WorkloadRanking> Workloads;
    std::uint64_t Seed = 0;
    int Rounds = 0;
    double ElapsedSeconds = 0;
    RankEnd End = RankEnd::Budget;
    std::vector<RoundPlacement> Placements;  // per round; empty when not placed
    std::vector<std::string> Warnings;    // the run context's, given by the caller
    // Blocks of consecutive rounds the pairs were compared over: the blocks a run by blocks
    // ran, else the statistics' own count.
    std::size_t Blocks = 0;
    // What went wrong with the worker processes, one text per lost round (RoundLost).
    std::vector<std::string> WorkerFaults;
};

// One round's times over any number of sets of strings (a Rank's two workloads, a profile's
// lengths): per member and set, and the baseline's per set, in ns per call.
struct RoundSamples {
    std::vector<std::vector<double>> Members;  // [member][set]
    std::vector<double> Baseline;               // [set]
};

// The rounds of a run so far: per member, set and round, and the baseline's per set and round.
struct RoundSeries {
    std::vector<std::vector<std::vector<double>>> Members;
    std::vector<std::vector<double>> Baseline;
};

// The ranking of the members on one set of strings, given each member's time per round and the
// baseline's (as RankRounds ranks each workload): its WorkloadRanking without passes, and each
// member's figures in the members' order.
struct SetRanking {
    WorkloadRanking Ranking;
    std::vector<RankedWorkload> Members;
};
SetRanking RankOneSet(const std::vector<std::vector<double>>& times, const std::vector<double>& baselineNs,
                      const RankSettings& statistics);
// The statistics' settings of a run: its own, with the bootstrap seeded by the run's seed.
RankSettings RoundStatistics(const RankFigureSettings& settings);

// The figures of rounds already timed: rankings, intervals, net times, places. `roundNs` holds
// per member and workload the ns per call of each round, `baselineNs` the baseline's; every
// member the same rounds. The building block of RunRank (benchmark/RankRounds.h), public so
// that other callers can rank rounds they hold.
RankResult RankRounds(const std::vector<RankMember>& members,
                      const std::vector<PerWorkload<std::vector<double>>>& roundNs,
                      const PerWorkload<std::vector<double>>& baselineNs, const RankFigureSettings& settings);

}  // namespace casewright
