// A Rank under a scripted counter: test candidates advance the counter by a cost per call, so
// every round's time, median, interval, net time, place and group is known exactly; the order
// of the members in each round, the placement of the sets, and the four ways a Rank ends.
#include "benchmark/RankRounds.h"

#include "results/RankReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "harness/HarnessBaseline.h"
#include "harness/StringPlacement.h"
#include "platform/Error.h"
#include "support/ScriptedCounter.h"

namespace {

// Ticks the test candidates have spent, and the factor the "machine" runs slower by.
std::int64_t work = 0;
std::int64_t slowdown = 1;
// Which member ran each sample, in order, and the first string each sample was given.
std::vector<char> samples;
std::vector<casewright::CountedString> firstSources;
std::vector<std::string> firstTexts;  // their text, read while the round's copy exists
// Set by every reading of the counter: the next call is a sample's first.
bool sampleStarts = false;

std::vector<std::uintptr_t> firstResults;  // the result variable's address

void Spend(char member, std::int64_t cost, casewright::CountedString source, casewright::CountedString* result) {
    if (sampleStarts) {
        firstResults.push_back(reinterpret_cast<std::uintptr_t>(result));
        samples.push_back(member);
        firstSources.push_back(source);
        firstTexts.push_back(source ? casewright::StringBytes(source) : "");
        sampleStarts = false;
    }
    work += cost * slowdown;
}

extern "C" void CostsTen(casewright::CountedString s, casewright::CountedString* r) { Spend('A', 10, s, r); }
extern "C" void CostsTenToo(casewright::CountedString s, casewright::CountedString* r) { Spend('B', 10, s, r); }
extern "C" void CostsTwelve(casewright::CountedString s, casewright::CountedString* r) { Spend('B', 12, s, r); }
extern "C" void CostsFifteen(casewright::CountedString s, casewright::CountedString* r) { Spend('C', 15, s, r); }
extern "C" void Throws(casewright::CountedString, casewright::CountedString*) {
    throw casewright::Error("out of luck");
}

}  // namespace

namespace casewright::testing {
namespace {

// Both workloads at 112425 calls per sample (1499 passes of 75 strings, 75 of 1499), and a
// counter at 1 GHz that reads the candidates' work plus 2 ticks per call for each sample:
// the baseline's per-call time is then 2 ns, a member's its cost plus 2.
constexpr std::int64_t CallsPerSample = 112425;

class WorkCounter : public ScriptedCounter {
public:
    std::int64_t Ticks() override {
        sampleStarts = true;
        return ScriptedCounter::Ticks() + work;
    }
};

class RankRun : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        workCounter.FrequencyValue = 1'000'000'000;
        workCounter.Step = 2 * CallsPerSample;
        SetBenchmarkCounter(&workCounter);
        ReadCounterFrequency();
        work = 0;
        slowdown = 1;
        samples.clear();
        firstSources.clear();
        firstTexts.clear();
        firstResults.clear();
        sampleStarts = false;
        settings.Seed = 42;
        settings.BudgetSeconds = 1e9;
        settings.Passes = {{1499, 75}};
    }
    void TearDown() override {
        SetBenchmarkCounter(nullptr);
        CounterFrequency = 0;
        WorkloadFixture::TearDown();
    }
    WorkCounter workCounter;
    RankRunSettings settings;
};

std::vector<RankMember> Members(std::initializer_list<std::pair<const char*, UpperCaseFunction>> list) {
    std::vector<RankMember> members;
    int row = 1;
    for (const auto& [name, entry] : list) members.push_back({name, row++, "0", entry});
    return members;
}

TEST_F(RankRun, ThreeMembersGiveTheirExactFiguresTiesAndPlaces) {
    settings.MaxRounds = 6;
    settings.Place = true;
    std::vector<RankProgress> progress;
    RankCallbacks callbacks;
    callbacks.Progress = [&](const RankProgress& p) {
        progress.push_back(p);
        // Rounds 3 and 6 (indices 2 and 5) run at half speed.
        slowdown = p.Round % 3 == 2 ? 2 : 1;
    };
    const RankResult result =
        RunRank(Members({{"Ten", &CostsTen}, {"TenToo", &CostsTenToo}, {"Fifteen", &CostsFifteen}}),
                settings, callbacks);

    EXPECT_EQ(result.Rounds, 6);
    EXPECT_EQ(result.End, RankEnd::Rounds);
    EXPECT_EQ(result.Seed, 42u);
    ASSERT_EQ(progress.size(), 6u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].Round, static_cast<int>(i) + 1);
        EXPECT_EQ(progress[i].Leader[Workload::Bench1], "Ten");
        EXPECT_EQ(progress[i].Leader[Workload::Bench2], "Ten");
    }

    const double TenSteadied = 22 / ((22.0 / 12 + 32.0 / 17) / 2);
    const struct {
        std::vector<double> rounds;
        double median, low, high, net;
        std::size_t place, group;
        double slower;
    } expected[] = {
        // The half-speed rounds' factor, from the other members' slowdowns, is divided out of
        // the times before their medians and intervals: Fifteen's 32 there counts as
        // 32 * 12 / 22, Ten's 22 as 22 over the mean of 22 / 12 and 32 / 17.
        // Six rounds are six blocks: a 95 % interval, but the exact test of six blocks reaches
        // p = 2/64 at best, not below 0.05 / 2, so nothing is resolved and no member has a group.
        {{12, 12, 22, 12, 12, 22}, 12, TenSteadied, 12, 10, 1, 0, 0},
        {{12, 12, 22, 12, 12, 22}, 12, TenSteadied, 12, 10, 2, 0, 0},
        {{17, 17, 32, 17, 17, 32}, 17, 17, 32.0 * 12 / 22, 15, 3, 0, 100.0 * 5 / 12},
    };
    ASSERT_EQ(result.Members.size(), 3u);
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = result.Workloads[w];
        EXPECT_EQ(ranking.Order, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_EQ(ranking.BaselineRoundNs, std::vector<double>(6, 2.0));
        EXPECT_EQ(ranking.CallsPerSample, CallsPerSample);
        ASSERT_EQ(ranking.Pairs.size(), 2u);
        EXPECT_FALSE(ranking.Pairs[0].Resolved) << "equal times every round";
        EXPECT_FALSE(ranking.Pairs[1].Resolved) << "too few blocks";
        EXPECT_FALSE(ranking.Resolvable);
        EXPECT_EQ(ranking.Blocks, 6u);
        EXPECT_EQ(ranking.MinimumBlocks, 7u);
        for (std::size_t m = 0; m < 3; ++m) {
            const RankedWorkload& figures = result.Members[m].Workloads[w];
            const auto& e = expected[m];
            EXPECT_EQ(figures.RoundNs, e.rounds) << m;
            EXPECT_DOUBLE_EQ(figures.Time.Median, e.median) << m;
            EXPECT_DOUBLE_EQ(figures.Time.Low, e.low) << m;
            EXPECT_DOUBLE_EQ(figures.Time.High, e.high) << m;
            EXPECT_DOUBLE_EQ(figures.NetNs, e.net) << m;
            EXPECT_EQ(figures.Place, e.place) << m;
            EXPECT_EQ(figures.Group, e.group) << m;
            EXPECT_NEAR(figures.SlowerPercent, e.slower, 1e-9) << m;
        }
    }

    // Each round runs the members in its own seeded order, each on Bench 1 then Bench 2.
    ASSERT_EQ(samples.size(), 6u * 3 * 2);
    std::size_t at = 0;
    for (std::uint64_t round = 0; round < 6; ++round) {
        for (std::size_t entry : RoundOrder(42, round, 3)) {
            if (entry == 3) continue;  // the baseline
            for (int workload = 0; workload < 2; ++workload) {
                EXPECT_EQ(samples[at], "ABC"[entry]) << "round " << round << " sample " << at;
                ++at;
            }
        }
    }
    // Every round places both sets and the stack anew, as drawn for it.
    ASSERT_EQ(result.Placements.size(), 6u);
    for (std::uint64_t round = 0; round < 6; ++round) {
        const RoundPlacement drawn = PlacementOf(42, round);
        for (Workload w : AllWorkloads) {
            EXPECT_EQ(result.Placements[round].Strings[w], drawn.Strings[w]);
            EXPECT_EQ(result.Placements[round].Stack[w], drawn.Stack[w]);
        }
    }
    // The result variable lies deeper by the difference of the rounds' stack depths (exactly;
    // within the 32 bytes to which the address sanitizer rounds a stack allocation).
    for (std::size_t i = 0; i < firstResults.size(); ++i) {
        const std::size_t round = i / 6;
        const Workload w = i % 2 == 0 ? Workload::Bench1 : Workload::Bench2;
        const auto deeper = static_cast<std::int64_t>(firstResults[w == Workload::Bench1 ? 0 : 1] - firstResults[i]);
        const auto drawn = static_cast<std::int64_t>(PlacementOf(42, round).Stack[w]) -
                           static_cast<std::int64_t>(PlacementOf(42, 0).Stack[w]);
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_LE(std::abs(deeper - drawn), 32) << i;
#else
        EXPECT_EQ(deeper, drawn) << i;
#endif
    }
    // Bench 1's first string is empty; a Bench 2 sample starts with a copy of the seed string.
    for (std::size_t i = 0; i < firstSources.size(); i += 2) EXPECT_EQ(firstSources[i], nullptr) << i;
    for (std::size_t i = 1; i < firstSources.size(); i += 2) {
        ASSERT_NE(firstSources[i], nullptr);
        EXPECT_NE(firstSources[i], Bench2Strings[0]) << "a copy, not the workload's own set";
        EXPECT_EQ(firstTexts[i], StringBytes(Bench2Strings[0])) << i;
        // The copy starts where the round's offset puts it (an address only: the copy is gone).
        const std::size_t round = i / 6;
        const std::size_t headerAt = (reinterpret_cast<std::uintptr_t>(firstSources[i]) - 8) % PlacementSpan;
        const std::size_t offset = PlacementOf(42, round).Strings[Workload::Bench2];
        EXPECT_GE(headerAt, offset) << i;
        EXPECT_LT(headerAt, offset + 16) << i;
    }
}

TEST_F(RankRun, WithoutPlacementEverySampleRunsTheWorkloadsOwnStringsAsBenchmarkAllDoes) {
    settings.MaxRounds = 4;
    settings.Place = false;
    const RankResult result = RunRank(Members({{"Ten", &CostsTen}, {"Fifteen", &CostsFifteen}}), settings);
    EXPECT_TRUE(result.Placements.empty());
    // Per member and round, Bench 1 then Bench 2: the workload's own first string, and the
    // result variable at one depth of the stack in every sample.
    ASSERT_EQ(firstSources.size(), 4u * 2 * 2);
    for (std::size_t i = 0; i < firstSources.size(); ++i) {
        const Workload w = i % 2 == 0 ? Workload::Bench1 : Workload::Bench2;
        EXPECT_EQ(firstSources[i], WorkloadStrings(w).front()) << i;
        EXPECT_EQ(firstResults[i], firstResults[i % 2]) << i;
    }
}

TEST_F(RankRun, PlacementsAreMultiplesOfSixteenBelowFourKiBAndFollowTheSeed) {
    std::map<std::size_t, int> seen;
    for (std::uint64_t round = 0; round < 200; ++round) {
        const RoundPlacement placement = PlacementOf(7, round);
        for (Workload w : AllWorkloads) {
            for (std::size_t offset : {placement.Strings[w], placement.Stack[w]}) {
                EXPECT_EQ(offset % PlacementStep, 0u);
                EXPECT_LT(offset, PlacementSpan);
            }
        }
        ++seen[placement.Strings[Workload::Bench1]];
    }
    EXPECT_GT(seen.size(), 120u) << "200 draws over the 256 places";
    const RoundPlacement a = PlacementOf(7, 3);
    const RoundPlacement b = PlacementOf(7, 3);
    const RoundPlacement c = PlacementOf(8, 3);
    EXPECT_EQ(a.Stack[Workload::Bench2], b.Stack[Workload::Bench2]);
    EXPECT_NE(a.Strings[Workload::Bench1], a.Strings[Workload::Bench2]);
    EXPECT_NE(a.Strings[Workload::Bench1], c.Strings[Workload::Bench1]);
}

TEST_F(RankRun, EndsWhenEveryPairIsResolved) {
    settings.MaxRounds = 50;
    // With constant ratios, five rounds give p = 0.025 per pair, not enough for Holm's
    // correction over two pairs; ten rounds give 0.0016.
    const RankResult result = RunRank(
        Members({{"Fifteen", &CostsFifteen}, {"Ten", &CostsTen}, {"Twelve", &CostsTwelve}}), settings);
    EXPECT_EQ(result.End, RankEnd::Resolved);
    EXPECT_EQ(result.Rounds, 10);
    for (Workload w : AllWorkloads) {
        EXPECT_EQ(result.Workloads[w].Order, (std::vector<std::size_t>{1, 2, 0}));
        EXPECT_EQ(result.Members[0].Workloads[w].Group, 3u);
        EXPECT_EQ(result.Members[2].Workloads[w].Group, 2u);
        EXPECT_EQ(result.Members[0].Workloads[w].RoundNs.size(), 10u);
    }
}

TEST_F(RankRun, SevenRoundsOfThreeResolveWhatSixCouldNot) {
    settings.MaxRounds = 7;
    const RankResult result =
        RunRank(Members({{"Ten", &CostsTen}, {"TenToo", &CostsTenToo}, {"Fifteen", &CostsFifteen}}), settings);
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = result.Workloads[w];
        EXPECT_TRUE(ranking.Resolvable);
        EXPECT_FALSE(ranking.Pairs[0].Resolved);
        EXPECT_TRUE(ranking.Pairs[1].Resolved);
        EXPECT_EQ(result.Members[0].Workloads[w].Group, 1u);
        EXPECT_EQ(result.Members[1].Workloads[w].Group, 1u);
        EXPECT_EQ(result.Members[2].Workloads[w].Group, 2u);
    }
}

// A Rank stopped after two rounds, the second at half speed: its intervals are the rounds'
// range (never without width), it resolves nothing, shows no groups and says why.
TEST_F(RankRun, AStoppedShortRankSaysWhatItCouldNotResolve) {
    int asked = 0;
    RankCallbacks callbacks;
    callbacks.Progress = [&](const RankProgress&) { slowdown = 2; };
    callbacks.StopRequested = [&] { return ++asked == 2; };
    RankResult result = RunRank(Members({{"Ten", &CostsTen}, {"Fifteen", &CostsFifteen}}), settings, callbacks);
    EXPECT_EQ(result.End, RankEnd::Stopped);
    ASSERT_EQ(result.Rounds, 2);
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = result.Workloads[w];
        EXPECT_FALSE(ranking.Resolvable);
        EXPECT_EQ(ranking.Blocks, 2u);
        EXPECT_EQ(ranking.MinimumBlocks, 6u);
        EXPECT_FALSE(ranking.Pairs[0].Resolved);
        const RankedWorkload& ten = result.Members[0].Workloads[w];
        const RankedWorkload& fifteen = result.Members[1].Workloads[w];
        EXPECT_EQ(ten.RoundNs, (std::vector<double>{12, 22}));
        EXPECT_EQ(ten.Time.Low, 12);
        EXPECT_EQ(ten.Time.High, 22);
        EXPECT_EQ(fifteen.Time.Low, 17);
        EXPECT_EQ(fifteen.Time.High, 32);
        EXPECT_EQ(ten.Group, 0u);
        EXPECT_EQ(fifteen.Group, 0u);
        EXPECT_DOUBLE_EQ(ten.NetNs, 15);
    }
    result.ElapsedSeconds = 0.5;
    const std::string table = RankTableText(result, '.');
    EXPECT_NE(table.find("baseline 2.000 ns/call; too few blocks to resolve anything: 2 blocks of rounds, 2 candidates "
                         "need 6; the intervals are the rounds' range, and there are no groups\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("   1  Ten         17.000   12.000 -  22.000   15.000    0.0 %      -\n"), std::string::npos)
        << table;
    EXPECT_EQ(table.find("are resolved"), std::string::npos) << table;
    EXPECT_EQ(table.find("A group is"), std::string::npos) << table;
}

TEST_F(RankRun, AStopAfterARoundKeepsWhatWasGathered) {
    int asked = 0;
    RankCallbacks callbacks;
    callbacks.StopRequested = [&] { return ++asked == 2; };
    const RankResult result =
        RunRank(Members({{"Ten", &CostsTen}, {"Fifteen", &CostsFifteen}}), settings, callbacks);
    EXPECT_EQ(result.End, RankEnd::Stopped);
    EXPECT_EQ(result.Rounds, 2);
    EXPECT_EQ(result.Members[1].Workloads[Workload::Bench2].RoundNs, (std::vector<double>{17, 17}));
    EXPECT_EQ(samples.size(), 2u * 2 * 2);
}

TEST_F(RankRun, EndsBeforeARoundWouldOverrunTheBudget) {
    // A clock that moves one second per reading: round k ends at 2k s and took 1 s.
    double now = 0;
    RankCallbacks callbacks;
    callbacks.Seconds = [&] { return now++; };
    settings.BudgetSeconds = 10;
    settings.MinRounds = 1000;
    const RankResult result = RunRank(Members({{"Ten", &CostsTen}}), settings, callbacks);
    EXPECT_EQ(result.End, RankEnd::Budget);
    EXPECT_EQ(result.Rounds, 5);
    EXPECT_DOUBLE_EQ(result.ElapsedSeconds, 10);
    EXPECT_TRUE(result.Workloads[Workload::Bench1].Pairs.empty());
    EXPECT_EQ(result.Workloads[Workload::Bench1].ResolutionPercent, 0);
}

// Answers every round with fixed times, moves the clock half a second per round, and notes
// after how many rounds each block ended.
struct BlockTimer : RoundTimer {
    double* Clock = nullptr;
    int Timed = 0;
    std::vector<int> BlockEnds;
    RoundTimes Time(std::uint64_t round) override {
        ++Timed;
        *Clock += 0.5;
        RoundTimes times;
        times.Members = {PerWorkload<double>{{10.0 + static_cast<double>(round % 2), 5}},
                         PerWorkload<double>{{12, 6}}, PerWorkload<double>{{20, 9}}};
        times.Baseline = PerWorkload<double>{{2, 1}};
        return times;
    }
    void EndBlock() override { BlockEnds.push_back(Timed); }
};

TEST_F(RankRun, ByBlocksTheFirstBlockSetsTheLengthOfTheOthersAndTheBudgetEndsAtABlocksEnd) {
    const auto members = Members({{"A", &CostsTen}, {"B", &CostsTen}, {"C", &CostsTen}});
    settings.MinRounds = 1000;  // no end by resolution
    const struct {
        const char* what;
        int stopAfter;  // rounds; 0: none
        std::vector<int> blockEnds;
        RankEnd end;
    } cases[] = {
        // A 64 s budget: the first block lasts 2 s after its first round (5 rounds of 0.5 s),
        // every later one 5 rounds; after 25 blocks (62.5 s) another would end past 64 s.
        {"to the budget", 0, {}, RankEnd::Budget},
        // A stop after round 7 ends the second block there; it still counts.
        {"stopped", 7, {5, 7}, RankEnd::Stopped},
    };
    for (const auto& c : cases) {
        double clock = 0;
        BlockTimer timer;
        timer.Clock = &clock;
        RankCallbacks callbacks;
        callbacks.Seconds = [&] { return clock; };
        int rounds = 0;
        callbacks.StopRequested = [&] { return ++rounds == c.stopAfter; };
        settings.BudgetSeconds = 64;
        const RankResult result = RunRank(members, settings, callbacks, &timer);
        std::vector<int> expected = c.blockEnds;
        if (expected.empty())
            for (int k = 1; k <= 25; ++k) expected.push_back(5 * k);
        EXPECT_EQ(timer.BlockEnds, expected) << c.what;
        EXPECT_EQ(result.End, c.end) << c.what;
        EXPECT_EQ(result.Rounds, expected.back()) << c.what;
        EXPECT_EQ(result.Blocks, expected.size()) << c.what;
        // The times are the timer's: C is slower than A in every block.
        EXPECT_EQ(result.Workloads[Workload::Bench1].Order, (std::vector<std::size_t>{0, 1, 2})) << c.what;
    }
}

TEST_F(RankRun, ErrorsNameTheirCause) {
    const auto messageOf = [&](const std::vector<RankMember>& members) {
        try {
            RunRank(members, settings);
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(messageOf({}), "No candidates to rank");
    EXPECT_EQ(messageOf(Members({{"Ten", &CostsTen}, {"Unlucky", &Throws}})), "Unlucky: out of luck");
    CounterFrequency = 0;
    EXPECT_EQ(messageOf(Members({{"Ten", &CostsTen}})), "QueryPerformanceFrequency failed");
}

// Each member through a loop of its own, the one Benchmark All times it through: the 121 by
// row, the baseline after them, the extra rows after the baseline.
TEST(RankTimingLoop, EveryMemberThroughBenchmarkAllsLoopOfItsOwn) {
    const VectorSupport both{true, true};
    const std::vector<RankMember> members = MembersOfSet(RankSet{RankSetKind::AllAndExtra, 0, {}}, both);
    std::set<std::size_t> loops{BaselineTimingLoop};
    for (std::size_t i = 0; i < members.size(); ++i) {
        loops.insert(RankTimingLoop(members[i], i));
        EXPECT_EQ(RankTimingLoop(members[i], i), TimingLoopOf(members[i].Entry)) << "not Benchmark All's loop: " << members[i].Name;
    }
    EXPECT_EQ(BaselineTimingLoop, TimingLoopOf(&HarnessBaseline));
    EXPECT_EQ(loops.size(), members.size() + 1);
    EXPECT_LT(*loops.rbegin(), TimingLoopCount);
    EXPECT_EQ(RankTimingLoop(MemberOfRow(7), 0), 7u);
    EXPECT_EQ(RankTimingLoop(MemberOfExtraRow(0), 3), BaselineTimingLoop + 1);
}

}  // namespace
}  // namespace casewright::testing
