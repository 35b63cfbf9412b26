// What a Rank is asked to rank and what it shows, without a toolkit: the set named on the
// command line or in a dialog (read from its text in ui/RankSetText.h), its members, the table of the ranking and, for the four copies
// of one algorithm, the sentence on whether code alignment matters for it.
#pragma once

#include <string>
#include <vector>

#include "results/RankRun.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {

// Extra: the extra candidates this processor runs; AllAndExtra: the 121, then those.
enum class RankSetKind { All, Fastest, Copies, Names, Extra, AllAndExtra };

// A set as the command line and the dialog name it (their text is read by ui/RankSetText.h).
struct RankSet {
    RankSetKind Kind = RankSetKind::All;
    int Count = 0;                   // Fastest: how many
    std::vector<std::string> Names;  // Copies: the one candidate named; Names: each, in order
};

// The row of a candidate of the 121 by its name, -1 for none.
int RowOfName(const std::string& name);
// The members of an algorithm's four copies, named by the algorithm or by one of its copies,
// from either table; empty when it names none.
std::vector<RankMember> CopyMembers(const std::string& name);
// The refusal of an extra row that a processor of `support` does not run, as the validation
// gives it: "\"UpperCase_CW_AVX2_1_a\" is not available on this processor (needs AVX2)"; ""
// where it runs the row.
std::string NotRunText(int extraRow, const VectorSupport& support);

// The member of a table row, and of a row of the extra table.
RankMember MemberOfRow(int row);
RankMember MemberOfExtraRow(int row);
// Whether a processor of `support` runs at least one extra candidate (the dialog offers
// "extra" and "all+extra" only then).
bool RunsAnyExtra(const VectorSupport& support = ProcessorVectorSupport());
// The members of a set, except Fastest (which needs an order of the candidates first); Extra
// and AllAndExtra with the extra candidates a processor of `support` runs.
std::vector<RankMember> MembersOfSet(const RankSet& set, const VectorSupport& support = ProcessorVectorSupport());
// The first `count` candidates of `namesFastestFirst` that are in the table, as members.
std::vector<RankMember> FastestMembers(const std::vector<std::string>& namesFastestFirst, int count);
// fastest:N: the `count` fastest of each workload, their union: Bench 1's in its order, then
// those of Bench 2's not among them, in its order (names not in the table passed over).
std::vector<RankMember> FastestMembers(const PerWorkload<std::vector<std::string>>& namesFastestFirst, int count);
// Candidates fastest first by each workload's net time in a benchmark JSON file; errors as
// ReadChartRun.
PerWorkload<std::vector<std::string>> FastestNamesOfFile(const std::string& path);
// Members fastest first by each workload's median time in a Rank.
PerWorkload<std::vector<std::string>> FastestNamesOfRank(const RankResult& rank);
// What fastest:N took, for the table: "The 20 fastest of each workload, their union: 26
// candidates, by FILE." (by "one round of all candidates" when `source` is empty).
std::string FastestSetSentence(int count, std::size_t members, const std::string& source);

// What a tie group is, the table's last line and the Rank view's.
inline constexpr char GroupRuleText[] =
    "A group is its fastest member and the members after it resolved neither from that fastest nor "
    "from each other; the last column is the 95 % interval of a member's time against its group's "
    "fastest (for a group's first member, against the fastest of the group before; \"apart\": resolved).";

// A baseline whose blocks spread more than this (in %) is named in the table as a disturbance.
inline constexpr double DisturbedBaselinePercent = 2;

// The table of a Rank, one block per workload in its order:
//   Bench 1
//   rank  candidate               ns/call     95 % interval    net ns   slower  group  against ...
//      1  UpperCase_VAM_SSE2_7_a    8.812    8.790 -   8.845   6.512    0.0 %      1
//      2  UpperCase_VAM_SSE2_7_b    8.901    8.850 -   8.950   6.601    1.0 %      1  +0.2 to +1.9 %
//   baseline 2.300 ns/call; differences of 0.8 % or more are resolved
// after a head line ("3 candidates, 25 rounds in 60.2 s, seed 1, ended at its time budget")
// and one line per warning; a workload with too few blocks to resolve anything says so in
// place of the resolution and shows no groups; a disturbed one gets a line that says what was
// seen; the group rule (GroupRuleText) closes a table with groups. Numbers with the given
// decimal separator.
std::string RankTableText(const RankResult& rank, char decimalSeparator);

// For a Rank of the four copies of one algorithm: one sentence on whether code alignment
// matters for it here. Each copy is compared with the fastest copy of each workload (paired
// per-round ratios, Wilcoxon with Holm's correction over all these comparisons, the interval
// widened as the ranking's). With a resolved difference, the largest, in the table's own
// "slower" figure (the paired interval widened to hold it): "Code alignment matters for UpperCase_VAM_SSE2_7 here: copy b is 4.1 %
// slower than copy a (3.2–5.0 %) in Bench 2."; otherwise the bound the intervals set: "Code
// alignment does not matter for ... here: the four copies do not differ by more than 0.6 %.";
// with too few blocks to resolve anything: "Whether code alignment matters for ... cannot be
// told here: 4 blocks of rounds, the four copies need 7." Raises Error when the members are
// not copies of one algorithm.
std::string AlignmentSentence(const RankResult& rank, const RankSettings& statistics, char decimalSeparator);

}  // namespace casewright
