// A length profile without a toolkit: run inside the run context, by blocks in worker processes
// when the settings name the program, its JSON file written beside the benchmark result file.
#pragma once

#include <string>
#include <vector>

#include "results/BenchmarkJson.h"
#include "benchmark/ProfileRounds.h"
#include "results/ProfileRun.h"

namespace casewright {

// A finished profile, its record and the JSON file written of it.
struct ProfileOutcome {
    ProfileResult Profile;
    RunResults Records;
    std::string JsonFile;
};

// Runs the profile within a run context (its warnings go into the result) and writes its JSON
// file beside the benchmark result file (ProfileJsonFileName), from the rounds done however it
// ended. Runs by blocks in worker processes when settings.Rounds.Worker names the program (a
// failing worker as in a Rank); else every round here.
ProfileOutcome RunProfileBeside(const std::vector<RankMember>& members, const ProfileRunSettings& settings,
                                const RankCallbacks& callbacks, const std::string& benchmarkFileName,
                                const std::string& executablePath);

}  // namespace casewright
