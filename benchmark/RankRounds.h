// Timing a Rank: interleaved rounds over a set of candidates and the harness baseline. Each
// round times every member and the baseline once on each workload, in a new seeded order and
// over a new placement of the string sets in memory, so that what disturbs the machine for a
// while, and where this process happened to put its strings, falls on all members alike and
// shows in the spread over rounds. Run by blocks (a RoundTimer), consecutive rounds form blocks
// that each run in a process of their own, so that what differs from one process to the next
// (one candidate against another can differ by a tenth between two processes and stay so for
// the whole of each) shows in the spread between blocks, which the pairs are tested over. The
// figures and the record of the run are results/RankRun.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "harness/Workloads.h"
#include "platform/Error.h"
#include "results/RankRun.h"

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

// The timing loop a member is timed through, the same in every Rank and worker: the one
// Benchmark All times its function through (TimingLoopOf: a candidate's table row, the
// baseline's loop after the 121, the extra table's rows after it), and for a member of neither
// table a spare loop by its place in the set. The baseline goes through BaselineTimingLoop, as in
// Benchmark All.
std::size_t RankTimingLoop(const RankMember& member, std::size_t place);

// How a Rank is run, beside what its figures are taken with.
struct RankRunSettings : RankFigureSettings {
    double BudgetSeconds = 60;  // no round starts that would, by the last one's length, end past it
    int MinRounds = 5;   // rounds before the first check whether every pair is resolved
    int CheckEvery = 5;  // rounds at least between such checks, and at least a quarter of those done
    int MaxRounds = 0;   // 0: no limit but the budget
    // A new placement of the sets and of the stack every round (copies of the sets at seeded
    // offsets, the sample's frame at a seeded depth). Off, every sample runs the workload's own
    // strings through Benchmark All's call; measured with every candidate through its own loop,
    // either gives the same figures (docs/DESIGN.md, Ranking).
    bool Place = true;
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

// A Rank's round as samples of its two workloads, in WorkloadIndex order.
RoundSamples RoundSamplesOf(const RoundTimes& times);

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

// The settings of the quick screen before a check of whether every pair is resolved: `judged`
// without tie groups and with a tenth of `settings`' resamples (at least one).
RankRunSettings ScreenSettings(const RankRunSettings& judged, const RankRunSettings& settings);

// One entry of a round timed once: member `entry`, or the baseline where `entry` is the count
// of members, through its own timing loop over `strings` `passes` times, its frame at
// `stackBytes` when given (a placed round), and its time per call over `calls` calls. Raises
// Error naming the member (or the baseline) when its call fails.
double TimeRoundEntry(const std::vector<RankMember>& members, std::size_t entry,
                      std::span<const CountedString> strings, int passes, std::int64_t calls,
                      std::optional<std::size_t> stackBytes);

// The placement of a round: multiples of PlacementStep below 4 KiB, drawn with UniformIndex
// from a std::mt19937_64 seeded with std::seed_seq{low and high 32 bits of the seed, of the
// round, 0x504C4143} in the order Bench 1's strings, Bench 2's strings, Bench 1's stack,
// Bench 2's stack.
RoundPlacement PlacementOf(std::uint64_t seed, std::uint64_t round);

}  // namespace casewright
