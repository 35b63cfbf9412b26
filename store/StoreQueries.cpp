/*
 * Reads the results store with SELECT statements and turns the rows into tables of finished text,
 * or into a matrix of ratios that MatrixTable formats afterwards. SQL does the joining and
 * ordering, while the choice of which run or figure counts is mostly made in C++ from the order in
 * which rows arrive. The best list without a length and the machine matrix both draw on
 * FiguresByMachine, so they rank by the same figures. Wherever the latest run matters, the queries
 * share the ordering of LatestFirst. PlainText and CsvText work on a finished table and need no
 * database.
 */
#include "store/StoreQueries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace casewright::store {

namespace {

// std::to_chars ignores the locale, so the decimal separator is a full stop on every machine and
// cannot collide with the commas of the CSV output.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

// A null yields an empty cell, which is how a missing value shows in the tables. The number of
// decimals matters for doubles alone: 3.14159 gives "3.14" by default, while the integer 3 stays
// "3".
std::string Cell(const SqlValue& value, int decimals = 2) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return Fixed(*d, decimals);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return "";
}

std::string Text(const SqlValue& value) { return Cell(value); }

// The order of a query's runs (`runs` under the name `alias`), the latest first: by date (ISO
// 8601, the machine's local time, so text order is date order), runs without a date last, and
// of one date the last imported first. The rows of one run stay together.
std::string LatestFirst(const std::string& alias) {
    // The IS NULL test sorts false before true, which puts dated runs ahead of undated ones. The
    // id as last key separates runs of the same date; without it their rows could interleave, and
    // the callers that take a run's rows as one unbroken stretch would mix or lose them.
    return alias + ".run_date IS NULL, " + alias + ".run_date DESC, " + alias + ".id DESC";
}

const char* ModuleName(Module module) {
    switch (module) {
        case Module::Reference: return "Reference";
        case Module::RTL: return "RTL";
        case Module::VAM: return "VAM";
        case Module::RUK: return "RUK";
        case Module::Unset: break;
    }
    // Unset leaves the switch and gives an empty text, so the table cell stays blank.
    return "";
}

const char* InstructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::General: return "general";
        case InstructionSet::Mmx: return "MMX";
        case InstructionSet::MmxSse: return "MMX+SSE";
        case InstructionSet::Sse2: return "SSE2";
        case InstructionSet::Sse3: return "SSE3";
        case InstructionSet::Unset: break;
    }
    return "";
}

// The candidate table by name.
const std::unordered_map<std::string, int>& TableRows() {
    // Built once, at the first call, and shared from then on. Should a name occur twice in the
    // table, emplace keeps its first row.
    static const std::unordered_map<std::string, int> rows = [] {
        std::unordered_map<std::string, int> byName;
        const auto& table = CandidateTable();
        for (int i = 0; i < CandidateCount; ++i) byName.emplace(table[static_cast<std::size_t>(i)].Name, i);
        return byName;
    }();
    return rows;
}

// Returns nullptr for a name that is not in the main table, which is an expected case: the store
// can hold extra candidates and unknown names, so callers must test the result.
const CandidateRow* RowOf(const std::string& name) {
    const auto it = TableRows().find(name);
    return it == TableRows().end() ? nullptr : &CandidateTable()[static_cast<std::size_t>(it->second)];
}

// Each machine's figure of each candidate in a workload: the best ns per call over its runs,
// or the lowest score where none of the machine's runs has per-call figures of the workload.
struct Figure {
    std::string Candidate;
    double Value = 0;
    bool Short = false;  // from a Rank that did not resolve its members; listed after the others
};
struct MachineFigures {
    // Tells the unit of all the Values below: ns per call when true, scores when false. One flag
    // serves the whole list, because the two units must never be ranked against each other.
    bool PerCall = false;
    std::vector<Figure> Figures;  // fastest first
};
// (machine tag, workload) -> figures
std::map<std::pair<std::string, int>, MachineFigures> FiguresByMachine(Database& database,
                                                                        std::optional<int> workload,
                                                                        const std::string& machine) {
    std::string sql =
        "SELECT m.tag, x.workload, x.candidate, x.best_ns, x.score, x.short_best_ns FROM machine_figures x "
        "JOIN machines m ON m.id = x.machine_id";
    std::vector<SqlValue> parameters;
    std::vector<std::string> conditions;
    if (workload) {
        // Each value is appended before its placeholder is numbered, so the size of the list is
        // its number. With both filters the machine is $2; without a workload it becomes $1.
        parameters.emplace_back(std::int64_t{*workload});
        conditions.push_back("x.workload = $" + std::to_string(parameters.size()));
    }
    if (!machine.empty()) {
        parameters.emplace_back(machine);
        conditions.push_back("m.tag = $" + std::to_string(parameters.size()));
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + conditions[i];
    struct Both {
        std::string Candidate;
        std::optional<double> Ns, Score;
        bool Short = false;  // the figure comes from a Rank that did not resolve its members
    };
    // The rows are gathered first because the unit can only be chosen once all candidates of a
    // machine and workload are known.
    std::map<std::pair<std::string, int>, std::vector<Both>> raw;
    for (const SqlRow& row : database.Query(sql, parameters)) {
        const int w = static_cast<int>(SqlNumber(row[1]).value_or(0));
        std::optional<double> ns = SqlNumber(row[3]);
        // The short Rank's time steps in only when best_ns is null, and the flag remembers it for
        // the sorting below.
        const bool fromShort = !ns && SqlNumber(row[5]);
        if (fromShort) ns = SqlNumber(row[5]);
        raw[{Text(row[0]), w}].push_back({Text(row[2]), ns, SqlNumber(row[4]), fromShort});
    }
    std::map<std::pair<std::string, int>, MachineFigures> result;
    for (auto& [key, all] : raw) {
        MachineFigures& figures = result[key];
        // A single time per call, even one from a short Rank, switches the whole group to ns per
        // call. Candidates with nothing but a score then drop out: with A at 12.5 ns and B known
        // only by a score of 900, the list holds A alone.
        figures.PerCall = std::any_of(all.begin(), all.end(), [](const Both& b) { return b.Ns.has_value(); });
        for (const Both& b : all) {
            const std::optional<double> value = figures.PerCall ? b.Ns : b.Score;
            if (value) figures.Figures.push_back({b.Candidate, *value, figures.PerCall && b.Short});
        }
        // Figures of short Ranks after the others: they stand only where nothing else does.
        std::stable_sort(figures.Figures.begin(), figures.Figures.end(), [](const Figure& a, const Figure& b) {
            // False sorts before true, so a short Rank's 3.1 ns stands behind a resolved 9.8 ns.
            // The name as last key gives equal figures a fixed order from one query to the next.
            return std::tie(a.Short, a.Value, a.Candidate) < std::tie(b.Short, b.Value, b.Candidate);
        });
    }
    return result;
}

}  // namespace

std::string Shortened(const std::string& cell) {
    // The mark within the cell's width.
    if (cell.size() <= MaxPlainCell) return cell;
    // The three bytes of the mark are taken off the limit first, leaving at most 197 bytes of the
    // cell's own text, so the result stays within 200. A cell of exactly 200 bytes has already
    // been returned whole.
    return CutText(cell, MaxPlainCell - std::strlen(CutMark), CutMark);
}

std::string PlainText(const QueryTable& table) {
    const auto shortened = [](const std::vector<std::string>& cells) {
        std::vector<std::string> out;
        out.reserve(cells.size());
        for (const std::string& cell : cells) out.push_back(Shortened(cell));
        return out;
    };
    // Cells are shortened before anything is measured, so that one very long message cannot
    // stretch its column beyond MaxPlainCell.
    const std::vector<std::string> header = shortened(table.Header);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(table.Rows.size());
    for (const auto& row : table.Rows) rows.push_back(shortened(row));
    // One width per header column. Rows are expected to have no more cells than the header, since
    // the padding below looks up a width by the cell's index.
    std::vector<std::size_t> widths(header.size(), 0);
    const auto measure = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], cells[c].size());
    };
    measure(header);
    for (const auto& row : rows) measure(row);
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += cells[c];
            // The subtraction is unsigned but cannot wrap, because every row was measured before
            // the first line is written. A cell of 5 bytes in a column 8 wide gets 3 + 2 blanks.
            // The last cell is not padded, so lines carry no trailing blanks from padding.
            if (c + 1 < cells.size()) out += std::string(widths[c] - cells[c].size() + 2, ' ');
        }
        text += out + "\n";
    };
    line(header);
    for (const auto& row : rows) line(row);
    return text;
}

std::string CsvText(const QueryTable& table) {
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // The comma depends on the position and not on the content, so empty cells keep their
            // place and the columns stay aligned with the header.
            if (c) text += ',';
            const std::string& cell = cells[c];
            if (cell.find_first_of(",\"\r\n") == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            // For example, the cell a"b,c is written as "a""b,c".
            for (char ch : cell) text += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            text += '"';
        }
        text += "\r\n";
    };
    line(table.Header);
    for (const auto& row : table.Rows) line(row);
    return text;
}

QueryTable QueryMachines(Database& database) {
    QueryTable table;
    table.Header = {"machine", "processor", "logical CPUs", "clock MHz", "validation runs", "benchmark runs",
                    "benchmark JSON runs", "rank runs", "profile runs", "latest run"};
    // The LEFT JOIN keeps a machine that has no runs; its single joined row has a null kind, which
    // falls to ELSE 0 in each sum. The order of the selected columns must match the header above,
    // because the cells are copied by position.
    const std::vector<SqlRow> rows = database.Query(
        std::string("SELECT m.tag, m.processor, m.logical_cpus, m.clock_mhz, ") +
        "SUM(CASE WHEN r.kind = 'validation' THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN r.kind = 'benchmark' THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN r.kind = 'benchmark json' THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN r.kind = 'rank' THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN r.kind = 'profile' THEN 1 ELSE 0 END), "
        "(SELECT l.run_date FROM runs l WHERE l.machine_id = m.id ORDER BY " + std::string(LatestFirst("l")) + " LIMIT 1) "
        "FROM machines m LEFT JOIN runs r ON r.machine_id = m.id "
        "GROUP BY m.id, m.tag, m.processor, m.logical_cpus, m.clock_mhz ORDER BY m.tag");
    for (const SqlRow& row : rows) {
        std::vector<std::string> cells;
        // Zero decimals, so that a clock or a sum that arrives as a double prints as a whole
        // number.
        for (std::size_t c = 0; c < row.size(); ++c) cells.push_back(Cell(row[c], 0));
        // Columns 4 to 8 are the five run counts, and an empty one is shown as 0. These bounds
        // must move along when a column is added or taken out before or among them.
        for (std::size_t c = 4; c < 9; ++c) if (cells[c].empty()) cells[c] = "0";
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

namespace {

// The memory managers of each machine's timed runs where they differ: "default, mimalloc"; a
// machine whose runs all used one is not listed.
std::map<std::string, std::string> MixedMemoryManagers(Database& database) {
    std::map<std::string, std::vector<std::string>> managers;
    // A run with no recorded memory manager counts as "default". DISTINCT leaves one row per
    // machine and manager, so the length of a list below is the number of different managers, and
    // the ordering lists them by name. The grouping is by machine alone, across both workloads.
    for (const SqlRow& row : database.Query(
             "SELECT DISTINCT m.tag, COALESCE(r.memory_manager, 'default') FROM runs r "
             "JOIN machines m ON m.id = r.machine_id WHERE r.kind <> 'validation' ORDER BY 1, 2"))
        managers[Text(row[0])].push_back(Text(row[1]));
    std::map<std::string, std::string> mixed;
    for (const auto& [tag, names] : managers) {
        if (names.size() < 2) continue;
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        mixed[tag] = list;
    }
    return mixed;
}

// The family of a candidate's name, "CW" of "UpperCase_CW_AVX2_1_a"; "" for a name of another form.
std::string FamilyOfName(const std::string& name) {
    constexpr std::string_view prefix = "UpperCase_";
    if (!name.starts_with(prefix)) return "";
    const std::size_t end = name.find('_', prefix.size());
    // In "UpperCase_CW_AVX2_1_a" the prefix takes 10 characters and the next underscore is at
    // index 12, which leaves the two characters "CW". A name such as "UpperCase_CW", without a
    // further underscore, gives an empty text.
    return end == std::string::npos ? "" : name.substr(prefix.size(), end - prefix.size());
}

// The family and instruction set of a candidate of either table; empty for another name.
std::pair<std::string, std::string> FactsOfName(const std::string& name) {
    // The main table is asked first and carries both facts itself. For a row of the extra table
    // the family is read out of the name, and only the instruction set comes from the table.
    if (const CandidateRow* row = RowOf(name)) return {ModuleName(row->Facts.In), InstructionSetName(row->Facts.Needs)};
    if (const int extra = ExtraRowOfName(name); extra >= 0)
        return {FamilyOfName(name),
                std::string(VectorExtensionText(ExtraCandidateTable()[static_cast<std::size_t>(extra)].Extra.Needs))};
    return {"", ""};
}

// --best --length: per machine the fastest member of its chosen profile at that length.
QueryTable QueryBestAtLength(Database& database, const BestRequest& request) {
    // The length must be present; QueryBest calls this function only after checking that it is.
    const int length = *request.Length;
    std::string sql =
        "SELECT m.tag, r.id, r.run_date, COALESCE(r.rank_resolved, 1), p.candidate, p.best_ns, p.ci_low_ns, "
        "p.ci_high_ns, p.rank_group FROM profile_results p JOIN runs r ON r.id = p.run_id "
        "JOIN machines m ON m.id = r.machine_id WHERE r.kind = 'profile' AND p.string_length = $1";
    std::vector<SqlValue> parameters = {std::int64_t{length}};
    if (!request.Machine.empty()) {
        parameters.emplace_back(request.Machine);
        // The number can be fixed here, since the length is always $1.
        sql += " AND m.tag = $2";
    }
    // Each machine's rows with its chosen profile's first: resolved before the others, then the
    // latest; in the profile, the fastest first.
    sql += " ORDER BY m.tag, COALESCE(r.rank_resolved, 1) DESC, " + LatestFirst("r") + ", p.best_ns, p.candidate";
    struct Chosen {
        std::int64_t Run = -1;
        std::vector<SqlRow> Rows;  // the profile's members at the length, fastest first
    };
    std::map<std::string, Chosen> byMachine;
    for (SqlRow& row : database.Query(sql, parameters)) {
        Chosen& chosen = byMachine[Text(row[0])];
        const auto run = static_cast<std::int64_t>(SqlNumber(row[1]).value_or(-1));
        // The first row seen for a machine decides its profile, and rows of its other runs are
        // passed over. If run 9 is the latest but short and run 7 is resolved, run 7's rows arrive
        // first and run 7 is chosen. A profile that did not measure this length has no rows here
        // and so cannot be picked.
        if (chosen.Run == -1) chosen.Run = run;
        if (chosen.Run == run) chosen.Rows.push_back(std::move(row));
    }
    if (byMachine.empty()) {
        // Asks for a profile of any machine, to tell a store without profiles, where importing
        // helps, from one whose profiles lack this length or this machine.
        const bool any = !database.Query("SELECT 1 FROM runs WHERE kind = 'profile' LIMIT 1").empty();
        throw Error("The results store \"" + database.Location() + "\" holds no length profile" +
                    (!any ? " (import profile files with --import first)"
                          : std::string(request.Machine.empty() ? "" : " of machine \"" + request.Machine + "\"") +
                                " that measured the length " + std::to_string(length)));
    }
    QueryTable table;
    table.Header = {"machine", "length", "candidate", "family", "instruction set", "ns/call",
                    "95 % low", "95 % high", "tied with", "profile date", "basis"};
    for (const auto& [tag, chosen] : byMachine) {
        // There is always a first row: a machine's entry is created in the same step that stores
        // its first row.
        const SqlRow& fastest = chosen.Rows.front();
        const std::string name = Text(fastest[4]);
        // The members of the fastest one's rank group; none when the profile resolved nothing there.
        const std::optional<double> group = SqlNumber(fastest[8]);
        std::string tied;
        // Starts at 1 because row 0 is the fastest member itself. A group that is null or 0 ends
        // the loop at once, and a null group in another row never equals the fastest one's number.
        for (std::size_t i = 1; group && *group > 0 && i < chosen.Rows.size(); ++i)
            if (SqlNumber(chosen.Rows[i][8]) == group) tied += (tied.empty() ? "" : ", ") + Text(chosen.Rows[i][4]);
        const auto [family, set] = FactsOfName(name);
        const auto ns = [](const SqlValue& value) {
            const std::optional<double> number = SqlNumber(value);
            return number ? Fixed(*number, 3) : std::string();
        };
        table.Rows.push_back({tag, std::to_string(length), name, family, set, ns(fastest[5]), ns(fastest[6]),
                              ns(fastest[7]), tied, Text(fastest[2]),
                              SqlNumber(fastest[3]).value_or(1) != 0 ? "profile" : "short profile"});
    }
    return table;
}

}  // namespace

QueryTable QueryBest(Database& database, const BestRequest& request) {
    // Checked before either kind of answer, so that a mistyped tag raises an error instead of
    // giving an empty table. A known machine without figures still gives an empty table when no
    // length is asked for.
    if (!request.Machine.empty() && database.Query("SELECT id FROM machines WHERE tag = $1", {request.Machine}).empty())
        throw Error("The results store \"" + database.Location() + "\" knows no machine \"" + request.Machine +
                    "\" (--machines lists those it knows)");
    if (request.Length) return QueryBestAtLength(database, request);
    QueryTable table;
    table.Header = {"machine", "workload", "place", "candidate", "family", "instruction set", "figure", "basis"};
    // A machine's figures taken over runs with different memory managers say so in their basis.
    const std::map<std::string, std::string> mixed = MixedMemoryManagers(database);
    for (const auto& [key, figures] : FiguresByMachine(database, request.Workload, request.Machine)) {
        const auto managers = mixed.find(key.first);
        const std::string basis = std::string(figures.PerCall ? "ns/call" : "score") +
                                  (managers == mixed.end() ? "" : " (memory managers mixed: " + managers->second + ")");
        // Top is raised to at least 0 before the conversion to an unsigned type; a value of -1
        // would otherwise become a huge count and list everything.
        const std::size_t count = std::min(figures.Figures.size(), static_cast<std::size_t>(std::max(request.Top, 0)));
        for (std::size_t i = 0; i < count; ++i) {
            const Figure& f = figures.Figures[i];
            const CandidateRow* row = RowOf(f.Candidate);
            table.Rows.push_back({key.first, "Bench" + std::to_string(key.second), std::to_string(i + 1), f.Candidate,
                                  row ? ModuleName(row->Facts.In) : "", row ? InstructionSetName(row->Facts.Needs) : "",
                                  figures.PerCall ? Fixed(f.Value, 3) : Fixed(f.Value, 0), basis});
        }
    }
    return table;
}

QueryTable QueryFailures(Database& database) {
    QueryTable table;
    table.Header = {"candidate", "machine", "run date", "message"};
    // DISTINCT works on the four columns shown, so the same message for the same candidate from
    // two runs of one machine with the same date appears once.
    const std::vector<SqlRow> rows = database.Query(
        "SELECT DISTINCT v.candidate, m.tag, r.run_date, v.message FROM verdicts v "
        "JOIN runs r ON r.id = v.run_id JOIN machines m ON m.id = r.machine_id "
        "WHERE v.passed = 0 ORDER BY v.candidate, m.tag, r.run_date, v.message");
    for (const SqlRow& row : rows) table.Rows.push_back({Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3])});
    return table;
}

QueryTable QueryAlignment(Database& database) {
    // (machine, algorithm, workload) -> what is known of its copies
    struct Copy {
        // The figure being compared, whose meaning depends on the source: the median for a Rank,
        // the best ns per call for other runs, and the score when only scores are left.
        double Ns = 0;
        // The bounds of the 95 % interval, filled for Ranks only.
        double Low = 0, High = 0;
        // The uncertainty in percent, filled only for figures from runs other than Ranks.
        double Noise = 0;
    };
    // A machine's latest Rank of all four copies: of those that resolved their members, and
    // of the short, stopped or failed ones, which answer only where nothing else does.
    struct RankCopies {
        std::map<std::string, Copy> Copies;
        std::int64_t Run = -1;
        void Add(std::int64_t run, const std::string& candidate, const Copy& copy) {
            // Relies on rows arriving latest run first with each run's rows together. Say run 9
            // holds two copies, and runs 7 and 5 hold four each: run 7 clears the partial run 9
            // and fills up, then run 5 is ignored. If no run is complete, a partial set remains,
            // and the size checks further down reject it.
            if (Copies.size() == CopiesPerGroup && Run != run) return;
            if (Run != run) {
                Copies.clear();
                Run = run;
            }
            Copies[candidate] = copy;
        }
    };
    struct Known {
        RankCopies Rank, ShortRank;
        std::map<std::string, Copy> PerCall;
        std::map<std::string, double> Scores;
    };
    std::map<std::tuple<std::string, std::string, int>, Known> known;
    // What is known of the algorithm whose copy `candidate` is, on `machine` in `workload`;
    // nothing for a candidate that is no alignment copy.
    const auto knownOf = [&](const SqlValue& machine, const std::string& candidate, const SqlValue& workload) -> Known* {
        // A copy's name ends in an underscore and one letter from a to d. "UpperCase_CW_AVX2_1_a"
        // therefore belongs to the algorithm "UpperCase_CW_AVX2_1", and its three siblings land in
        // the same entry.
        if (candidate.size() < 3 || candidate[candidate.size() - 2] != '_' || candidate.back() < 'a' || candidate.back() > 'd')
            return nullptr;
        // Creates the entry when it is new. The returned pointer stays valid while further entries
        // are added, because a std::map does not move its elements.
        return &known[{Text(machine), candidate.substr(0, candidate.size() - 2), static_cast<int>(SqlNumber(workload).value_or(0))}];
    };
    // The Ranks, latest first, so each algorithm keeps the latest Rank that holds all its copies.
    for (const SqlRow& row : database.Query(
             std::string("SELECT m.tag, r.id, x.candidate, x.workload, x.median_ns, x.ci_low_ns, x.ci_high_ns, "
             "COALESCE(r.rank_resolved, 1) FROM results x "
             "JOIN runs r ON r.id = x.run_id JOIN machines m ON m.id = r.machine_id "
             "WHERE r.kind = 'rank' AND x.ci_low_ns IS NOT NULL AND x.ci_high_ns IS NOT NULL "
             "ORDER BY ") + LatestFirst("r"))) {
        const std::string candidate = Text(row[2]);
        Known* k = knownOf(row[0], candidate, row[3]);
        if (!k) continue;
        const std::int64_t run = static_cast<std::int64_t>(SqlNumber(row[1]).value_or(0));
        // The interval carries a Rank's uncertainty, so Noise stays 0. A run with no value for
        // rank_resolved counts as resolved.
        const Copy copy{SqlNumber(row[4]).value_or(0), SqlNumber(row[5]).value_or(0), SqlNumber(row[6]).value_or(0), 0};
        (SqlNumber(row[7]).value_or(1) != 0 ? k->Rank : k->ShortRank).Add(run, candidate, copy);
    }
    // Each copy's best ns per call over the other runs, uncertain by the larger of its err% and
    // the drift of the run that gave it (of two runs with the same best, the less uncertain);
    // and its lowest score.
    // A machine at a time: the rows of one machine's runs, not of the whole store, are held at once.
    for (const SqlRow& machine : database.Query("SELECT id FROM machines")) {
        // The drift is taken for the row's own workload, as an absolute value, since a negative
        // drift is as much uncertainty as a positive one. Ranks are left out because their
        // intervals were gathered above.
        const std::vector<SqlRow> rows = database.Query(
            "SELECT m.tag, x.candidate, x.workload, x.best_ns, x.err_pct, "
            "ABS(CASE WHEN x.workload = 1 THEN r.drift_pct_bench1 ELSE r.drift_pct_bench2 END), x.score "
            "FROM results x JOIN runs r ON r.id = x.run_id JOIN machines m ON m.id = r.machine_id "
            "WHERE r.machine_id = $1 AND r.kind <> 'rank' AND (x.best_ns IS NOT NULL OR x.score IS NOT NULL)",
            {machine[0]});
        for (const SqlRow& row : rows) {
            const std::string candidate = Text(row[1]);
            Known* k = knownOf(row[0], candidate, row[2]);
            if (!k) continue;
            if (const auto ns = SqlNumber(row[3])) {
                // A missing err% or drift counts as 0, so the other one alone decides.
                const double noise = std::max(SqlNumber(row[4]).value_or(0), SqlNumber(row[5]).value_or(0));
                const auto [it, added] = k->PerCall.try_emplace(candidate, Copy{*ns, 0, 0, noise});
                // Compares the time first and the noise second: 10.0 ns at 1.5 % gives way to 10.0
                // ns at 0.8 %, but not to 10.2 ns at 0.1 %. The noise therefore always belongs to
                // the run that gave the kept time.
                if (!added && std::tie(*ns, noise) < std::tie(it->second.Ns, it->second.Noise)) it->second = {*ns, 0, 0, noise};
            }
            if (const auto score = SqlNumber(row[6])) {
                const auto [it, added] = k->Scores.try_emplace(candidate, *score);
                if (!added) it->second = std::min(it->second, *score);
            }
        }
    }
    QueryTable table;
    table.Header = {"machine", "algorithm", "workload", "basis", "spread %", "noise %", "copies differ"};
    const auto spreadOf = [](const std::map<std::string, Copy>& copies) {
        // Copies at 10.0, 10.2, 10.5 and 11.0 give a spread of 10 %. A lowest figure of 0 gives 0
        // instead of a division by zero. It is called with complete groups only, so the infinity
        // never survives the loop.
        double low = std::numeric_limits<double>::infinity(), high = 0;
        for (const auto& [name, copy] : copies) {
            low = std::min(low, copy.Ns);
            high = std::max(high, copy.Ns);
        }
        return low > 0 ? 100.0 * (high - low) / low : 0.0;
    };
    for (const auto& [key, k] : known) {
        const auto& [machine, algorithm, workload] = key;
        std::vector<std::string> row = {machine, algorithm, "Bench" + std::to_string(workload)};
        const auto byIntervals = [&](const std::map<std::string, Copy>& copies, const char* basis, bool resolved) {
            // Two of the intervals are apart exactly when the highest lower bound exceeds the
            // lowest upper bound, so one pass replaces comparing all pairs. With [10.0, 10.4] and
            // [10.6, 11.0] these are 10.6 and 10.4, and the copies differ. Bounds that merely
            // touch count as overlapping.
            double lowest = 0, highest = std::numeric_limits<double>::infinity(), widest = 0;
            for (const auto& [name, copy] : copies) {
                lowest = std::max(lowest, copy.Low);     // the highest lower bound
                highest = std::min(highest, copy.High);  // the lowest upper bound
                // The noise shown for a Rank is the full width of its widest interval relative to
                // that copy's median; a median of 0 is left out of the division.
                if (copy.Ns > 0) widest = std::max(widest, 100.0 * (copy.High - copy.Low) / copy.Ns);
            }
            row.insert(row.end(), {basis, Fixed(spreadOf(copies), 1), Fixed(widest, 1),
                                   !resolved ? "unknown" : lowest > highest ? "yes" : "no"});
        };
        // The sources are tried from the strongest evidence to the weakest, and each one answers
        // only with all the copies present. Figures from different sources are never combined to
        // complete a group.
        if (k.Rank.Copies.size() == CopiesPerGroup) {
            byIntervals(k.Rank.Copies, "rank interval", true);
        } else if (k.PerCall.size() == CopiesPerGroup) {
            double noise = 0;
            for (const auto& [name, copy] : k.PerCall) noise = std::max(noise, copy.Noise);
            const double spread = spreadOf(k.PerCall);
            // The noise column shows the doubled value, the very threshold the spread is held
            // against. If the largest uncertainty is 1.5 %, the threshold is 3.0 %: a spread of
            // 4.2 % gives "yes", one of exactly 3.0 % gives "no".
            row.insert(row.end(), {"err%/drift", Fixed(spread, 1), Fixed(2 * noise, 1), spread > 2 * noise ? "yes" : "no"});
        } else if (k.ShortRank.Copies.size() == CopiesPerGroup) {
            // A Rank that did not resolve its members tells nothing of whether they differ; its
            // spread and its intervals' widths are shown as they are.
            byIntervals(k.ShortRank.Copies, "short rank", false);
        } else if (k.Scores.size() == CopiesPerGroup) {
            std::map<std::string, Copy> copies;
            // The scores are put into Ns only so that spreadOf can be reused. They come without
            // any measure of noise, hence the blank cell and the answer "unknown".
            for (const auto& [name, score] : k.Scores) copies[name].Ns = score;
            row.insert(row.end(), {"score", Fixed(spreadOf(copies), 1), "", "unknown"});
        } else {
            // Without a complete set of copies from any one source, the algorithm gets no row at
            // all.
            continue;
        }
        table.Rows.push_back(std::move(row));
    }
    return table;
}

MachineMatrix QueryMachineMatrix(Database& database, int workload) {
    MachineMatrix matrix;
    matrix.Workload = "Bench" + std::to_string(workload);
    // With the workload fixed, each machine has one entry, and the map yields them by tag. Both
    // loops over this map must keep that same order, because the column numbers are counted along
    // it.
    const auto figures = FiguresByMachine(database, workload, "");
    std::vector<std::string> others;
    // One flag per row of the candidate table. It lets the names come out in table order
    // afterwards, whatever order the machines list them in.
    std::vector<bool> present(CandidateCount, false);
    for (const auto& [key, f] : figures) {
        matrix.Machines.push_back(key.first);
        for (const Figure& figure : f.Figures) {
            const auto it = TableRows().find(figure.Candidate);
            if (it != TableRows().end()) present[static_cast<std::size_t>(it->second)] = true;
            else if (std::find(others.begin(), others.end(), figure.Candidate) == others.end()) others.push_back(figure.Candidate);
        }
    }
    for (int i = 0; i < CandidateCount; ++i)
        if (present[static_cast<std::size_t>(i)]) matrix.Candidates.push_back(CandidateTable()[static_cast<std::size_t>(i)].Name);
    // Names outside the candidate table have no place in its order, so they follow it
    // alphabetically.
    std::sort(others.begin(), others.end());
    matrix.Candidates.insert(matrix.Candidates.end(), others.begin(), others.end());
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) rowOf[matrix.Candidates[r]] = r;
    // NaN marks a pair without a figure. MatrixTable tests for it, and a 0 here would read as a
    // real ratio.
    matrix.Relative.assign(matrix.Candidates.size(),
                           std::vector<double>(matrix.Machines.size(), std::numeric_limits<double>::quiet_NaN()));
    std::size_t column = 0;
    for (const auto& [key, f] : figures) {
        // Fastest first: the first positive figure is the machine's own fastest.
        double fastest = 0;
        // Figures from short Ranks stand at the end of the list, so one of them sets the base only
        // when no other figure is positive. With 8.0 and 10.0 resolved and 6.0 from a short Rank,
        // the base is 8.0 and the ratios are 1.000, 1.250 and 0.750.
        for (const Figure& figure : f.Figures) {
            if (figure.Value > 0) {
                fastest = figure.Value;
                break;
            }
        }
        // Dividing by the machine's own base removes the unit, so a machine measured in ns per
        // call can stand beside one that has only scores. Without a positive figure the column
        // keeps its NaN values, and it is still counted so that later machines stay in their own
        // columns.
        if (fastest > 0)
            for (const Figure& figure : f.Figures) matrix.Relative[rowOf[figure.Candidate]][column] = figure.Value / fastest;
        ++column;
    }
    return matrix;
}

QueryTable MatrixTable(const MachineMatrix& matrix) {
    QueryTable table;
    table.Header.push_back("candidate");
    table.Header.insert(table.Header.end(), matrix.Machines.begin(), matrix.Machines.end());
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
        std::vector<std::string> row = {matrix.Candidates[r]};
        // The blank cell keeps a missing figure apart from a measured ratio and holds the later
        // columns in place.
        for (double value : matrix.Relative[r]) row.push_back(std::isnan(value) ? "" : Fixed(value, 3));
        table.Rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace casewright::store
