#include "results/ChartRank.h"

#include "results/RankReport.h"

namespace casewright {

std::vector<RankViewWorkload> BuildRankView(const RankResult& rank, ChartWorkload workload) {
    std::vector<RankViewWorkload> view;
    for (Workload w : AllWorkloads) {
        if ((w == Workload::Bench1 && workload == ChartWorkload::Bench2) ||
            (w == Workload::Bench2 && workload == ChartWorkload::Bench1))
            continue;
        RankViewWorkload shown{w, {}, rank.Workloads[w].ResolutionPercent, rank.Rounds};
        for (std::size_t index : rank.Workloads[w].Order) {
            const RankedMemberResult& member = rank.Members.at(index);
            const RankedWorkload& figures = member.Workloads[w];
            shown.Rows.push_back(RankViewRow{member.Member.Name, figures.Time.Median, figures.Time.Low,
                                             figures.Time.High, figures.NetNs, figures.SlowerPercent,
                                             figures.Place, figures.Group});
        }
        view.push_back(std::move(shown));
    }
    return view;
}

std::string RankViewText(const std::vector<RankViewWorkload>& view, char decimalSeparator) {
    std::string text = "workload\trank\tcandidate\tns/call\tci low ns\tci high ns\tnet ns\tslower %\tgroup\n";
    for (const RankViewWorkload& workload : view) {
        for (const RankViewRow& row : workload.Rows) {
            text += std::string(ShapeOf(workload.Of).Caption) + "\t" + std::to_string(row.Place) + "\t" + row.Name +
                    "\t" + ChartNumber(row.MedianNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(row.LowNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(row.HighNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(row.NetNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(row.SlowerPercent, 2, decimalSeparator) + "\t" +
                    (row.Group > 0 ? std::to_string(row.Group) : std::string("-")) + "\n";
        }
    }
    bool grouped = false, ungrouped = false;
    for (const RankViewWorkload& workload : view)
        for (const RankViewRow& row : workload.Rows) (row.Group > 0 ? grouped : ungrouped) = true;
    if (grouped) text.append(GroupRuleText).append("\n");
    if (ungrouped) text.append("Too few blocks of rounds to resolve anything: no groups.\n");
    return text;
}

}  // namespace casewright
