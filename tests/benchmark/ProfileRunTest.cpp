// A length profile on scripted counters: members whose cost per call is a known function of the
// string's length, timed by the Rank's rounds at every length, give their exact times per length,
// the fastest and the tie groups per length, the crossovers in words and their fitted fixed cost
// and cost per byte; the members of one length are timed one after the other.
#include "benchmark/ProfileRounds.h"

#include <gtest/gtest.h>

#include "harness/LengthStrings.h"
#include "results/ProfileReport.h"
#include "results/ProfileRun.h"
#include "support/ScriptedCounter.h"

namespace {

// Ticks the test candidates have spent, and the factor the "machine" runs slower by.
std::int64_t work = 0;
std::int64_t slowdown = 1;
// The length of the first string of each sample, in order.
std::vector<int> sampleLengths;
// Raised by each counter reading and lowered by the first Spend after it, so a sample leaves one
// entry in sampleLengths however many calls it makes.
bool sampleStarts = false;

// Stands in for a candidate's running time: it adds ticks to work, which WorkCounter::Ticks
// reports. The real duration of the call plays no part, so the figures are the same on any
// machine.
void Spend(std::int64_t cost, casewright::CountedString source) {
    if (sampleStarts) {
        sampleLengths.push_back(source ? StringLength(source) : 0);
        sampleStarts = false;
    }
    work += cost * slowdown;
}

// A null string counts as length 0, so the cost formulas also hold for the empty string.
std::int64_t LengthOf(casewright::CountedString s) { return s ? StringLength(s) : 0; }

// 2 + length, 11 + length / 2 and 40 ticks per call.
extern "C" void CostsLength(casewright::CountedString s, casewright::CountedString*) { Spend(2 + LengthOf(s), s); }
// Same cost as CostsLength but a separate entry point, so two distinct members can tie exactly at
// every length.
extern "C" void CostsLengthToo(casewright::CountedString s, casewright::CountedString*) { Spend(2 + LengthOf(s), s); }
// Integer division: a string of 15 bytes costs 11 + 7 = 18 ticks. The expected times in the first
// test round the same way.
extern "C" void CostsHalf(casewright::CountedString s, casewright::CountedString*) { Spend(11 + LengthOf(s) / 2, s); }
extern "C" void CostsForty(casewright::CountedString s, casewright::CountedString*) { Spend(40, s); }

}  // namespace

namespace casewright::testing {
namespace {

// A counter at 1 GHz that reads the candidates' work: a member's time per call is its cost in
// ticks, the baseline's 0.
class WorkCounter : public ScriptedCounter {
public:
    // Both the reading before a sample and the one after it set the flag. That does no harm,
    // because only the next candidate call uses it.
    std::int64_t Ticks() override {
        sampleStarts = true;
        return ScriptedCounter::Ticks() + work;
    }
};

// Installs the scripted counter and resets the shared tallies around each test. A test changes
// settings first and then calls Run, which builds the strings from settings.Lengths.
class ProfileRun : public WorkloadFixture {
protected:
    void SetUp() override {
        WorkloadFixture::SetUp();
        // At 1 GHz one tick is one nanosecond, so costs in ticks can be compared directly with
        // times in ns. The frequency and the counter must be in place before ReadCounterFrequency.
        workCounter.FrequencyValue = 1'000'000'000;
        workCounter.Step = 0;
        SetBenchmarkCounter(&workCounter);
        ReadCounterFrequency();
        // These are globals that outlive a fixture; without the reset, samples and slowdown from
        // one test would leak into the next.
        work = 0;
        slowdown = 1;
        sampleLengths.clear();
        sampleStarts = false;
        settings.Rounds.Seed = 42;
        // A budget no run reaches, so MaxRounds decides when the run ends.
        settings.Rounds.BudgetSeconds = 1e9;
        settings.Rounds.MaxRounds = 8;
        settings.Lengths = DefaultProfileLengths();
    }
    void TearDown() override {
        // workCounter is a member of this fixture, so its pointer must be withdrawn before the
        // fixture is destroyed.
        SetBenchmarkCounter(nullptr);
        CounterFrequency = 0;
        WorkloadFixture::TearDown();
    }
    ProfileResult Run(const std::vector<RankMember>& members) {
        const ProfileStringSets sets(settings.Lengths);
        RankCallbacks callbacks;
        // Round 3 runs at half speed: the round's factor is divided out.
        callbacks.Progress = [](const RankProgress& p) { slowdown = p.Round == 2 ? 2 : 1; };
        // In the third round slowdown is 2, so the flat member spends 80 ticks per call instead of
        // 40, yet the tests still expect 40. The lambda borrows sets and members, which live until
        // RunProfile returns.
        return RunProfile(members, settings, callbacks,
                          [&](std::uint64_t round) { return TimeProfileRound(members, sets, settings, round); });
    }
    WorkCounter workCounter;
    ProfileRunSettings settings;
};

// List order fixes each member's index, and with it the letter in the group texts: the first is A,
// the second B. Rows count from 1.
std::vector<RankMember> Members(std::initializer_list<std::pair<const char*, UpperCaseFunction>> list) {
    std::vector<RankMember> members;
    int row = 1;
    for (const auto& [name, entry] : list) members.push_back({name, row++, "0", entry});
    return members;
}

// The three cost lines cross at 18 bytes (Linear and Half), 38 (Linear and Flat) and 58 (Half and
// Flat). All the expected orders below follow from these crossings.
TEST_F(ProfileRun, ExactTimesFastestGroupsCrossoversAndFitsPerLength) {
    const ProfileResult profile =
        Run(Members({{"Linear", &CostsLength}, {"Half", &CostsHalf}, {"Flat", &CostsForty}}));
    EXPECT_EQ(profile.Rounds, 8);
    EXPECT_EQ(profile.End, RankEnd::Rounds);
    const RunResults records = ProfileRecords(profile, ExportContext{});
    const LengthProfile& p = records.Profile;
    ASSERT_EQ(p.Lengths.size(), settings.Lengths.size());
    ASSERT_EQ(p.Members.size(), 3u);
    for (std::size_t i = 0; i < p.Lengths.size(); ++i) {
        const int length = p.Lengths[i].Length;
        const double expected[] = {2.0 + length, 11.0 + length / 2, 40.0};
        for (std::size_t m = 0; m < 3; ++m) {
            const WorkloadResult& r = *p.Members[m].ByLength[i];
            EXPECT_DOUBLE_EQ(r.Figures.BestNs, expected[m]) << p.Members[m].Name << " at " << length;
            EXPECT_EQ(r.Figures.RepetitionNs.size(), 8u);
            EXPECT_EQ(r.Figures.CallsPerRepetition, LengthSampleCalls(length));
            EXPECT_DOUBLE_EQ(*r.NetNs, expected[m]) << "the baseline costs nothing here";
        }
        EXPECT_EQ(p.Lengths[i].Baseline->BestNs, 0);
        EXPECT_EQ(p.Lengths[i].Passes, LengthSamplePasses(length));
        EXPECT_EQ(p.Lengths[i].ResolutionPercent, 0) << "exact ratios: their intervals have no width";
        // Three different costs at every length: three groups, fastest first.
        const char* groups = length <= 16 ? "A | B | C" : length <= 48 ? "B | A | C" : "C | B | A";
        if (length > 16 && length < 24) groups = "";
        if (length == 24 || length == 32) groups = "B | A | C";
        // At 48 bytes the costs are 35 for Half, 40 for Flat and 50 for Linear, so Flat has
        // already passed Linear while Half still leads.
        if (length == 48) groups = "B | C | A";
        EXPECT_EQ(ProfileGroupsText(p, i), groups) << length;
        EXPECT_EQ(*FastestAt(p, i), length <= 16 ? 0u : length <= 48 ? 1u : 2u) << length;
    }
    // The words name tested lengths, not the computed crossings: the change at 18 bytes shows as
    // 16 to 24, the one at 58 as 48 to 64.
    EXPECT_EQ(ProfileCrossoverText(p), "Linear is fastest up to 16 bytes, Half from 24 to 48, Flat from 64.");

    const struct {
        double fixed, perByte;
    } fits[] = {{2, 1}, {11, 0.5}, {40, 0}};
    for (std::size_t m = 0; m < 3; ++m) {
        const std::optional<ProfileFit> fit = FitProfileMember(p, m);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->FixedNs, fits[m].fixed, 1e-6) << p.Members[m].Name;
        EXPECT_NEAR(fit->NsPerByte, fits[m].perByte, 1e-9) << p.Members[m].Name;
        EXPECT_EQ(fit->FromLength, 16);
        EXPECT_EQ(fit->Lengths, 12u) << "16 and the eleven lengths above it";
    }
    // The star marks the fastest time in a row. The 102.40 in Flat's fit line equals 4096 bytes /
    // 40 ns; Linear's 4096 / 4098 rounds to 1.00.
    const std::string text = ProfileReportText(records, '.');
    for (const char* part : {"3 candidates, 28 lengths, 8 rounds in ", "A  Linear\nB  Half\nC  Flat\n",
                             "\n     0     2.000*    11.000   40.000   A | B | C\n",
                             "\n  4096  4098.000   2059.000   40.000*  C | B | A\n",
                             "\nLinear is fastest up to 16 bytes, Half from 24 to 48, Flat from 64.\n",
                             "\nLinear         2.00   1.0000             1.00  12 lengths from 16\n",
                             "\nFlat          40.00   0.0000           102.40  12 lengths from 16\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    // Each round times the members of one length one after the other, every length once.
    const std::size_t perRound = 3 * settings.Lengths.size();
    // 28 lengths with 3 members make 84 samples per round, 672 in all. The baseline adds none, as
    // it does not go through Spend.
    ASSERT_EQ(sampleLengths.size(), 8 * perRound);
    for (std::size_t round = 0; round < 8; ++round) {
        std::vector<int> seen;
        for (std::size_t s = round * perRound; s < (round + 1) * perRound; s += 3) {
            EXPECT_EQ(sampleLengths[s], sampleLengths[s + 1]);
            EXPECT_EQ(sampleLengths[s], sampleLengths[s + 2]);
            seen.push_back(sampleLengths[s]);
        }
        // Sorting removes the order in which the round visited the lengths; the comparison
        // therefore needs settings.Lengths to be ascending.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, settings.Lengths) << "round " << round;
    }
}

TEST_F(ProfileRun, EqualMembersShareAGroupAndTheCrossoversSayWhereTheFastestIsNotResolved) {
    // None of these lengths lies where Half is fastest, so the lead passes straight from Linear to
    // Flat.
    settings.Lengths = {0, 8, 16, 64};
    const ProfileResult profile = Run(Members(
        {{"Linear", &CostsLength}, {"Half", &CostsHalf}, {"Flat", &CostsForty}, {"LinearToo", &CostsLengthToo}}));
    const LengthProfile p = ProfileRecords(profile, ExportContext{}).Profile;
    EXPECT_EQ(ProfileGroupsText(p, 0), "A D | B | C");
    EXPECT_EQ(ProfileGroupsText(p, 2), "A D | B | C");
    EXPECT_EQ(ProfileGroupsText(p, 3), "C | B | A D");
    // LinearToo ties with Linear at 0, 8 and 16 bytes, so the leader is unresolved there. At 64,
    // Flat's 40 against Half's 43 is resolved and goes unlisted.
    EXPECT_EQ(ProfileCrossoverText(p),
              "Linear is fastest up to 16 bytes, Flat from 64. Not resolved from the next at 0, 8 and 16 bytes.");
    // Two lengths from 16: the fit is theirs.
    EXPECT_EQ(FitProfileMember(p, 1)->Lengths, 2u);
}

// The costs differ at least tenfold (3 and 4 ticks against 40), but three rounds are too few to
// resolve them. The fastest is still named, with the reservation added.
TEST_F(ProfileRun, TooFewRoundsResolveNothingAndSayNoGroups) {
    settings.Rounds.MaxRounds = 3;
    settings.Lengths = {1, 2};
    const LengthProfile p =
        ProfileRecords(Run(Members({{"Linear", &CostsLength}, {"Flat", &CostsForty}})), ExportContext{}).Profile;
    EXPECT_EQ(ProfileGroupsText(p, 0), "-");
    EXPECT_EQ(ProfileCrossoverText(p),
              "Linear is fastest at every length (1 to 2 bytes). Not resolved from the next at 1 and 2 bytes.");
    // Passes only if FromLength is 1, the shorter of the two lengths.
    EXPECT_FALSE(FitProfileMember(p, 0)->FromLength != 1) << "fewer than two lengths from 16: every length";
}

TEST(ProfileText, CrossoverWords) {
    // Members by their place at each length: the fastest's index per length.
    const auto profileOf = [](const std::vector<int>& lengths, const std::vector<std::size_t>& fastest,
                              std::size_t members) {
        LengthProfile p;
        for (int length : lengths) p.Lengths.push_back({length, std::nullopt, 0, 0});
        for (std::size_t m = 0; m < members; ++m) {
            ProfileMember& member = p.Members.emplace_back();
            member.Name = std::string(1, static_cast<char>('P' + m));
            for (std::size_t i = 0; i < lengths.size(); ++i) {
                WorkloadResult& r = member.ByLength.emplace_back().emplace();
                const bool first = fastest[i] == m;
                r.Figures.BestNs = first ? 1 : 2 + static_cast<double>(m);
                // Places run from 1 without gaps: members before the fastest get 2 + m, those
                // after it 1 + m. With member 1 of three fastest, the places are 2, 1, 3.
                const std::size_t place = first ? 1 : 2 + (m < fastest[i] ? m : m - 1);
                r.Standing = RankStanding{place, place, 0};
            }
        }
        return p;
    };
    // fastest runs parallel to lengths. The cases cover a single length, the singular "byte", a
    // member that regains the lead, and lengths out of order, which the text must still report
    // ascending.
    const struct {
        std::vector<int> lengths;
        std::vector<std::size_t> fastest;
        std::size_t members;
        const char* text;
    } cases[] = {
        {{0, 4096}, {0, 0}, 1, "P is fastest at every length (0 to 4096 bytes)."},
        {{1}, {0}, 2, "P is fastest at every length (1 byte)."},
        {{1, 2}, {0, 1}, 2, "P is fastest at 1 byte, Q from 2."},
        {{0, 15, 16, 17, 64}, {0, 0, 1, 0, 1}, 2, "P is fastest up to 15 bytes, Q at 16, P at 17, Q from 64."},
        {{64, 0, 16}, {2, 0, 1}, 3, "P is fastest at 0 bytes, Q at 16, R from 64."},
    };
    for (const auto& c : cases) EXPECT_EQ(ProfileCrossoverText(profileOf(c.lengths, c.fastest, c.members)), c.text);
}

}  // namespace
}  // namespace casewright::testing
