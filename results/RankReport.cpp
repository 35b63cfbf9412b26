#include "results/RankReport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "platform/Error.h"
#include "results/ChartData.h"

namespace casewright {

namespace {

constexpr char FastestPrefix[] = "fastest:";
constexpr char CopiesPrefix[] = "copies:";
constexpr char SetForms[] = "all, fastest:N, copies:NAME or NAME,NAME,...";

int RowOfName(const std::string& name) {
    const auto& table = CandidateTable();
    for (int row = 0; row < CandidateCount; ++row)
        if (name == table[static_cast<std::size_t>(row)].Name) return row;
    return -1;
}

// The rows of an algorithm's four copies, named by the algorithm or by one of its copies.
std::vector<int> CopyRows(const std::string& name) {
    const auto& table = CandidateTable();
    std::vector<int> rows;
    for (int row = 0; row < CandidateCount; ++row) {
        const CandidateRow& r = table[static_cast<std::size_t>(row)];
        if (*r.Copy != '\0' && (name == r.Algorithm || name == r.Name)) {
            for (int other = 0; other < CandidateCount; ++other)
                if (std::string(table[static_cast<std::size_t>(other)].Algorithm) == r.Algorithm) rows.push_back(other);
            return rows;
        }
    }
    return rows;
}

bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::stoi(text);
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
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
    const int row = member.Row;
    if (row < 0 || row >= CandidateCount) return "?";
    const char* copy = CandidateTable()[static_cast<std::size_t>(row)].Copy;
    return *copy ? std::string(copy + 1) : "?";
}

// A percentage rounded up to one decimal, so that a bound never claims finer than seen.
double UpOneDecimal(double percent) { return std::ceil(percent * 10 - 1e-9) / 10; }

}  // namespace

RankSet ParseRankSet(const std::string& text) {
    RankSet set;
    if (text == "all") return set;
    if (text.starts_with(FastestPrefix)) {
        set.Kind = RankSetKind::Fastest;
        const std::string count = text.substr(std::string(FastestPrefix).size());
        if (!ParseCount(count, set.Count) || set.Count < 1 || set.Count > CandidateCount)
            throw Error("--rank " + text + ": N of fastest:N must be a whole number from 1 to " +
                        std::to_string(CandidateCount));
        return set;
    }
    if (text.starts_with(CopiesPrefix)) {
        set.Kind = RankSetKind::Copies;
        const std::string name = text.substr(std::string(CopiesPrefix).size());
        if (CopyRows(name).empty())
            throw Error("--rank " + text + ": \"" + name +
                        "\" is no candidate with four copies (a name such as UpperCase_VAM_SSE2_7_a or UpperCase_VAM_SSE2_7)");
        set.Names = {name};
        return set;
    }
    set.Kind = RankSetKind::Names;
    if (text.empty()) throw Error(std::string("--rank needs a set: ") + SetForms);
    std::set<std::string> seen;
    for (const std::string& name : SplitCommas(text)) {
        if (RowOfName(name) < 0)
            throw Error("--rank " + text + ": \"" + name + "\" is no candidate (the set is " + SetForms + ")");
        if (!seen.insert(name).second) throw Error("--rank " + text + ": \"" + name + "\" is named twice");
        set.Names.push_back(name);
    }
    return set;
}

RankMember MemberOfRow(int row) {
    const CandidateRow& r = CandidateTable().at(static_cast<std::size_t>(row));
    return {r.Name, row, AlignmentDigit(r.Entry), r.Entry};
}

std::vector<RankMember> MembersOfSet(const RankSet& set) {
    std::vector<RankMember> members;
    switch (set.Kind) {
        case RankSetKind::All:
            for (int row = 0; row < CandidateCount; ++row) members.push_back(MemberOfRow(row));
            break;
        case RankSetKind::Copies:
            for (int row : CopyRows(set.Names.at(0))) members.push_back(MemberOfRow(row));
            break;
        case RankSetKind::Names:
            for (const std::string& name : set.Names) members.push_back(MemberOfRow(RowOfName(name)));
            break;
        case RankSetKind::Fastest:
            throw Error("The fastest candidates need an order first");
    }
    return members;
}

std::vector<RankMember> FastestMembers(const std::vector<std::string>& namesFastestFirst, int count) {
    std::vector<RankMember> members;
    for (const std::string& name : namesFastestFirst) {
        if (static_cast<int>(members.size()) >= count) break;
        const int row = RowOfName(name);
        if (row >= 0) members.push_back(MemberOfRow(row));
    }
    return members;
}

std::vector<std::string> FastestNamesOfFile(const std::string& path) {
    std::vector<std::string> names;
    for (const CandidateBar& bar : BuildCandidatesView(ReadChartRun(path), ChartWorkload::Both).Rows)
        names.push_back(bar.Name);
    return names;
}

std::vector<std::string> FastestNamesOfRank(const RankResult& rank) {
    std::vector<std::size_t> order(rank.Members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto total = [&](std::size_t m) {
        const auto& w = rank.Members[m].Workloads;
        return w[Workload::Bench1].Time.Median + w[Workload::Bench2].Time.Median;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return total(a) < total(b); });
    std::vector<std::string> names;
    for (std::size_t m : order) names.push_back(rank.Members[m].Member.Name);
    return names;
}

std::string RankTableText(const RankResult& rank, char separator) {
    std::string text = std::to_string(rank.Members.size()) + (rank.Members.size() == 1 ? " candidate, " : " candidates, ") +
                       std::to_string(rank.Rounds) + (rank.Rounds == 1 ? " round in " : " rounds in ") +
                       Number(rank.ElapsedSeconds, 1, separator) + " s, seed " + std::to_string(rank.Seed) + ", " +
                       EndPhrase(rank.End) + "\n";
    for (const std::string& warning : rank.Warnings) text += "warning: " + warning + "\n";
    std::size_t nameWidth = 9;
    for (const RankedMemberResult& m : rank.Members) nameWidth = std::max(nameWidth, m.Member.Name.size());
    for (Workload w : AllWorkloads) {
        const WorkloadRanking& ranking = rank.Workloads[w];
        text += std::string("\n") + ShapeOf(w).Caption + "\n";
        text += "rank  " + Padded("candidate", nameWidth, false) +
                "  ns/call     95 % interval    net ns   slower  group\n";
        for (std::size_t m : ranking.Order) {
            const RankedWorkload& f = rank.Members[m].Workloads[w];
            text += Padded(std::to_string(f.Place), 4, true) + "  " + Padded(rank.Members[m].Member.Name, nameWidth, false) +
                    "  " + Padded(Number(f.Time.Median, 3, separator), 7, true) + "  " +
                    Padded(Number(f.Time.Low, 3, separator), 7, true) + " - " +
                    Padded(Number(f.Time.High, 3, separator), 7, true) + "  " +
                    Padded(Number(f.NetNs, 3, separator), 7, true) + "  " +
                    Padded(Number(f.SlowerPercent, 1, separator), 5, true) + " %  " +
                    Padded(std::to_string(f.Group), 5, true) + "\n";
        }
        text += "baseline " + Number(ranking.Baseline.Median, 3, separator) + " ns/call; ";
        text += ranking.Pairs.empty() ? std::string("one candidate: no differences to resolve\n")
                                      : ResolutionText(ranking.ResolutionPercent, separator) + "\n";
    }
    return text;
}

std::string AlignmentSentence(const RankResult& rank, const RankSettings& statistics, char separator) {
    if (rank.Members.size() < 2) throw Error("An alignment answer needs the copies of one algorithm");
    const int firstRow = rank.Members[0].Member.Row;
    if (firstRow < 0 || firstRow >= CandidateCount) throw Error("An alignment answer needs the copies of one algorithm");
    const std::string algorithm = CandidateTable()[static_cast<std::size_t>(firstRow)].Algorithm;
    for (const RankedMemberResult& m : rank.Members) {
        const int row = m.Member.Row;
        if (row < 0 || row >= CandidateCount || algorithm != CandidateTable()[static_cast<std::size_t>(row)].Algorithm ||
            *CandidateTable()[static_cast<std::size_t>(row)].Copy == '\0')
            throw Error("An alignment answer needs the copies of one algorithm");
    }
    struct Comparison {
        Workload Work;
        std::size_t Faster, Slower;
        PairComparison Result;
    };
    std::vector<Comparison> comparisons;
    std::vector<double> pValues;
    for (Workload w : AllWorkloads) {
        const std::size_t fastest = rank.Workloads[w].Order.front();
        for (std::size_t m : rank.Workloads[w].Order) {
            if (m == fastest) continue;
            const PairComparison c = ComparePair(rank.Members[m].Workloads[w].RoundNs,
                                                 rank.Members[fastest].Workloads[w].RoundNs, statistics.Bootstrap,
                                                 rank.Blocks);
            comparisons.push_back({w, fastest, m, c});
            pValues.push_back(c.PValue);
        }
    }
    const std::vector<double> adjusted = HolmAdjusted(pValues);
    const Comparison* largest = nullptr;
    double bound = 0;
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const MedianInterval& ratio = comparisons[i].Result.Ratio;
        bound = std::max({bound, std::fabs(ratio.High - 1), std::fabs(ratio.Low - 1)});
        const bool resolved = adjusted[i] < statistics.Alpha && (ratio.Low > 1 || ratio.High < 1);
        if (resolved && (!largest || ratio.Median > largest->Result.Ratio.Median)) largest = &comparisons[i];
    }
    const std::string copies = rank.Members.size() == 4 ? "the four copies" : "the copies";
    if (!largest)
        return "Code alignment does not matter for " + algorithm + " here: " + copies +
               " do not differ by more than " + Number(UpOneDecimal(bound * 100), 1, separator) + " %.";
    const MedianInterval& r = largest->Result.Ratio;
    return "Code alignment matters for " + algorithm + " here: copy " + CopyLetter(rank.Members[largest->Slower].Member) +
           " is " + Number((r.Median - 1) * 100, 1, separator) + " % slower than copy " +
           CopyLetter(rank.Members[largest->Faster].Member) + " (" + Number((r.Low - 1) * 100, 1, separator) + "\u2013" +
           Number((r.High - 1) * 100, 1, separator) + " %) in " + ShapeOf(largest->Work).Caption + ".";
}

}  // namespace casewright
