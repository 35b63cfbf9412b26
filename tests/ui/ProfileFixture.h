// A length profile of three members whose fastest changes with the length: UpperCase_RUK_SSE2_2_c
// up to 15 bytes, UpperCase_CW_AVX2_1_a (which takes whole 16-byte blocks from 16 on) from 16;
// UpperCase_VAM_SSE2_6_a in between, tied with the fastest at 8 bytes. Each time per call has an
// interval of 10 % either side; members within 5 % of the one before them share its tie group.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "results/BenchmarkJson.h"

namespace casewright::testing {

inline const std::vector<std::string> ProfileFixtureMembers = {"UpperCase_RUK_SSE2_2_c", "UpperCase_VAM_SSE2_6_a",
                                                               "UpperCase_CW_AVX2_1_a"};
inline const std::vector<int> ProfileFixtureLengths = {0, 1, 8, 15, 16, 64, 4096};

// The fixture's time per call of a member at a length.
inline double ProfileFixtureNs(std::size_t member, int length) {
    switch (member) {
        case 0: return 2 + 0.2 * length;
        case 1: return length == 8 ? 3.7 : 3 + 0.3 * length;
        default: return length < 16 ? 6 + 0.02 * length : 4 + 0.01 * length;
    }
}

inline RunResults ProfileFixture() {
    RunResults run;
    run.Context.Date = "2027-01-04T12:00:00+01:00";
    run.Context.HostName = "host";
    run.Context.Executable = "casewright";
    run.Context.CpuDescription = "Test CPU";
    run.Context.Kind = RunKind::Profile;
    run.Context.Run.ProgramVersion = "3.6.5.129";
    run.Context.Seed = 7;
    run.Context.Rounds = 64;
    run.Context.Blocks = 16;
    run.Context.RankEnd = "budget";
    for (const std::string& name : ProfileFixtureMembers) {
        ProfileMember& member = run.Profile.Members.emplace_back();
        member.Name = name;
        member.Digit = "0";
    }
    for (std::size_t i = 0; i < ProfileFixtureLengths.size(); ++i) {
        const int length = ProfileFixtureLengths[i];
        ProfileLength& at = run.Profile.Lengths.emplace_back();
        at.Length = length;
        at.ResolutionPercent = 5;
        at.Passes = 10;
        WorkloadFigures base;
        base.CallsPerRepetition = 1000;
        base.BestNs = base.MedianNs = 1;
        base.RepetitionNs = {1, 1};
        at.Baseline = base;
        std::vector<std::size_t> order = {0, 1, 2};
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return ProfileFixtureNs(a, length) < ProfileFixtureNs(b, length); });
        std::size_t group = 1;
        for (std::size_t place = 0; place < order.size(); ++place) {
            const std::size_t m = order[place];
            const double ns = ProfileFixtureNs(m, length);
            if (place > 0 && ns > 1.05 * ProfileFixtureNs(order[place - 1], length)) ++group;
            WorkloadResult result;
            result.Figures.CallsPerRepetition = 1000;
            result.Figures.BestNs = result.Figures.MedianNs = ns;
            result.Figures.RepetitionNs = {ns, ns * 1.01};
            result.Figures.Interval = TimeInterval{ns * 0.9, ns * 1.1};
            result.NetNs = ns - 1;
            result.Standing = RankStanding{place + 1, group, 100 * (ns / ProfileFixtureNs(order[0], length) - 1)};
            std::vector<std::optional<WorkloadResult>>& byLength = run.Profile.Members[m].ByLength;
            byLength.resize(i + 1);
            byLength[i] = result;
        }
    }
    return run;
}

}  // namespace casewright::testing
