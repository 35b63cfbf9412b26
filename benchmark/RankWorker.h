// A Rank run by blocks: every block of rounds is timed in a worker process of its own, the
// program started again with RankWorkerOption. The parent sends what to time and the rounds
// one at a time, and reads back each round's times; between two blocks the worker ends and a
// new one starts, with its own placement of everything in memory that the program does not
// choose (heap and stack pages, the physical memory behind them).
//
// What the worker reads, one line each:
//   rank SEED PASSES1 PASSES2 PLACE MEMBER...   the settings and the members: one of the 121 by
//                                               its row, an extra candidate as +NAME
//   profile SEED PLACE COUNT LENGTH... MEMBER... a length profile's (benchmark/ProfileRounds.h)
//   round N                                  times round N; answers with one line
// and answers "times B1 B2 ... BASE1 BASE2" (each member's Bench 1 and Bench 2 ns per call in
// the members' order, then the baseline's; for a profile each member's at every length, then
// the baseline's; shortest round-trip decimals) or "error MESSAGE",
// after which it ends. It ends when its input ends. Its first round is timed twice, the first
// time unseen, so that no block's figures hold a process's cold start.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "benchmark/ProfileRounds.h"
#include "benchmark/RankRounds.h"

namespace casewright {

class ChildProcess;

inline constexpr const char* RankWorkerOption = "--rank-worker";

// The worker's side: reads requests from `in`, answers on `out`; the exit code (0 at the end
// of the input, 1 after an error). Needs the modules started.
int RunRankWorker(std::istream& in, std::ostream& out);

// How long the parent waits for a worker's round before it kills the worker: a multiple of the
// longest round answered so far (a worker's first round, which holds its start-up and a round
// timed unseen, against the longest first round), never less than a floor, and before any
// worker has answered a first round, the start floor. After a stop request a round under way
// gets the stop's grace at most.
struct WorkerDeadlines {
    double Multiple = 10;
    double FloorSeconds = 10;
    double StartSeconds = 30;
    double StopGraceSeconds = 3;
};

// The parent's side: a RoundTimer that starts `executable` with RankWorkerOption for every
// block (and "--memory-manager NAME" when the program runs with a chosen memory manager). Every
// member needs its row in its table. A worker that ends, answers what is no round or gives no
// answer within its deadline is killed and its round lost (RoundLost, "worker 2 killed by
// signal 9 (Killed) after round 41", "worker 3 gave no answer within 12 s, killed"); the next
// round starts a new worker. A worker's own error ("error MESSAGE") is raised as an Error.
class WorkerRoundTimer : public RoundTimer {
public:
    WorkerRoundTimer(std::string executable, const std::vector<RankMember>& members, const RankRunSettings& settings,
                     std::function<bool()> stopRequested = {}, WorkerDeadlines deadlines = {});
    // Workers that answer `header` (RankWorkerHeader, ProfileWorkerHeader) with `sets` times per
    // member and the baseline's.
    WorkerRoundTimer(std::string executable, std::string header, std::size_t members, std::size_t sets,
                     std::function<bool()> stopRequested = {}, WorkerDeadlines deadlines = {});
    ~WorkerRoundTimer() override;
    RoundTimes Time(std::uint64_t round) override;
    // The round's times over the header's sets (Time gives them as a Rank's workloads).
    RoundSamples Samples(std::uint64_t round);
    void EndBlock() override;
    // The process id of the worker of the block under way; -1 between blocks.
    pid_t WorkerId() const;
    // Workers started so far.
    int Workers() const { return started_; }

private:
    std::string executable_;
    std::vector<std::string> arguments_;
    std::string header_;
    std::size_t members_;
    std::size_t sets_;
    std::function<bool()> stopRequested_;
    WorkerDeadlines deadlines_;
    std::unique_ptr<ChildProcess> worker_;  // the block under way's
    int started_ = 0;
    bool firstRound_ = true;     // the worker under way has answered no round yet
    double longestFirst_ = 0;    // seconds of the longest first round answered
    double longestRound_ = 0;    // seconds of the longest later round answered
    [[noreturn]] void Lose(const std::string& what, std::uint64_t round);
};

// The line that tells a worker what to time; the parser of the worker's side reads it back.
std::string RankWorkerHeader(const std::vector<RankMember>& members, const RankRunSettings& settings);
std::string ProfileWorkerHeader(const std::vector<RankMember>& members, const ProfileRunSettings& settings);

}  // namespace casewright
