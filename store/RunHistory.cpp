/*
 * Loads the store's machines, runs, results and failed verdicts into one in-memory RunHistory,
 * with one SELECT for each. The last three share RunOrder, so results and failures follow the same
 * sequence of runs as Runs does and link to it by run id. The small helpers turn loosely typed
 * column values into optionals or plain text, so that a NULL column passes without an error.
 */
#include "store/RunHistory.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace casewright::store {

namespace {

// Goes through SqlNumber, so a real or a numeric text is accepted too, and a fraction is dropped:
// 2.7 gives 2.
std::optional<std::int64_t> Integer(const SqlValue& value) {
    if (const auto n = SqlNumber(value)) return static_cast<std::int64_t>(*n);
    return std::nullopt;
}

// NULL and numbers alike give "".
std::string Text(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return "";
}

// A Rank's resolution per workload from the context its file gave; none where it does not tell.
PerWorkload<std::optional<double>> ResolutionOf(const std::string& contextJson) {
    PerWorkload<std::optional<double>> resolution;
    // Parsing with exceptions off: a text that is no JSON gives a discarded value, which is no
    // object, so the workloads stay without a resolution.
    const nlohmann::json context = nlohmann::json::parse(contextJson, nullptr, false);
    if (!context.is_object()) return resolution;
    for (Workload w : AllWorkloads) {
        const auto at = context.find(std::string("resolution_pct_") + (w == Workload::Bench1 ? "bench1" : "bench2"));
        if (at != context.end() && at->is_number() && at->get<double>() > 0) resolution[w] = at->get<double>();
    }
    return resolution;
}

// The runs in the order the history keeps: by machine, oldest first, the last imported last.
constexpr char RunOrder[] = "m.tag, r.run_date IS NOT NULL, r.run_date, r.id";

}  // namespace

RunHistory QueryRunHistory(Database& database) {
    RunHistory history;
    // Columns are read by position here and in the loops below, so a SELECT list and its row
    // indexes must change together.
    for (const SqlRow& row : database.Query("SELECT tag, processor, logical_cpus, clock_mhz FROM machines ORDER BY tag"))
        history.Machines.push_back({Text(row[0]), Text(row[1]), Integer(row[2]), SqlNumber(row[3])});
    // RunOrder tests `run_date IS NOT NULL` first because SQLite and PostgreSQL put NULLs at
    // opposite ends by default; it relies on the aliases m and r. The context is fetched for Ranks
    // alone: other kinds get NULL in row[9] and skip the parsing.
    for (const SqlRow& row : database.Query(
             std::string("SELECT r.id, m.tag, r.kind, r.run_date, r.program_version, COALESCE(r.memory_manager, 'default'), "
                         "COALESCE(r.rank_resolved, 1), r.drift_pct_bench1, r.drift_pct_bench2, "
                         "CASE WHEN r.kind = 'rank' THEN r.context_json END "
                         "FROM runs r JOIN machines m ON m.id = r.machine_id ORDER BY ") + RunOrder)) {
        HistoryRun run;
        run.Id = Integer(row[0]).value_or(0);
        run.Machine = Text(row[1]);
        run.Kind = Text(row[2]);
        run.Date = Text(row[3]);
        run.ProgramVersion = Text(row[4]);
        run.MemoryManager = Text(row[5]);
        run.Resolved = Integer(row[6]).value_or(1) != 0;
        run.DriftPercent[Workload::Bench1] = SqlNumber(row[7]);
        run.DriftPercent[Workload::Bench2] = SqlNumber(row[8]);
        if (const auto* context = std::get_if<std::string>(&row[9])) run.ResolutionPercent = ResolutionOf(*context);
        history.Runs.push_back(std::move(run));
    }
    for (const SqlRow& row : database.Query(
             std::string("SELECT x.run_id, x.candidate, x.workload, x.score, x.best_ns, x.median_ns, x.err_pct, "
                         "x.ci_low_ns, x.ci_high_ns, x.rank_place, x.rank_group, x.slower_pct FROM results x JOIN runs r ON r.id = x.run_id "
                         "JOIN machines m ON m.id = r.machine_id ORDER BY ") + RunOrder + ", x.workload, x.candidate")) {
        HistoryResult result;
        result.Run = Integer(row[0]).value_or(0);
        result.Candidate = Text(row[1]);
        // Anything but 2 counts as the first workload, NULL included.
        result.Of = Integer(row[2]).value_or(1) == 2 ? Workload::Bench2 : Workload::Bench1;
        result.Score = Integer(row[3]);
        // The best time decides whether there are figures at all: without it the other time
        // columns are not looked at.
        if (const auto best = SqlNumber(row[4])) {
            WorkloadFigures figures;
            figures.BestNs = *best;
            const auto median = SqlNumber(row[5]);
            const auto err = SqlNumber(row[6]);
            // The spread is known only when both values are there. A best of 10.0 with neither
            // gives a median of 10.0 and an error of 0, so SpreadKnown must be tested before those
            // two are taken as measured.
            figures.SpreadKnown = median && err;
            figures.MedianNs = median.value_or(*best);
            figures.ErrPercent = err.value_or(0);
            const auto low = SqlNumber(row[7]), high = SqlNumber(row[8]);
            if (low && high) figures.Interval = TimeInterval{*low, *high};
            result.Figures = figures;
        }
        const auto place = Integer(row[9]), group = Integer(row[10]);
        // A standing needs both place and group; a missing slower_pct then reads as 0.
        if (place && group)
            result.Standing = RankStanding{static_cast<std::size_t>(*place), static_cast<std::size_t>(*group),
                                           SqlNumber(row[11]).value_or(0)};
        history.Results.push_back(std::move(result));
    }
    for (const SqlRow& row : database.Query(
             std::string("SELECT v.run_id, v.candidate, COALESCE(v.message, '') FROM verdicts v "
                         "JOIN runs r ON r.id = v.run_id JOIN machines m ON m.id = r.machine_id "
                         "WHERE v.passed = 0 ORDER BY ") + RunOrder + ", v.candidate"))
        history.Failures.push_back({Integer(row[0]).value_or(0), Text(row[1]), Text(row[2])});
    return history;
}

}  // namespace casewright::store
