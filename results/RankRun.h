// A Rank: interleaved rounds over a set of candidates and the harness baseline. Each round times
// every member and the baseline once on each workload, in a new seeded order and over a new
// placement of the string sets in memory, so that what disturbs the machine for a while, and
// where this process happened to put its strings, falls on all members alike and shows in the
// spread over rounds. Run by blocks (a RoundTimer), consecutive rounds form blocks that each
// run in a process of their own, so that what differs from one process to the next (one
// candidate against another can differ by a tenth between two processes and stay so for the
// whole of each) shows in the spread between blocks, which the pairs are tested over. The statistics (results/RankStatistics.h) turn the rounds into medians
// with intervals, a ranking with tie groups and the run's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseFunction.h"
#include "harness/Workloads.h"
#include "platform/Error.h"
#include "results/RankStatistics.h"
#include "results/RunFigures.h"

namespace casewright {

// Blocks a run by blocks aims at: its first block lasts this part of the budget. Each block is
// one process's sample of what differs between processes, so more blocks narrow the intervals
// until blocks grow too short to be apart from their neighbours: the machine's state that
// favours one member lasts a second or two here. Measured here (60 s Ranks of the fastest 20,
// two at once on two cores and two in a row on one, load 4 to 8): aiming at 16 blocks (13 or 14
// ran) resolved 0.36 to 1.45 %, at 32 (25 to 32 ran) 0.35 to 0.64 %; in both, no pair that two
// runs resolved was ordered the opposite way.
inline constexpr int RankRunBlocks = 32;

// The longest time budget a Rank takes, in seconds: an hour (the command line and the dialog
// refuse more).
inline constexpr double RankMaxBudgetSeconds = 3600;

// Passes of one sample, per workload; see RankRunSettings::Passes.
inline constexpr int RankBench1Passes = 2500;
inline constexpr int RankBench2Passes = 50;

// A candidate taking part: one of the 121 or of the extra table.
struct RankMember {
    std::string Name;
    int Row = -1;       // its row in its table (the candidate table, or the extra table where Extra); -1 for none
    std::string Digit;  // the alignment digit, "" when unknown
    UpperCaseFunction Entry = nullptr;
    bool Extra = false;  // Row is a row of the extra table
};

// The timing loop a member is timed through, the same in every Rank and worker: the one
// Benchmark All times its function through (TimingLoopOf: a candidate's table row, the
// baseline's loop after the 121, the extra table's rows after it), and for a member of neither
// table a spare loop by its place in the set.
inline constexpr std::size_t RankBaselineLoop = BaselineTimingLoop;  // as Benchmark All times it (TimingLoopOf)
std::size_t RankTimingLoop(const RankMember& member, std::size_t place);

struct RankRunSettings {
    double BudgetSeconds = 60;  // no round starts that would, by the last one's length, end past it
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
    int MinRounds = 5;   // rounds before the first check whether every pair is resolved
    int CheckEvery = 5;  // rounds at least between such checks, and at least a quarter of those done
    int MaxRounds = 0;   // 0: no limit but the budget
    // A new placement of the sets and of the stack every round (copies of the sets at seeded
    // offsets, the sample's frame at a seeded depth). Off, every sample runs the workload's own
    // strings through Benchmark All's call; measured, that lost power (docs/DESIGN.md, Ranking).
    bool Place = true;
    RankSettings Statistics;   // resamples and level; the bootstrap seed is Seed
    // The program that times blocks of rounds in processes of their own (benchmark/RankWorker.h)
    // where the caller runs by blocks; empty: every round in this process.
    std::string Worker;
};

// One round's times in ns per call: each member's per workload, in the members' order, and the
// baseline's.
struct RoundTimes {
    std::vector<PerWorkload<double>> Members;
    PerWorkload<double> Baseline;
};

// A round that its place could not time: the worker process died, gave no answer in time, or
// was ended by a stop while it timed. The message says which, for the Rank's record:
// "worker 3 killed by signal 9 (Killed) after round 41".
class RoundLost : public Error {
public:
    using Error::Error;
};

// Worker faults a Rank goes on after, each time with a new worker; the next one ends it.
inline constexpr int RankWorkerFaultsTolerated = 2;

// Where a run by blocks times its rounds: a block is a run of consecutive rounds in one place
// (a worker process, see benchmark/RankWorker.h). Time raises the member's error as RunRank,
// and RoundLost when the place failed; the next Time then starts a new place.
class RoundTimer {
public:
    virtual ~RoundTimer() = default;
    virtual RoundTimes Time(std::uint64_t round) = 0;
    // The block ends: the next round starts a new one.
    virtual void EndBlock() = 0;
};

// What the caller hears after every round.
struct RankProgress {
    int Round = 0;  // rounds done
    double ElapsedSeconds = 0;
    PerWorkload<std::string> Leader;  // the member with the lowest median so far
};

struct RankCallbacks {
    std::function<void(const RankProgress&)> Progress;  // after every round
    std::function<bool()> StopRequested;               // asked after every round
    std::function<double()> Seconds;  // a monotonic clock in seconds; the steady clock when empty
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

// A Rank's round as samples of its two workloads, in WorkloadIndex order.
RoundSamples RoundSamplesOf(const RoundTimes& times);

// The rounds of a run so far: per member, set and round, and the baseline's per set and round.
struct RoundSeries {
    std::vector<std::vector<std::vector<double>>> Members;
    std::vector<std::vector<double>> Baseline;
};

// What a run of interleaved rounds times and how it judges them.
struct RoundPlan {
    std::size_t Members = 0;
    std::size_t Sets = 0;
    // Times a round; raises RoundLost when its place failed, or the member's error.
    std::function<RoundSamples(std::uint64_t round)> Time;
    // Ends a block of rounds: set for a run by blocks (see RunRank), empty for one that is not.
    std::function<void()> EndBlock;
    // Whether every pair the run ranks is resolved in the rounds so far, as the statistics of
    // `judged` (over the blocks run, for a run by blocks) see them.
    std::function<bool(const RoundSeries&, const RankRunSettings& judged)> AllResolved;
    std::function<void(const RoundSeries&, int rounds, double elapsedSeconds)> Progress;  // after every round
};

struct RoundLoopOutcome {
    RoundSeries Series;
    int Rounds = 0;
    RankEnd End = RankEnd::Budget;
    double ElapsedSeconds = 0;
    std::vector<std::string> Faults;  // one text per lost round (RoundLost)
    // The settings the rounds are to be judged by: the run's, with the blocks run for a run by
    // blocks.
    RankRunSettings Judged;
};

// The rounds of RunRank for any plan: the budget, the round limit, the checks for resolution,
// blocks, lost rounds and stops as RunRank describes them. Raises an Error naming the faults
// when no round could be timed.
RoundLoopOutcome RunRounds(const RoundPlan& plan, const RankRunSettings& settings, const RankCallbacks& callbacks);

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
RankSettings RoundStatistics(const RankRunSettings& settings);

// Runs rounds until the budget, MaxRounds, every adjacent pair of both rankings resolved (checked
// after MinRounds and then every CheckEvery rounds; a single member ends there, by blocks at
// the end of the block that holds its MinRounds-th round), or a stop request; at least one
// round runs, and a stop keeps what the rounds gathered. A round lost with its worker
// (RoundLost) is recorded in WorkerFaults and timed again by a new worker; after
// RankWorkerFaultsTolerated such faults the next ends the Rank (WorkerFailed), and one during
// a stop ends it as stopped: either way with the rounds done. Without any round done the
// faults are raised as an Error. Needs the string sets and CounterFrequency.
// Errors: "QueryPerformanceFrequency failed" without a frequency, "No candidates to rank"
// without members, and a member's own error, named: "UpperCase_X_1_a: Access violation ...".
//
// With a timer the run goes by blocks: the first block lasts a RankRunBlocks-th of the budget and
// every later one as many rounds as it had, so that the blocks split the rounds evenly; checks
// for resolution and for the budget come at the ends of blocks only, and the pairs are compared
// over the blocks run. Without one, every round is timed here (TimeRankRound) and the pairs over
// the statistics' count of blocks.
RankResult RunRank(const std::vector<RankMember>& members, const RankRunSettings& settings,
                   const RankCallbacks& callbacks = {}, RoundTimer* timer = nullptr);

// Times round `round` of a Rank in this process: its placement and order from the seed, every
// member and the baseline once per workload.
RoundTimes TimeRankRound(const std::vector<RankMember>& members, const RankRunSettings& settings,
                         std::uint64_t round);

// The figures of rounds already timed: rankings, intervals, net times, places. `roundNs` holds
// per member and workload the ns per call of each round, `baselineNs` the baseline's; every
// member the same rounds. The building block of RunRank, public so that other callers can
// rank rounds they hold.
RankResult RankRounds(const std::vector<RankMember>& members,
                      const std::vector<PerWorkload<std::vector<double>>>& roundNs,
                      const PerWorkload<std::vector<double>>& baselineNs, const RankRunSettings& settings);

// The placement of a round: multiples of PlacementStep below 4 KiB, drawn with UniformIndex
// from a std::mt19937_64 seeded with std::seed_seq{low and high 32 bits of the seed, of the
// round, 0x504C4143} in the order Bench 1's strings, Bench 2's strings, Bench 1's stack,
// Bench 2's stack.
RoundPlacement PlacementOf(std::uint64_t seed, std::uint64_t round);

}  // namespace casewright
