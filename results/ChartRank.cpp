/*
 * Splits the records of a rank run into one list per chosen workload, ordered by place, and writes
 * such lists as tab-separated text. BuildRankView keeps only candidates with a standing on the
 * workload, and that is what lets RankViewRecord and RankViewText dereference the record and its
 * standing without a check. Rows put together elsewhere must meet the same condition.
 */
#include "results/ChartRank.h"

#include <algorithm>

#include "results/RankJson.h"
#include "results/RankReport.h"

namespace casewright {

const WorkloadResult& RankViewRecord(const RankViewWorkload& view, const CandidateResult& row) {
    return *row.Workloads[view.Of];
}

TimeInterval RankViewInterval(const WorkloadResult& record) {
    return record.Figures.Interval.value_or(TimeInterval{record.Figures.MedianNs, record.Figures.MedianNs});
}

std::vector<RankViewWorkload> BuildRankView(const RunResults& rank, ChartWorkload workload) {
    std::vector<RankViewWorkload> view;
    for (Workload w : AllWorkloads) {
        // Both matches neither test and so yields two lists.
        if ((w == Workload::Bench1 && workload == ChartWorkload::Bench2) ||
            (w == Workload::Bench2 && workload == ChartWorkload::Bench1))
            continue;
        // A resolution or a round count that the records lack becomes 0.
        RankViewWorkload shown{w, {}, rank.Context.WorkloadResolutionPercent[w].value_or(0),
                               static_cast<int>(rank.Context.Rounds.value_or(0))};
        for (const CandidateResult& candidate : rank.Candidates) {
            if (candidate.Workloads[w] && candidate.Workloads[w]->Standing) shown.Rows.push_back(candidate);
        }
        // Candidates that share a place keep the order of the records.
        std::stable_sort(shown.Rows.begin(), shown.Rows.end(), [w](const CandidateResult& x, const CandidateResult& y) {
            return x.Workloads[w]->Standing->Place < y.Workloads[w]->Standing->Place;
        });
        view.push_back(std::move(shown));
    }
    return view;
}

std::vector<RankViewWorkload> BuildRankView(const RankResult& rank, ChartWorkload workload) {
    // Converting to records first gives both overloads the same selection and order.
    return BuildRankView(RankRecords(rank, {}), workload);
}

std::string RankViewText(const std::vector<RankViewWorkload>& view, char decimalSeparator) {
    std::string text = "workload\trank\tcandidate\tns/call\tci low ns\tci high ns\tnet ns\tslower %\tgroup\n";
    // Both flags can end up true, when one workload has groups and the other has none; both notes
    // then follow the table. A view without rows gives the header line alone.
    bool grouped = false, ungrouped = false;
    for (const RankViewWorkload& workload : view) {
        for (const CandidateResult& row : workload.Rows) {
            const WorkloadResult& record = RankViewRecord(workload, row);
            const RankStanding& standing = *record.Standing;
            const TimeInterval interval = RankViewInterval(record);
            text += std::string(ShapeOf(workload.Of).Caption) + "\t" + std::to_string(standing.Place) + "\t" +
                    row.Name + "\t" + ChartNumber(record.Figures.MedianNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(interval.LowNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(interval.HighNs, 3, decimalSeparator) + "\t" +
                    ChartNumber(record.NetNs.value_or(0), 3, decimalSeparator) + "\t" +
                    ChartNumber(standing.SlowerPercent, 2, decimalSeparator) + "\t" +
                    (standing.Group > 0 ? std::to_string(standing.Group) : std::string("-")) + "\n";
            (standing.Group > 0 ? grouped : ungrouped) = true;
        }
    }
    if (grouped) text.append(GroupRuleText).append("\n");
    if (ungrouped) text.append("Too few blocks of rounds to resolve anything: no groups.\n");
    return text;
}

}  // namespace casewright
