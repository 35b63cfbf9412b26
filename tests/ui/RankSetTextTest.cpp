// The sets a Rank is asked for on the command line and in the dialog: each form, the errors
// that say what is wrong, and the extra candidates where the processor runs them.
#include "ui/RankSetText.h"

#include <gtest/gtest.h>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "platform/Error.h"
#include "results/RankReport.h"

namespace casewright::testing {
namespace {

std::string ErrorOf(const std::string& set) {
    try {
        ParseRankSet(set);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

// Keeps the members' order and any repeats, so comparing its result checks the order of a set as
// well as its contents.
std::vector<std::string> NamesOf(const std::vector<RankMember>& members) {
    std::vector<std::string> names;
    for (const RankMember& m : members) names.push_back(m.Name);
    return names;
}

TEST(RankSetText, SetsTheCommandLineNames) {
    EXPECT_EQ(ParseRankSet("all").Kind, RankSetKind::All);
    const RankSet fastest = ParseRankSet("fastest:20");
    EXPECT_EQ(fastest.Kind, RankSetKind::Fastest);
    EXPECT_EQ(fastest.Count, 20);
    // The upper limit itself is accepted; 122 is refused in the next test.
    EXPECT_EQ(ParseRankSet("fastest:121").Count, 121);
    // Only the kind is checked here. The four members such a set stands for are checked in the
    // last test, through MembersOfSet.
    const RankSet copies = ParseRankSet("copies:UpperCase_VAM_SSE2_7_c");
    EXPECT_EQ(copies.Kind, RankSetKind::Copies);
    const RankSet names = ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RTL_IA32_1,UpperCase_RUK_SSE_2_c");
    EXPECT_EQ(names.Kind, RankSetKind::Names);
    // The names stay in the order they were typed.
    EXPECT_EQ(names.Names, (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_RTL_IA32_1", "UpperCase_RUK_SSE_2_c"}));
    // A name without a comma is a list of one.
    EXPECT_EQ(ParseRankSet("UpperCase_VAM_SSE2_7_a").Names.size(), 1u);
}

TEST(RankSetText, BadSetsSayWhatIsWrong) {
    // Apart from the empty set's, each message is "--rank ", the set as typed, ": " and the
    // reason. A set that itself ends in a colon therefore shows two: "fastest:" gives "--rank
    // fastest:: N of ...".
    const struct {
        const char* set;
        const char* message;
    } cases[] = {
        {"", "--rank needs a set: all, extra, all+extra, fastest:N, copies:NAME or NAME,NAME,..."},
        {"fastest:0", "--rank fastest:0: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:122", "--rank fastest:122: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:", "--rank fastest:: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:-3", "--rank fastest:-3: N of fastest:N must be a whole number from 1 to 121"},
        {"fastest:2x", "--rank fastest:2x: N of fastest:N must be a whole number from 1 to 121"},
        {"copies:UpperCase_RTL_IA32_1", "--rank copies:UpperCase_RTL_IA32_1: \"UpperCase_RTL_IA32_1\" is no candidate with four copies (a name such as "
                             "UpperCase_VAM_SSE2_7_a or UpperCase_CW_AVX2_1)"},
        {"copies:", "--rank copies:: \"\" is no candidate with four copies (a name such as UpperCase_VAM_SSE2_7_a or "
                    "UpperCase_CW_AVX2_1)"},
        {"ALL", "--rank ALL: \"ALL\" is no candidate (the set is all, extra, all+extra, fastest:N, copies:NAME or NAME,NAME,...)"},
        {"UpperCase_RTL_IA32_1,,UpperCase_VAM_SSE2_7_a",
         "--rank UpperCase_RTL_IA32_1,,UpperCase_VAM_SSE2_7_a: \"\" is no candidate (the set is all, extra, all+extra, fastest:N, copies:NAME or "
         "NAME,NAME,...)"},
        {"UpperCase_RTL_IA32_1,UpperCase_RTL_IA32_1", "--rank UpperCase_RTL_IA32_1,UpperCase_RTL_IA32_1: \"UpperCase_RTL_IA32_1\" is named twice"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.set), c.message) << c.set;
}

// The extra candidates in a Rank's sets, on processors of scripted vector support: the sets
// take the extra candidates the processor runs, and one it does not run is refused with the
// reason the validation gives it.
TEST(RankSetText, ExtraCandidatesInTheSetsWhereTheProcessorRunsThem) {
    // The first flag stands for AVX2, the second for what the AVX512BW candidates need.
    const VectorSupport avx2{true, false};
    const VectorSupport both{true, true};
    const VectorSupport none{false, false};
    // Expected names are read from the table in its row order, so "extra" must list its members in
    // that order too.
    std::vector<std::string> avx2Extra, allExtra;
    for (const ExtraCandidateRow& row : ExtraCandidateTable()) {
        allExtra.push_back(row.Row.Name);
        if (row.Extra.Needs == VectorExtension::Avx2) avx2Extra.push_back(row.Row.Name);
    }
    std::vector<std::string> all121;
    for (const CandidateRow& row : CandidateTable()) all121.push_back(row.Name);
    // Takes `a` by value, so all121 itself is not changed; the extra names follow the 121.
    const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Shared by two cases. The copies case names the algorithm without a letter, and the refusal
    // names its first copy, the one ending in _a.
    const std::string refusedBw =
        "\"UpperCase_CW_AVX512BW_1_a\" is not available on this processor (needs AVX-512F, AVX-512BW)";
    // A copies set may name any one copy: _2_b brings in _a to _d. The unknown name is tried with
    // both flags set, so that its refusal can only come from the name and not from the processor.
    const struct {
        const char* Set;
        VectorSupport Support;
        std::vector<std::string> Members;  // empty: refused with Message
        // Empty for an accepted set, as `message` stays empty below when nothing is thrown.
        std::string Message;
    } cases[] = {
        {"extra", avx2, avx2Extra, ""},
        {"extra", both, allExtra, ""},
        {"all+extra", avx2, plus(all121, avx2Extra), ""},
        {"UpperCase_CW_AVX2_1_a,UpperCase_VAM_SSE2_7_c", avx2, {"UpperCase_CW_AVX2_1_a", "UpperCase_VAM_SSE2_7_c"}, ""},
        {"copies:UpperCase_CW_AVX2_2_b", avx2,
         {"UpperCase_CW_AVX2_2_a", "UpperCase_CW_AVX2_2_b", "UpperCase_CW_AVX2_2_c", "UpperCase_CW_AVX2_2_d"}, ""},
        {"UpperCase_CW_AVX512BW_1_a,UpperCase_RTL_IA32_1", both, {"UpperCase_CW_AVX512BW_1_a", "UpperCase_RTL_IA32_1"}, ""},
        {"UpperCase_RTL_IA32_1,UpperCase_CW_AVX512BW_1_a", avx2, {},
         "--rank UpperCase_RTL_IA32_1,UpperCase_CW_AVX512BW_1_a: " + refusedBw},
        {"copies:UpperCase_CW_AVX512BW_1", avx2, {}, "--rank copies:UpperCase_CW_AVX512BW_1: " + refusedBw},
        {"UpperCase_CW_AVX2_1_a", none, {},
         "--rank UpperCase_CW_AVX2_1_a: \"UpperCase_CW_AVX2_1_a\" is not available on this processor (needs AVX2)"},
        {"extra", none, {}, "--rank extra: the extra candidates are not available on this processor (its vector extensions: none)"},
        {"all+extra", none, {}, "--rank all+extra: the extra candidates are not available on this processor (its vector extensions: none)"},
        {"UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a", avx2, {},
         "--rank UpperCase_CW_AVX2_1_a,UpperCase_CW_AVX2_1_a: \"UpperCase_CW_AVX2_1_a\" is named twice"},
        {"UpperCase_CW_AVX2_9_a", both, {},
         "--rank UpperCase_CW_AVX2_9_a: \"UpperCase_CW_AVX2_9_a\" is no candidate (the set is all, extra, all+extra, "
         "fastest:N, copies:NAME or NAME,NAME,...)"},
    };
    for (const auto& c : cases) {
        std::string message;
        std::vector<RankMember> members;
        try {
            // Parsing and expanding get the same support, and an Error from either lands in the
            // one catch. When one is thrown the assignment does not happen, so `members` is still
            // empty, as the refused cases expect.
            members = MembersOfSet(ParseRankSet(c.Set, c.Support), c.Support);
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.Message) << c.Set;
        EXPECT_EQ(NamesOf(members), c.Members) << c.Set;
        for (const RankMember& m : members) {
            // Negative for a name that is not in the extra table, otherwise its row there.
            const int extra = ExtraRowOfName(m.Name);
            EXPECT_EQ(m.Extra, extra >= 0) << m.Name;
            // Row counts within the table that Extra selects, so the same number means different
            // candidates in the two tables.
            const UpperCaseFunction entry =
                m.Extra ? ExtraCandidateTable()[static_cast<std::size_t>(extra)].Row.Entry
                        : CandidateTable()[static_cast<std::size_t>(m.Row)].Entry;
            EXPECT_EQ(m.Entry, entry) << m.Name;
            if (m.Extra) {
                // An extra member's entry was looked up by its name, so its Row needs a check of
                // its own. For the others, Row was itself the index of the lookup, and the entry's
                // comparison covers it.
                EXPECT_EQ(m.Row, extra) << m.Name;
            }
        }
    }
}

}  // namespace
}  // namespace casewright::testing
