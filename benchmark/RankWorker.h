// A Rank run by blocks: every block of rounds is timed in a worker process of its own, the
// program started again with RankWorkerOption. The parent sends what to time and the rounds
// one at a time, and reads back each round's times; between two blocks the worker ends and a
// new one starts, with its own placement of everything in memory that the program does not
// choose (heap and stack pages, the physical memory behind them).
//
// What the worker reads, one line each:
//   rank SEED PASSES1 PASSES2 PLACE ROW...   the settings and the members by candidate row
//   round N                                  times round N; answers with one line
// and answers "times B1 B2 ... BASE1 BASE2" (each member's Bench 1 and Bench 2 ns per call in
// the members' order, then the baseline's, shortest round-trip decimals) or "error MESSAGE",
// after which it ends. It ends when its input ends. Its first round is timed twice, the first
// time unseen, so that no block's figures hold a process's cold start.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "results/RankRun.h"

namespace casewright {

class ChildProcess;

inline constexpr const char* RankWorkerOption = "--rank-worker";

// The worker's side: reads requests from `in`, answers on `out`; the exit code (0 at the end
// of the input, 1 after an error). Needs the modules started.
int RunRankWorker(std::istream& in, std::ostream& out);

// The parent's side: a RoundTimer that starts `executable` with RankWorkerOption for every
// block. Every member needs its candidate row.
class WorkerRoundTimer : public RoundTimer {
public:
    WorkerRoundTimer(std::string executable, const std::vector<RankMember>& members, const RankRunSettings& settings);
    ~WorkerRoundTimer() override;
    RoundTimes Time(std::uint64_t round) override;
    void EndBlock() override;

private:
    std::string executable_;
    std::string header_;
    std::size_t members_;
    std::unique_ptr<ChildProcess> worker_;  // the block under way's
};

// The line that tells a worker what to time; the parser of the worker's side reads it back.
std::string RankWorkerHeader(const std::vector<RankMember>& members, const RankRunSettings& settings);

}  // namespace casewright
