/*
 * Turns a request for a Rank into its members, and a finished Rank into text. MembersOfSet handles
 * the sets, save the fastest ones, which need names in order of speed from a file or an earlier
 * Rank and then go through FastestMembers. MemberOfRow and MemberOfExtraRow tie a member to a row
 * of the main or the extra table, and TableRowOf leads back from member to row. RankTableText lays
 * out figures the ranking has already settled, while AlignmentSentence runs paired comparisons of
 * its own on the round times.
 */
#include "results/RankReport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/Selection.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "results/ChartData.h"

namespace casewright {

namespace {

// The row of a member in its own table; null for a member of neither.
const CandidateRow* TableRowOf(const RankMember& member) {
    // Row counts within the table that Extra selects, so one number can mean two candidates and
    // the flag must be read before a bound is chosen.
    if (member.Extra) {
        if (member.Row < 0 || member.Row >= ExtraCandidateCount) return nullptr;
        return &ExtraCandidateTable()[static_cast<std::size_t>(member.Row)].Row;
    }
    if (member.Row < 0 || member.Row >= CandidateCount) return nullptr;
    return &CandidateTable()[static_cast<std::size_t>(member.Row)];
}

std::vector<RankMember> ExtraMembersOn(const VectorSupport& support) {
    std::vector<RankMember> members;
    for (int row = 0; row < ExtraCandidateCount; ++row)
        if (RunsOn(ExtraCandidateTable()[static_cast<std::size_t>(row)].Extra, support))
            members.push_back(MemberOfExtraRow(row));
    return members;
}

std::string Number(double value, int decimals, char separator) { return ChartNumber(value, decimals, separator); }

std::string Padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

const char* EndPhrase(RankEnd end) {
    switch (end) {
        case RankEnd::Budget: return "ended at its time budget";
        case RankEnd::Resolved: return "ended with every pair resolved";
        case RankEnd::Stopped: return "stopped";
        case RankEnd::Rounds: return "ended at its round limit";
        case RankEnd::WorkerFailed: return "ended when its worker processes failed";
    }
    return "";
}

// The copy letter of a member: "a" .. "d".
std::string CopyLetter(const RankMember& member) {
    const CandidateRow* row = TableRowOf(member);
    if (!row) return "?";
    // Skips Copy's first character, so that "_b" gives "b". The test for an empty Copy must come
    // first, as the character after its terminator lies outside the string.
    return *row->Copy ? std::string(row->Copy + 1) : "?";
}

// A fraction as a signed percentage: "+1.2", "-0.3".
std::string SignedPercent(double fraction, char separator) {
    const double percent = fraction * 100;
    const std::string number = Number(std::fabs(percent), 1, separator);
    // The sign follows the rounded digits, not the value: -0.0004 is -0.04 %, prints as "0.0" and
    // gets a plus, so "-0.0" does not appear. -0.003 keeps a digit other than 0 and becomes
    // "-0.3".
    return (percent < 0 && number.find_first_not_of(std::string("0") + separator) != std::string::npos ? "-" : "+") + number;
}

// A percentage rounded up to one decimal, so that a bound never claims finer than seen.
double UpOneDecimal(double percent) { return std::ceil(percent * 10 - 1e-9) / 10; }

}  // namespace

int RowOfName(const std::string& name) {
    const auto& table = CandidateTable();
    for (int row = 0; row < CandidateCount; ++row)
        if (name == table[static_cast<std::size_t>(row)].Name) return row;
    return -1;
}

// Finds one row by algorithm or copy name, then collects the rows that share its algorithm in
// table order, so "UpperCase_VAM_SSE2_7" and "UpperCase_VAM_SSE2_7_b" give the same members. The
// extra table is searched when nothing in the main one matched.
std::vector<RankMember> CopyMembers(const std::string& name) {
    const auto& table = CandidateTable();
    std::vector<RankMember> members;
    for (int row = 0; row < CandidateCount; ++row) {
        const CandidateRow& r = table[static_cast<std::size_t>(row)];
        if (*r.Copy != '\0' && (name == r.Algorithm || name == r.Name)) {
            for (int other = 0; other < CandidateCount; ++other)
                if (std::string(table[static_cast<std::size_t>(other)].Algorithm) == r.Algorithm)
                    members.push_back(MemberOfRow(other));
            return members;
        }
    }
    const auto& extra = ExtraCandidateTable();
    for (int row = 0; row < ExtraCandidateCount; ++row) {
        const CandidateRow& r = extra[static_cast<std::size_t>(row)].Row;
        if (name == r.Algorithm || name == r.Name) {
            for (int other = 0; other < ExtraCandidateCount; ++other)
                if (std::string(extra[static_cast<std::size_t>(other)].Row.Algorithm) == r.Algorithm)
                    members.push_back(MemberOfExtraRow(other));
            return members;
        }
    }
    return members;
}

// An empty text means that the row runs, so the result doubles as the test. extraRow must already
// be a valid row of the extra table.
std::string NotRunText(int extraRow, const VectorSupport& support) {
    const ExtraCandidateRow& row = ExtraCandidateTable()[static_cast<std::size_t>(extraRow)];
    if (RunsOn(row.Extra, support)) return "";
    // Appended piece by piece: GCC 12 warns falsely on "\"" + name.
    std::string text = "\"";
    text.append(row.Row.Name).append("\" is ").append(NotAvailableText).append(" (needs ");
    text.append(VectorExtensionText(row.Extra.Needs)).append(")");
    return text;
}

RankMember MemberOfRow(int row) {
    // at() throws std::out_of_range for a row outside the table; a negative row becomes a huge
    // index in the cast and is refused too.
    const CandidateRow& r = CandidateTable().at(static_cast<std::size_t>(row));
    return {r.Name, row, AlignmentDigit(r.Entry), r.Entry, false};
}

RankMember MemberOfExtraRow(int row) {
    const CandidateRow& r = ExtraCandidateTable().at(static_cast<std::size_t>(row)).Row;
    return {r.Name, row, AlignmentDigit(r.Entry), r.Entry, true};
}

bool RunsAnyExtra(const VectorSupport& support) { return !ExtraMembersOn(support).empty(); }

std::vector<RankMember> MembersOfSet(const RankSet& set, const VectorSupport& support) {
    std::vector<RankMember> members;
    switch (set.Kind) {
        case RankSetKind::All:
            for (int row = 0; row < CandidateCount; ++row) members.push_back(MemberOfRow(row));
            break;
        case RankSetKind::AllAndExtra:
            for (int row = 0; row < CandidateCount; ++row) members.push_back(MemberOfRow(row));
            [[fallthrough]];
        case RankSetKind::Extra:
            for (RankMember& member : ExtraMembersOn(support)) members.push_back(std::move(member));
            break;
        case RankSetKind::Copies:
            // Copies and Names take what was named without asking `support`, unlike Extra;
            // NotRunText words the refusal. Names must hold an entry, since at(0) throws on an
            // empty list, while a name that matches nothing gives an empty set.
            members = CopyMembers(set.Names.at(0));
            break;
        case RankSetKind::Names:
            for (const std::string& name : set.Names) {
                const int row = RowOfName(name);
                // The main table has precedence: the extra one is asked after RowOfName has
                // returned -1. A name given twice yields two members.
                members.push_back(row >= 0 ? MemberOfRow(row) : MemberOfExtraRow(ExtraRowOfName(name)));
            }
            break;
        case RankSetKind::Fastest:
            throw Error("The fastest candidates need an order first");
    }
    return members;
}

// count limits the members taken, not the names read: with count 2 and the names X, A, B, where X
// is not in the main table, the result is A and B. A count of 0 or less gives none.
std::vector<RankMember> FastestMembers(const std::vector<std::string>& namesFastestFirst, int count) {
    std::vector<RankMember> members;
    for (const std::string& name : namesFastestFirst) {
        if (static_cast<int>(members.size()) >= count) break;
        const int row = RowOfName(name);
        if (row >= 0) members.push_back(MemberOfRow(row));
    }
    return members;
}

std::vector<RankMember> FastestMembers(const PerWorkload<std::vector<std::string>>& namesFastestFirst, int count) {
    std::vector<RankMember> members;
    // Keeps a candidate that is among the fastest of both workloads from being listed twice; it
    // stays at its Bench 1 place. With 20 from each workload and 14 in common, 26 members remain.
    std::set<std::string> taken;
    for (Workload w : AllWorkloads)
        for (RankMember& member : FastestMembers(namesFastestFirst[w], count))
            if (taken.insert(member.Name).second) members.push_back(std::move(member));
    return members;
}

PerWorkload<std::vector<std::string>> FastestNamesOfFile(const std::string& path) {
    const CandidatesView view = BuildCandidatesView(ReadChartRun(path), ChartWorkload::Both);
    PerWorkload<std::vector<std::string>> names;
    for (Workload w : AllWorkloads) {
        const ChartWorkload chart = w == Workload::Bench1 ? ChartWorkload::Bench1 : ChartWorkload::Bench2;
        for (const CandidateBar& bar : RowsFastestFirst(view, chart)) names[w].push_back(bar.Name);
    }
    return names;
}

PerWorkload<std::vector<std::string>> FastestNamesOfRank(const RankResult& rank) {
    PerWorkload<std::vector<std::string>> names;
    for (Workload w : AllWorkloads)
        for (std::size_t m : rank.Workloads[w].Order) names[w].push_back(rank.Members[m].Member.Name);
    return names;
}

std::string FastestSetSentence(int count, std::size_t members, const std::string& source) {
    return "The " + std::to_string(count) + " fastest of each workload, their union: " + std::to_string(members) +
           (members == 1 ? " candidate, by " : " candidates, by ") +
           (source.empty() ? std::string("one round of all candidates (no benchmark JSON file of this machine)")
                           : source) +
           ".";
}

std::string RankTableText(const RankResult& rank, char separator) {
    std::string text = std::to_string(rank.Members.size()) + (rank.Members.size() == 1 ? " candidate, " : " candidates, ") +
                       std::to_string(rank.Rounds) + (rank.Rounds == 1 ? " round in " : " rounds in ") +
                       Number(rank.ElapsedSeconds, 1, separator) + " s, seed " + std::to_string(rank.Seed) + ", " +
                       EndPhrase(rank.End) + "\n";
    for (const std::string& warning : rank.Warnings) text += "warning: " + warning + "\n";
    // Nine is the length of the heading "candidate", so short names do not pull the columns out
    // from under it.
    std::size_t nameWidth = 9;
    for (const RankedMemberResult& m : rank.Members) nameWidth = std::max(nameWidth, m.Member.Name.size());
    // Set once a workload shows groups, so that the rule explaining them closes the table a single
    // time and is left out when there are none.
    bool grouped = false;
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = rank.Workloads[w];
        text += std::string("\n") + ShapeOf(w).Caption + "\n";
        text += "rank  " + Padded("candidate", nameWidth, false) +
                "  ns/call     95 % interval    net ns   slower  group  against its group's fastest\n";
        for (std::size_t m : ranking.Order) {
            const RankedWorkload& f = rank.Members[m].Workloads[w];
            // An interval without width is none: a single round, or rounds all alike.
            const bool interval = f.Time.High > f.Time.Low;
            // Both forms of the interval are 17 characters wide, 7 + 3 + 7 with figures and 7 + 10
            // without, so the columns after it stay aligned. Group 0 means no group and prints as
            // a dash.
            std::string line = Padded(std::to_string(f.Place), 4, true) + "  " +
                               Padded(rank.Members[m].Member.Name, nameWidth, false) + "  " +
                               Padded(Number(f.Time.Median, 3, separator), 7, true) + "  " +
                               (interval ? Padded(Number(f.Time.Low, 3, separator), 7, true) + " - " +
                                               Padded(Number(f.Time.High, 3, separator), 7, true)
                                         : Padded("-", 7, true) + std::string(10, ' ')) +
                               "  " +
                               Padded(Number(f.NetNs, 3, separator), 7, true) + "  " +
                               Padded(Number(f.SlowerPercent, 1, separator), 5, true) + " %  " +
                               Padded(f.Group > 0 ? std::to_string(f.Group) : "-", 5, true);
            // A member that is its own leader has nothing to be set against, so its line ends at
            // the group. For others the ratio to the leader is shown as its distance from 1: 1.002
            // to 1.019 prints "+0.2 to +1.9 %".
            if (f.Group > 0 && f.Leader != m) {
                const MedianInterval& r = f.LeaderRatio;
                line.append("  ").append(SignedPercent(r.Low - 1, separator));
                if (r.High > r.Low) line.append(" to ").append(SignedPercent(r.High - 1, separator));
                line.append(f.ApartFromLeader ? " %, apart" : " %");
            }
            text += line + "\n";
        }
        text += "baseline " + Number(ranking.Baseline.Median, 3, separator) + " ns/call; ";
        // Tested before Resolvable, since a lone member has nothing to resolve however many blocks
        // there are.
        if (ranking.Pairs.empty()) {
            text += "one candidate: no differences to resolve\n";
        } else if (!ranking.Resolvable) {
            text += "too few blocks to resolve anything: " + std::to_string(ranking.Blocks) +
                    (ranking.Blocks == 1 ? " block of rounds, " : " blocks of rounds, ") +
                    std::to_string(rank.Members.size()) + " candidates need " + std::to_string(ranking.MinimumBlocks) +
                    "; the intervals are the rounds' range, and there are no groups\n";
        } else {
            text += ResolutionText(ranking.ResolutionPercent, separator) + "\n";
            grouped = true;
        }
        const RankDisturbance& seen = ranking.Disturbance;
        // Either sign is enough. DisturbanceOf leaves the round count at 0 when there are too few
        // members, so the baseline's spread alone can bring up this line, which then reads "in 0
        // of 25 rounds".
        if (seen.DisturbedRounds > 0 || seen.BaselineDriftPercent > DisturbedBaselinePercent) {
            text += "disturbed: in " + std::to_string(seen.DisturbedRounds) + " of " + std::to_string(rank.Rounds) +
                    " rounds the machine ran more than " + Number(DisturbedRoundPercent, 0, separator) +
                    " % off its typical speed; the baseline's blocks spread " +
                    Number(seen.BaselineDriftPercent, 1, separator) +
                    " %; the intervals are over the blocks and hold what moved between them\n";
        }
    }
    if (grouped) text.append("\n").append(GroupRuleText).append("\n");
    return text;
}

std::string AlignmentSentence(const RankResult& rank, const RankSettings& statistics, char separator) {
    // One comparison takes two members. The checks that follow also demand one table, one
    // algorithm and a non-empty Copy throughout, since a difference between algorithms would
    // otherwise be put down to alignment.
    if (rank.Members.size() < 2) throw Error("An alignment answer needs the copies of one algorithm");
    const CandidateRow* first = TableRowOf(rank.Members[0].Member);
    if (!first) throw Error("An alignment answer needs the copies of one algorithm");
    const std::string algorithm = first->Algorithm;
    for (const RankedMemberResult& m : rank.Members) {
        const CandidateRow* row = TableRowOf(m.Member);
        if (!row || m.Member.Extra != rank.Members[0].Member.Extra || algorithm != row->Algorithm ||
            *row->Copy == '\0')
            throw Error("An alignment answer needs the copies of one algorithm");
    }
    struct Comparison {
        Workload Work;
        std::size_t Faster, Slower;
        PairComparison Result;
    };
    // comparisons and pValues grow together, one entry per workload and copy other than its
    // fastest, so index i means the same comparison in both. Four copies in two workloads give 3 x
    // 2 = 6.
    std::vector<Comparison> comparisons;
    std::vector<double> pValues;
    for (Workload w : AllWorkloads) {
        const std::size_t fastest = rank.Workloads[w].Order.front();
        for (std::size_t m : rank.Workloads[w].Order) {
            if (m == fastest) continue;
            const std::vector<double>& slower = rank.Members[m].Workloads[w].RoundNs;
            const std::vector<double>& faster = rank.Members[fastest].Workloads[w].RoundNs;
            // The slower copy's times go first, so the ratio is slower over faster: 1.041 means
            // 4.1 % slower.
            PairComparison c = ComparePair(slower, faster, statistics.Bootstrap, rank.Blocks);
            c.Ratio = WidenedInterval(c.Ratio, BlockMedians(RoundRatios(slower, faster), rank.Blocks),
                                      statistics.Bootstrap.Confidence);
            comparisons.push_back({w, fastest, m, c});
            pValues.push_back(c.PValue);
        }
    }
    const std::string copies = rank.Members.size() == 4 ? "the four copies" : "the copies";
    // One workload without enough blocks withholds the whole answer, since the sentence speaks for
    // both; the first such workload supplies the counts shown.
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = rank.Workloads[w];
        if (!ranking.Resolvable)
            return "Whether code alignment matters for " + algorithm + " cannot be told here: " +
                   std::to_string(ranking.Blocks) + (ranking.Blocks == 1 ? " block of rounds, " : " blocks of rounds, ") +
                   copies + " need " +
                   std::to_string(ranking.MinimumBlocks) + ".";
    }
    // Corrected over both workloads together, as one sentence answers for all the comparisons.
    // Holm's method multiplies the smallest p-value by their number, so with six of them 0.004
    // becomes 0.024.
    const std::vector<double> adjusted = HolmAdjusted(pValues);
    const Comparison* largest = nullptr;
    double bound = 0;
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const MedianInterval& ratio = comparisons[i].Result.Ratio;
        // The bound takes in resolved and unresolved comparisons alike, by the interval end
        // farther from 1: 0.998 to 1.006 gives 0.006.
        bound = std::max({bound, std::fabs(ratio.High - 1), std::fabs(ratio.Low - 1)});
        // Both tests must hold: an interval of 0.999 to 1.030 contains 1 and stays unresolved
        // however small its p-value.
        const bool resolved = adjusted[i] < statistics.Alpha && (ratio.Low > 1 || ratio.High < 1);
        // Equal medians keep the earlier comparison. The pointer stays valid because comparisons
        // no longer grows.
        if (resolved && (!largest || ratio.Median > largest->Result.Ratio.Median)) largest = &comparisons[i];
    }
    // The bound is shown as a percentage rounded up: 0.0052 is 0.52 % and prints as 0.6 %.
    // UpOneDecimal takes off 1e-9 first, so that a product a hair above a whole tenth is not
    // pushed to the next one.
    if (!largest)
        return "Code alignment does not matter for " + algorithm + " here: " + copies +
               " do not differ by more than " + Number(UpOneDecimal(bound * 100), 1, separator) + " %.";
    // The table's own figure, the slower copy's "slower" against the workload's fastest, with
    // the paired comparison's interval widened to hold it where the two medians differ.
    const double slowerPercent = rank.Members[largest->Slower].Workloads[largest->Work].SlowerPercent;
    MedianInterval r = largest->Result.Ratio;
    // With a table figure of 4.1 % and a paired interval of 1.043 to 1.050, Low drops to 1.041 and
    // the sentence gives 4.1 to 5.0 %.
    r.Low = std::min(r.Low, 1 + slowerPercent / 100);
    r.High = std::max(r.High, 1 + slowerPercent / 100);
    return "Code alignment matters for " + algorithm + " here: copy " + CopyLetter(rank.Members[largest->Slower].Member) +
           " is " + Number(slowerPercent, 1, separator) + " % slower than copy " +
           CopyLetter(rank.Members[largest->Faster].Member) + " (" + Number((r.Low - 1) * 100, 1, separator) + "\u2013" +
           Number((r.High - 1) * 100, 1, separator) + " %) in " + ShapeOf(largest->Work).Caption + ".";
}

}  // namespace casewright
