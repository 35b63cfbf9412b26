// The window's Rank without a toolkit: the members of a set (fastest:N from the newest
// benchmark JSON file beside the benchmark result file, else a one-round scan), a Rank run
// inside the run context with its JSON file written beside the benchmark result file. The
// session's latest Rank, which the chart window shows, is kept by the session
// (benchmark/Session.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "results/RankReport.h"
#include "benchmark/RankRounds.h"

namespace casewright {

// Where fastest:N took its order from: a file's path, or empty for a one-round scan; and one
// line for each newer file passed over because it could not be read ("passed over FILE: ...").
struct RankMembersSource {
    std::string File;
    std::vector<std::string> PassedOver;
};

// The members of a set. fastest:N orders the candidates by the newest benchmark JSON file of
// this machine in the directory of `benchmarkFileName` that can be read (an empty, cut or
// damaged one is passed over); without one, a Rank of one round of all candidates (the `scan`
// settings with MaxRounds 1, in a worker process when scan.Worker names the program) orders them.
std::vector<RankMember> GatherRankMembers(const RankSet& set, const std::string& benchmarkFileName,
                                          const RankRunSettings& scan, RankMembersSource* source = nullptr,
                                          const std::function<bool()>& stopRequested = {});

// A finished Rank and the JSON file written of it.
struct RankOutcome {
    RankResult Rank;
    std::string JsonFile;
};

// Runs the Rank within a run context (its warnings go into the result) and writes its JSON
// file beside the benchmark result file (RankJsonFileName). Never writes the result files.
// Runs by blocks in worker processes when settings.Worker names the program; a worker that
// fails is killed, and the Rank goes on with a new one or ends (benchmark/RankWorker.h), its
// JSON file written either way from the rounds done.
RankOutcome RunRankBeside(const std::vector<RankMember>& members, const RankRunSettings& settings,
                          const RankCallbacks& callbacks, const std::string& benchmarkFileName,
                          const std::string& executablePath);

// What happened to the Rank's workers, for the lines below its table: "" when nothing did,
// else a line per fault and, when the faults ended it, one that says so.
std::string RankFaultNote(const RankResult& rank);

}  // namespace casewright
