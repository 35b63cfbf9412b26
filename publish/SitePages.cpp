/*
 * Turns the results store into a complete static site held in memory, as a list of file names with
 * their contents. The builder loads the history and the query tables first and gathers the history
 * into series per machine, candidate and workload. From these shared members each page method
 * composes an HTML body, which is wrapped in the common frame and appended to the list; the feed
 * is appended without that frame, and the matrix pages run their own queries. Several containers
 * hold pointers into the loaded history and regressions, so those must stay unchanged once the
 * gathering is done.
 */
#include "publish/SitePages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/ProjectVersion.h"
#include "publish/Regressions.h"
#include "results/CompareRuns.h"
#include "results/RankReport.h"
#include "publish/SiteAssets.h"
#include "publish/SvgCharts.h"
#include "publish/WebText.h"
#include "store/ContentHash.h"
#include "store/RunHistory.h"
#include "store/StoreQueries.h"

namespace casewright::publish {

namespace {

// The fastest candidates of a run drawn as bars, and the candidates whose times over runs a
// machine's page draws, per workload.
constexpr std::size_t BarsPerRun = 40;
constexpr std::size_t ChartsPerMachineWorkload = 6;

// A number of a query's cell (written with '.', whatever the locale); NaN for an empty cell.
double ParsedNumber(const std::string& text) {
    // from_chars leaves the value untouched when no number can be read or it is out of range, so
    // NaN is what remains then. Text after the number is ignored.
    double value = NAN;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string WorkloadName(Workload w) { return w == Workload::Bench1 ? "Bench1" : "Bench2"; }

// Links and the pages they lead to both take their file name from these two functions; a name
// built elsewhere could break the links.
std::string MachinePage(const std::string& tag) { return PageFileName("machine", tag); }
std::string CandidatePage(const std::string& name) { return PageFileName("candidate", name); }

// A link to a page of the site: the file name as a URL's path segment, then as an attribute.
std::string Link(const std::string& file, const std::string& text) {
    return "<a href=\"" + Html(UrlPart(file)) + "\">" + Html(text) + "</a>";
}

// A table cell: its HTML, the value it sorts by (its text when none), and its look.
struct Cell {
    // Already HTML: TableHtml writes it as it stands, so whoever fills it must escape the text
    // first.
    std::string Content;
    // No value leaves data-v out and the script reads the cell's text; an empty string writes an
    // empty data-v, which sorts as no number, after the numbers in ascending order.
    std::optional<std::string> Sort{};
    const char* Class = nullptr;  // "num", "msg", "change num"
};

Cell TextCell(const std::string& text) { return {Html(text)}; }
// The sort value is the bare number, because the script compares text with a unit as text: "10 %"
// would come before "9 %". A value that is not finite gets an empty sort value and so stays apart
// from the numbers.
Cell NumberCell(double value, const std::string& shown) {
    return {Html(shown), std::isfinite(value) ? Fixed(value, 6) : "", "num"};
}
Cell TimeCell(double ns) { return NumberCell(ns, Nanoseconds(ns)); }

struct Column {
    std::string Label;
    // At most one column of a table should have a given kind, since the script keeps the last
    // column it finds for each.
    std::string Kind;  // "machine", "workload", "name": what the filters read; "" for others
};

// The cells must follow the order of the table's columns; nothing checks their number. Class is
// the row's look and, for regressions, what the direction filter tests.
struct Row {
    std::vector<Cell> Cells;
    std::string Class{};
};

// A table whose headers sort it (buttons) and whose rows the filters read, inside a box that
// scrolls on its own when the table is wider than the page.
std::string TableHtml(const std::string& id, const std::vector<Column>& columns, const std::vector<Row>& rows,
                      const std::string& extraAttributes = "") {
    // extraAttributes goes into the tag unescaped and with nothing before it, so it must start
    // with a space, as " data-directions" does. The id also names the filter bar the script adds,
    // so it has to be unique within a page.
    std::string html = "<div class=\"table-box\"><table class=\"data\" id=\"" + Html(id) + "\"" + extraAttributes +
                       "><thead><tr>";
    for (const Column& c : columns) {
        html += "<th scope=\"col\"";
        // Columns without a kind get no attribute and can still be sorted; they only offer no
        // filter.
        if (!c.Kind.empty()) html += " data-kind=\"" + Html(c.Kind) + "\"";
        html += "><button type=\"button\" class=\"sort\">" + Html(c.Label) + "</button></th>";
    }
    html += "</tr></thead><tbody>";
    for (const Row& row : rows) {
        html += row.Class.empty() ? "<tr>" : "<tr class=\"" + Html(row.Class) + "\">";
        for (const Cell& cell : row.Cells) {
            html += "<td";
            // The class is written without escaping, which holds as long as it comes from literals
            // in the code.
            if (cell.Class) html += std::string(" class=\"") + cell.Class + "\"";
            if (cell.Sort) html += " data-v=\"" + Html(*cell.Sort) + "\"";
            html += ">" + cell.Content + "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table></div>";
}

struct SiteContext {
    std::string StoreLocation;
    std::vector<std::string> Machines;  // tags, for the filters' order
};

// Wraps a body in the frame the pages share. The title, the file name and the store's location are
// escaped here, but the body is inserted as it stands and must already be HTML. The script tag is
// deferred, so the tables and the data block at the end exist when the script runs.
std::string PageHtml(const SiteContext& site, const std::string& file, const std::string& title, const std::string& body) {
    // Builds a JSON array by hand, with a comma before each element but the first: two tags a and
    // b give ["a","b"], no machine gives []. Browsers do not decode entities inside a script
    // element, so these strings go through ScriptJson and not Html.
    std::string machines = "[";
    for (std::size_t i = 0; i < site.Machines.size(); ++i) machines += (i ? "," : "") + ScriptJson(site.Machines[i]);
    machines += "]";
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + Html(title) + " \xE2\x80\x94 Casewright results</title>"
           "<link rel=\"stylesheet\" href=\"" + std::string(SiteCssFile) + "\">"
           "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Regressions\" href=\"" + FeedFile + "\">"
           "<script src=\"" + std::string(SiteJsFile) + "\" defer></script></head><body>"
           "<header class=\"site\"><nav aria-label=\"Site\"><a href=\"" + OverviewFile + "\">Overview</a>"
           "<a href=\"" + RegressionsFile + "\">Regressions</a><a href=\"" + FailuresFile + "\">Failures</a>"
           "<a href=\"" + MatrixFile + "\">Matrix</a><a href=\"" + FeedFile + "\">Feed</a></nav></header>"
           "<main><h1>" + Html(title) + "</h1><p class=\"permalink\"><a href=\"" + Html(UrlPart(file)) +
           "\" rel=\"bookmark\">Permalink: " + Html(file) + "</a></p>" + body +
           "</main><footer class=\"site\">Made by casewright " CASEWRIGHT_VERSION_TEXT " from the results store " +
           Html(site.StoreLocation) + ".</footer>"
           "<script type=\"application/json\" id=\"page-data\">{\"file\":" + ScriptJson(file) +
           ",\"machines\":" + machines + "}</script></body></html>\n";
}

// A run's date as the pages show it: "2026-10-15 07:42:10"; "(no date)" without one.
std::string ShownDate(const std::string& date) {
    if (date.empty()) return "(no date)";
    std::string shown = date;
    // Only a T at index 10, right after a date of ten characters, becomes a space; a shorter or
    // different text is shown as stored.
    if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
    return shown;
}

// A date for the Atom feed (RFC 3339): the stored ISO date, in UTC where it gives no offset.
std::string FeedDate(const std::string& date) {
    // Checks its own bounds, so a range that runs past the end of the date is simply not digits.
    const auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (i >= date.size() || date[i] < '0' || date[i] > '9') return false;
        return true;
    };
    // The length test stands first: the single characters up to index 16 are read only when at
    // least 19 are there.
    const bool iso = date.size() >= 19 && digits(0, 4) && date[4] == '-' && digits(5, 2) && date[7] == '-' &&
                     digits(8, 2) && date[10] == 'T' && digits(11, 2) && date[13] == ':' && digits(14, 2) &&
                     date[16] == ':' && digits(17, 2);
    // Atom requires a date in each entry, so a missing or unreadable one becomes the epoch, which
    // also never wins as the feed's latest date.
    if (!iso) return "1970-01-01T00:00:00Z";
    if (date.size() == 19) return date + "Z";
    // What follows the seconds decides: "2026-10-15T07:42:10+02:00" is kept whole, while a rest
    // that is neither Z nor six characters shaped like an offset is cut off and replaced by Z.
    const std::string offset = date.substr(19);
    const bool zone = offset == "Z" || (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':');
    return zone ? date : date.substr(0, 19) + "Z";
}

// One series of a machine, candidate and workload: its points over runs, oldest first.
struct SeriesPoint {
    // Points at an element of the builder's history; the bar charts also compare this pointer to
    // pick out one run's points.
    const store::HistoryRun* Run;
    WorkloadFigures Figures;
};
using SeriesKey = std::tuple<std::string, std::string, int>;  // machine, candidate, workload

// The three times start out equal, so a point without an interval or a spread gets a band of no
// height. A measured interval goes before the error percentage: 200 ns with an err of 2.5 % and no
// interval gives 195 to 205 ns.
ChartPoint ChartPointOf(const SeriesPoint& p) {
    ChartPoint point{ShownDate(p.Run->Date) + " (" + p.Run->Kind + ")", p.Figures.BestNs, p.Figures.BestNs, p.Figures.BestNs};
    if (p.Figures.Interval) {
        point.LowNs = p.Figures.Interval->LowNs;
        point.HighNs = p.Figures.Interval->HighNs;
    } else if (p.Figures.SpreadKnown) {
        point.LowNs = p.Figures.BestNs * (1 - p.Figures.ErrPercent / 100);
        point.HighNs = p.Figures.BestNs * (1 + p.Figures.ErrPercent / 100);
    }
    return point;
}

// Chooses in the same order as ChartPointOf, so the table's text and the chart's band state the
// same thing; empty when neither figure is known.
std::string SpreadText(const WorkloadFigures& f) {
    if (f.Interval) return Nanoseconds(f.Interval->LowNs) + " to " + Nanoseconds(f.Interval->HighNs);
    if (f.SpreadKnown) return "err " + Fixed(f.ErrPercent, 1) + " %";
    return "";
}

// RegressionRow fills its cells in exactly this order, so a column added or moved here has to be
// added or moved there too.
std::vector<Column> RegressionColumns() {
    return {{"change", ""},   {"machine", "machine"},   {"candidate", "name"}, {"workload", "workload"},
            {"run date", ""}, {"before (median)", ""}, {"after", ""},         {"floor", ""},
            {"basis", ""},    {"runs before", ""}};
}

// The change sorts by its signed value, so -30 % comes below +5 % in ascending order. The names
// carry their plain text as the sort value, because the filters compare that value with the menu's
// options. The row's class both colours the change and answers the direction filter.
Row RegressionRow(const Regression& r) {
    return {{{Html(SignedPercent(r.ChangePercent)), Fixed(r.ChangePercent, 6), "change num"},
             {Link(MachinePage(r.Machine), r.Machine), r.Machine},
             {Link(CandidatePage(r.Candidate), r.Candidate), r.Candidate},
             TextCell(WorkloadName(r.Of)),
             TextCell(ShownDate(r.Date)),
             TimeCell(r.BeforeNs),
             TimeCell(r.AfterNs),
             NumberCell(r.FloorPercent, Fixed(r.FloorPercent, 1) + " %"),
             TextCell(r.FromRanks ? "Ranks" : "Benchmark JSON"),
             NumberCell(static_cast<double>(r.RunsBefore), std::to_string(r.RunsBefore))},
            r.ChangePercent > 0 ? "slower" : "faster"};
}

// Takes pointers so that a page can show a selection of the regressions without copying them; the
// rows keep the order of the list. An empty list gives a sentence in place of a table.
std::string RegressionsTable(const std::string& id, const std::vector<const Regression*>& regressions) {
    if (regressions.empty()) return "<p>No run changed beyond its machine's floor.</p>";
    std::vector<Row> rows;
    for (const Regression* r : regressions) rows.push_back(RegressionRow(*r));
    return TableHtml(id, RegressionColumns(), rows, " data-directions");
}

// Each failure must have at least four fields, read by position: candidate, machine, run date and
// message. The message gets no sort value, so the script sorts it by its text.
std::string FailuresTable(const std::string& id, const std::vector<std::vector<std::string>>& failures) {
    if (failures.empty()) return "<p>No candidate failed.</p>";
    std::vector<Row> rows;
    for (const auto& f : failures)
        rows.push_back({{{Link(CandidatePage(f[0]), f[0]), f[0]}, {Link(MachinePage(f[1]), f[1]), f[1]},
                         TextCell(ShownDate(f[2])), {Html(f[3]), std::nullopt, "msg"}}});
    return TableHtml(id, {{"candidate", "name"}, {"machine", "machine"}, {"run date", ""}, {"message", ""}}, rows);
}

// Builds one site and is then spent: Build appends to the members and finally moves the files out,
// so a second call on the same object would start from filled containers.
class SiteBuilder {
public:
    // Only a reference is kept, so the database must live as long as the builder.
    explicit SiteBuilder(store::Database& database) : database_(database) {}

    std::vector<SiteFile> Build() {
        site_.StoreLocation = database_.Location();
        history_ = store::QueryRunHistory(database_);
        // The tags keep the order of the history here, and the machine menus of the pages follow
        // it.
        for (const auto& m : history_.Machines) site_.Machines.push_back(m.Tag);
        machines_ = store::QueryMachines(database_);
        best_ = store::QueryBest(database_, {std::nullopt, "", 1});
        failures_ = store::QueryFailures(database_);
        alignment_ = store::QueryAlignment(database_);
        // The result comes sorted with the largest change first. The tables show it in that order,
        // and the Regressions page takes the first entry of each candidate as its largest.
        regressions_ = FindRegressions(history_);
        // Needs the history and the failures loaded, and must run before any page: the candidates,
        // series, run counts and memory managers the pages read are filled here.
        GatherSeries();

        files_.push_back({SiteCssFile, SiteCss});
        files_.push_back({SiteJsFile, SiteJs});
        Overview();
        for (const auto& m : history_.Machines) Machine(m);
        // candidates_ also holds names known only from failures or from results without figures,
        // so the links to them lead to a page.
        for (const std::string& name : candidates_) Candidate(name);
        Failures();
        Regressions();
        Feed();
        Matrix();
        // A member is not moved by a plain return, so the explicit move avoids copying the
        // contents of the whole site; files_ is not to be used afterwards.
        return std::move(files_);
    }

private:
    // One name serves as the output file, the permalink and the file entry of the page data, so
    // the three cannot differ.
    void Add(const std::string& file, const std::string& title, const std::string& body) {
        files_.push_back({file, PageHtml(site_, file, title, body)});
    }

    // Sorts the flat history into the containers the pages read. A result may lack figures or name
    // a run that is not in the history: it still counts for its candidate and its run, but adds no
    // point to a series.
    void GatherSeries() {
        // An index by id spares a search of the runs for each result. Its pointers lead into
        // history_.Runs, not into copies, so they stay valid in the series after this map is gone.
        std::unordered_map<std::int64_t, const store::HistoryRun*> runs;
        for (const auto& run : history_.Runs) runs[run.Id] = &run;
        for (const auto& result : history_.Results) {
            // Stands before the tests below, so that a candidate without any time per call still
            // gets its page.
            candidates_.insert(result.Candidate);
            runResults_[result.Run].push_back(&result);
            if (!result.Figures) continue;
            const auto run = runs.find(result.Run);
            if (run == runs.end()) continue;
            // Points are appended in the order of the results; the pages take the last point of a
            // series as its latest, so the results have to come oldest first.
            series_[{run->second->Machine, result.Candidate, static_cast<int>(WorkloadIndex(result.Of))}].push_back(
                {run->second, *result.Figures});
        }
        // A candidate that only ever failed may have no result at all; its page is linked from the
        // failure tables.
        for (const auto& failure : failures_.Rows) candidates_.insert(failure[0]);
        // Counts the runs themselves and not their results, so a run without results is counted
        // too.
        for (const auto& run : history_.Runs) {
            managers_[run.Machine].insert(run.MemoryManager);
            ++runCount_[run.Machine];
        }
    }

    // The set holds each name once and sorted, so the text is the same from build to build, for
    // example "a, b". A machine without runs gives an empty text; find is used because this method
    // is const and must not add an entry.
    std::string Managers(const std::string& tag) const {
        std::string text;
        const auto it = managers_.find(tag);
        if (it == managers_.end()) return text;
        for (const std::string& m : it->second) text += (text.empty() ? "" : ", ") + m;
        return text;
    }

    void Overview() {
        std::vector<Row> machines;
        // The latest run is the table's last column, whatever counts of runs stand before it.
        const std::size_t latestRun = machines_.Header.size() - 1;
        // Rows of the query are read by position. The number of runs comes from runCount_ and not
        // from the row's counts by kind, so that the page needs no sum over columns whose number
        // may vary.
        for (const auto& row : machines_.Rows) {
            // machine, processor, logical CPUs, clock MHz, counts of runs by kind, latest run
            const std::string& tag = row[0];
            // An empty clock stays an empty cell, with no lone "MHz", and its NaN becomes an empty
            // sort value.
            const double clock = row[3].empty() ? NAN : ParsedNumber(row[3]);
            machines.push_back({{{Link(MachinePage(tag), tag), tag},
                                 TextCell(row[1]),
                                 NumberCell(row[2].empty() ? NAN : ParsedNumber(row[2]), row[2]),
                                 NumberCell(clock, row[3].empty() ? "" : row[3] + " MHz"),
                                 TextCell(Managers(tag)),
                                 NumberCell(runCount_[tag], std::to_string(runCount_[tag])),
                                 {Html(ShownDate(row[latestRun])), row[latestRun]}}});
        }
        std::vector<Row> fastest;
        for (const auto& row : best_.Rows) {
            // machine, workload, place, candidate, family, instruction set, figure, basis
            const bool perCall = row[7].starts_with("ns/call");
            // The figure is a time only when its basis starts with "ns/call"; any other is shown
            // as stored with "(score)" behind it. Both kinds sort by the bare number in the same
            // column.
            const double value = ParsedNumber(row[6]);
            fastest.push_back({{{Link(MachinePage(row[0]), row[0]), row[0]},
                                TextCell(row[1]),
                                {Link(CandidatePage(row[3]), row[3]), row[3]},
                                NumberCell(value, perCall ? Nanoseconds(value) : row[6] + " (score)"),
                                TextCell(row[4] + (row[5].empty() ? "" : ", " + row[5])),
                                TextCell(row[7])}});
        }
        std::string body = "<p>" + std::to_string(history_.Machines.size()) + " machines, " +
                           std::to_string(history_.Runs.size()) + " runs, " + std::to_string(regressions_.size()) +
                           " <a href=\"" + RegressionsFile + "\">regressions</a>, " +
                           std::to_string(failures_.Rows.size()) + " <a href=\"" + FailuresFile + "\">failures</a>.</p>";
        body += "<h2>Machines</h2>" +
                TableHtml("machines", {{"machine", "machine"}, {"processor", ""}, {"logical CPUs", ""}, {"clock", ""},
                                       {"memory manager", ""}, {"runs", ""}, {"latest run", ""}},
                          machines);
        body += "<h2>Fastest candidate per workload</h2><p class=\"note\">The best time per call over each machine's "
                "runs; a score where the machine has no per-call figures.</p>" +
                TableHtml("fastest", {{"machine", "machine"}, {"workload", "workload"}, {"candidate", "name"},
                                      {"time per call", ""}, {"family", ""}, {"basis", ""}},
                          fastest);
        Add(OverviewFile, "Overview", body);
    }

    // Composes one machine's page from the shared members, filtering each by the machine's tag.
    // The history's runs are read oldest first, so the last one that matches is the latest. The
    // series are walked several times: for the runs with figures, for the table of candidates and
    // for the bars.
    void Machine(const store::HistoryMachine& machine) {
        const std::string& tag = machine.Tag;
        const std::string file = MachinePage(tag);
        std::string body = "<dl class=\"facts\"><dt>Processor</dt><dd>" + Html(machine.Processor) +
                           "</dd><dt>Logical CPUs</dt><dd>" +
                           (machine.LogicalCpus ? std::to_string(*machine.LogicalCpus) : std::string("unknown")) +
                           "</dd><dt>Clock</dt><dd>" + (machine.ClockMhz ? Fixed(*machine.ClockMhz, 0) + " MHz" : "unknown") +
                           "</dd><dt>Memory manager</dt><dd>" + Html(Managers(tag)) + "</dd><dt>Runs</dt><dd>" +
                           std::to_string(runCount_[tag]) + "</dd></dl>";
        // The runs, and the latest with per-call figures drawn as bars.
        std::vector<Row> runs;
        const store::HistoryRun* latest = nullptr;
        // Ids of this machine's runs that gave at least one point of a series; the bar charts need
        // such a run.
        std::set<std::int64_t> withFigures;
        for (const auto& [key, points] : series_)
            if (std::get<0>(key) == tag)
                for (const auto& p : points) withFigures.insert(p.Run->Id);
        for (const auto& run : history_.Runs) {
            if (run.Machine != tag) continue;
            // Overwritten by each later match. If the newest run has no figures, the one before it
            // that has some is drawn, and with none at all the section is left out.
            if (withFigures.count(run.Id)) latest = &run;
            std::string notes;
            for (Workload w : AllWorkloads) {
                // Notes are joined with "; " only where something stands before them: a drift of
                // 1.2 on the first workload and 0.8 on the second give "Bench1 drift 1.2 %; Bench2
                // drift 0.8 %".
                if (run.DriftPercent[w]) notes += (notes.empty() ? "" : "; ") + WorkloadName(w) + " drift " + Fixed(*run.DriftPercent[w], 1) + " %";
                if (run.ResolutionPercent[w])
                    notes += (notes.empty() ? "" : "; ") + WorkloadName(w) + " resolution " + Fixed(*run.ResolutionPercent[w], 1) + " %";
            }
            // Only for runs of kind rank, since Resolved says nothing here about the others.
            if (run.Kind == "rank" && !run.Resolved) notes += (notes.empty() ? "" : "; ") + std::string("did not resolve its members");
            runs.push_back({{{Html(ShownDate(run.Date)), run.Date}, TextCell(run.Kind), TextCell(run.ProgramVersion),
                             TextCell(run.MemoryManager), TextCell(notes)}});
        }
        body += "<h2>Runs</h2>" + TableHtml("runs", {{"date", ""}, {"kind", ""}, {"program version", ""},
                                                     {"memory manager", ""}, {"drift, resolution", ""}},
                                            runs);
        body += LatestRank(tag);
        // Each candidate's latest figures, per workload.
        std::vector<Row> latestRows;
        // Per workload index, the latest time first and the name second, so that sorting the pairs
        // ranks by time and breaks ties by name.
        std::map<int, std::vector<std::pair<double, std::string>>> byWorkload;
        for (const auto& [key, points] : series_) {
            const auto& [m, candidate, index] = key;
            if (m != tag || points.empty()) continue;
            // The last point is the newest, while the best below is the minimum over all points:
            // times of 12, 10 and 11 ns show 11 as the latest and 10 as the best.
            const SeriesPoint& last = points.back();
            double best = last.Figures.BestNs;
            for (const auto& p : points) best = std::min(best, p.Figures.BestNs);
            latestRows.push_back({{{Link(CandidatePage(candidate), candidate), candidate},
                                   TextCell(WorkloadName(AllWorkloads[static_cast<std::size_t>(index)])),
                                   TimeCell(last.Figures.BestNs), TextCell(SpreadText(last.Figures)), TimeCell(best),
                                   NumberCell(static_cast<double>(points.size()), std::to_string(points.size())),
                                   {Html(ShownDate(last.Run->Date)), last.Run->Date}}});
            byWorkload[index].push_back({last.Figures.BestNs, candidate});
        }
        if (latest) {
            body += "<h2>The latest run's candidates</h2><p class=\"note\">" + Html(ShownDate(latest->Date)) + ", " +
                    Html(latest->Kind) + "; the " + std::to_string(BarsPerRun) + " fastest of each workload.</p><div class=\"charts\">";
            for (Workload w : AllWorkloads) {
                std::vector<ChartBar> bars;
                for (const auto& [key, points] : series_) {
                    if (std::get<0>(key) != tag || std::get<2>(key) != static_cast<int>(WorkloadIndex(w))) continue;
                    // Compares addresses, which works because the points and latest both point
                    // into history_.Runs. A candidate the run did not measure finds no match and
                    // gets no bar.
                    for (const auto& p : points)
                        if (p.Run == latest) bars.push_back({std::get<1>(key), p.Figures.BestNs});
                }
                // Sorting has to come before the cut, or the chart would keep the first 40 by name
                // and not the fastest.
                std::sort(bars.begin(), bars.end(), [](const ChartBar& a, const ChartBar& b) { return a.Ns < b.Ns; });
                if (bars.size() > BarsPerRun) bars.resize(BarsPerRun);
                if (!bars.empty()) body += "<div class=\"chart-box\">" + BarChartSvg(WorkloadName(w) + ": time per call", bars) + "</div>";
            }
            body += "</div>";
        }
        body += "<h2>Time per call over runs</h2><p class=\"note\">The " + std::to_string(ChartsPerMachineWorkload) +
                " fastest candidates of each workload by their latest run; bands: a Rank's 95 % interval, else "
                "\xC2\xB1 the run's err%.</p><div class=\"charts\">";
        for (auto& [index, list] : byWorkload) {
            // Ranks by each candidate's own latest time, which may come from different runs,
            // unlike the bars above, which show a single run.
            std::sort(list.begin(), list.end());
            for (std::size_t i = 0; i < list.size() && i < ChartsPerMachineWorkload; ++i) {
                std::vector<ChartPoint> points;
                // The key was taken from series_ while the list was filled, so this lookup finds
                // an existing entry and the subscript adds none.
                for (const auto& p : series_[{tag, list[i].second, index}]) points.push_back(ChartPointOf(p));
                body += "<div class=\"chart-box\">" +
                        TimeChartSvg(list[i].second + ", " + WorkloadName(AllWorkloads[static_cast<std::size_t>(index)]), points) +
                        "</div>";
            }
        }
        body += "</div><h2>Candidates</h2>" +
                TableHtml("candidates", {{"candidate", "name"}, {"workload", "workload"}, {"latest time per call", ""},
                                         {"interval or spread", ""}, {"best over runs", ""}, {"runs", ""}, {"latest run", ""}},
                          latestRows);
        std::vector<Row> alignment;
        for (const auto& row : alignment_.Rows) {
            // machine, algorithm, workload, basis, spread %, noise %, copies differ
            if (row[0] != tag) continue;
            // The noise may be empty and then gives an empty cell that sorts apart from the
            // numbers.
            alignment.push_back({{TextCell(row[1]), TextCell(row[2]), TextCell(row[3]),
                                  NumberCell(ParsedNumber(row[4]), row[4] + " %"),
                                  NumberCell(row[5].empty() ? NAN : ParsedNumber(row[5]), row[5].empty() ? "" : row[5] + " %"),
                                  TextCell(row[6])}});
        }
        body += "<h2>Alignment</h2><p class=\"note\">Whether an algorithm's four copies differ beyond the noise the "
                "runs measured.</p>";
        if (alignment.empty())
            body += "<p>No algorithm has all four copies measured here.</p>";
        else
            body += TableHtml("alignment", {{"algorithm", "name"}, {"workload", "workload"}, {"basis", ""},
                                            {"spread", ""}, {"noise", ""}, {"copies differ", ""}},
                              alignment);
        // Filtering keeps the order of regressions_, so the largest change stays on top.
        std::vector<const Regression*> regressions;
        for (const Regression& r : regressions_)
            if (r.Machine == tag) regressions.push_back(&r);
        body += "<h2>Regressions</h2>" + RegressionsTable("regressions", regressions);
        std::vector<std::vector<std::string>> failures;
        for (const auto& f : failures_.Rows)
            if (f[1] == tag) failures.push_back(f);
        body += "<h2>Failures</h2>" + FailuresTable("failures", failures);
        Add(file, "Machine " + tag, body);
    }

    // The machine's latest Rank by date, per workload its members by place with their groups.
    std::string LatestRank(const std::string& tag) const {
        // Stays null for a machine without a Rank, and the section then says so in place of
        // tables.
        const store::HistoryRun* rank = nullptr;
        for (const auto& run : history_.Runs)
            if (run.Machine == tag && run.Kind == "rank") rank = &run;  // oldest first: the last is the latest
        std::string html = "<h2>Latest Rank</h2>";
        if (!rank) return html + "<p>No Rank of this machine.</p>";
        html += "<p class=\"note\">" + Html(ShownDate(rank->Date)) +
                (rank->Resolved ? "" : "; it did not resolve its members, its groups count for little") + ".</p>";
        // The results of a run are found by its id; a Rank without stored results has no entry and
        // gives no table, only the heading and its date.
        const auto results = runResults_.find(rank->Id);
        // Set once any member of either workload has a group, since the note on the groups is only
        // of use then.
        bool grouped = false;
        for (Workload w : AllWorkloads) {
            std::vector<const store::HistoryResult*> members;
            if (results != runResults_.end())
                for (const store::HistoryResult* r : results->second)
                    if (r->Of == w && r->Figures) members.push_back(r);
            if (members.empty()) continue;
            // By place; members stored without their standing after, fastest first.
            const auto place = [](const store::HistoryResult* r) {
                // The largest value sorts members without a standing behind every real place.
                return r->Standing ? r->Standing->Place : std::numeric_limits<std::size_t>::max();
            };
            // Compares place first, then time: members at places 2 and 1 and two without a
            // standing at 9 and 7 ns come out as 1, 2, 7 ns, 9 ns. Figures may be read without a
            // test because members without them were left out above.
            std::stable_sort(members.begin(), members.end(), [&](const auto* a, const auto* b) {
                return std::make_pair(place(a), a->Figures->BestNs) < std::make_pair(place(b), b->Figures->BestNs);
            });
            std::vector<Row> rows;
            for (const store::HistoryResult* r : members) {
                const WorkloadFigures& f = *r->Figures;
                const std::optional<RankStanding>& s = r->Standing;
                // An interval of no width says nothing about the spread, so its cell stays empty.
                const bool interval = f.Interval && f.Interval->HighNs > f.Interval->LowNs;
                // Group 0 stands for no group: the column then shows "-" with an empty sort value.
                grouped = grouped || (s && s->Group > 0);
                rows.push_back({{s ? NumberCell(static_cast<double>(s->Place), std::to_string(s->Place)) : NumberCell(NAN, ""),
                                 {Link(CandidatePage(r->Candidate), r->Candidate), r->Candidate},
                                 TimeCell(f.BestNs),
                                 interval ? Cell{Html(Nanoseconds(f.Interval->LowNs) + " to " + Nanoseconds(f.Interval->HighNs)),
                                                 Fixed(f.Interval->LowNs, 6)}
                                          : TextCell(""),
                                 s && s->Group > 0 ? NumberCell(static_cast<double>(s->Group), std::to_string(s->Group))
                                                   : NumberCell(NAN, "-"),
                                 s ? NumberCell(s->SlowerPercent, Fixed(s->SlowerPercent, 1) + " %") : NumberCell(NAN, "")}});
            }
            // Both tables stand on one page, so each needs its own id, which the script also uses
            // for the filter bar.
            const std::string id = w == Workload::Bench1 ? "rank-bench1" : "rank-bench2";
            html += "<h3>" + WorkloadName(w) + "</h3>" +
                    TableHtml(id, {{"place", ""}, {"candidate", "name"}, {"time per call", ""}, {"95 % interval", ""},
                                   {"group", ""}, {"slower", ""}},
                              rows);
        }
        // The group rule's first sentence, as the Rank table states it: this table has no column of
        // intervals against a group's fastest.
        const std::string rule = GroupRuleText;
        // Keeps the text before the first semicolon and closes it with a full stop. Without a
        // semicolon find returns npos and substr keeps the whole text.
        if (grouped) html += "<p class=\"note\">" + Html(rule.substr(0, rule.find(';'))) + ".</p>";
        return html;
    }

    // The counterpart of Machine: it picks the series of one candidate across the machines, with
    // one row and one chart for each machine and workload. The map's order puts the machines in
    // order of their tags.
    void Candidate(const std::string& name) {
        std::vector<Row> rows;
        std::string charts;
        for (const auto& [key, points] : series_) {
            const auto& [machine, candidate, index] = key;
            if (candidate != name || points.empty()) continue;
            // Read as on the machine's page: the last point is the latest, the minimum over the
            // points is the best.
            const SeriesPoint& last = points.back();
            double best = last.Figures.BestNs;
            for (const auto& p : points) best = std::min(best, p.Figures.BestNs);
            const std::string workload = WorkloadName(AllWorkloads[static_cast<std::size_t>(index)]);
            rows.push_back({{{Link(MachinePage(machine), machine), machine}, TextCell(workload),
                             TimeCell(last.Figures.BestNs), TextCell(SpreadText(last.Figures)), TimeCell(best),
                             NumberCell(static_cast<double>(points.size()), std::to_string(points.size())),
                             {Html(ShownDate(last.Run->Date)), last.Run->Date}}});
            std::vector<ChartPoint> chart;
            for (const auto& p : points) chart.push_back(ChartPointOf(p));
            charts += "<div class=\"chart-box\">" + TimeChartSvg(machine + ", " + workload, chart) + "</div>";
        }
        std::string body = "<h2>Time per call by machine</h2>";
        // Happens for a candidate known only by failures or by results without a time per call;
        // its page still lists the failures.
        if (rows.empty())
            body += "<p>No run has per-call figures of this candidate.</p>";
        else
            body += TableHtml("by-machine", {{"machine", "machine"}, {"workload", "workload"}, {"latest time per call", ""},
                                             {"interval or spread", ""}, {"best over runs", ""}, {"runs", ""},
                                             {"latest run", ""}},
                              rows);
        if (!charts.empty())
            body += "<h2>Over runs</h2><p class=\"note\">Bands: a Rank's 95 % interval, else \xC2\xB1 the run's err%.</p>"
                    "<div class=\"charts\">" + charts + "</div>";
        // The rows are matched by the name in their first field, where the machine's page matches
        // the second.
        std::vector<std::vector<std::string>> failures;
        for (const auto& f : failures_.Rows)
            if (f[0] == name) failures.push_back(f);
        body += "<h2>Failures</h2>" + FailuresTable("failures", failures);
        std::vector<const Regression*> regressions;
        for (const Regression& r : regressions_)
            if (r.Candidate == name) regressions.push_back(&r);
        body += "<h2>Regressions</h2>" + RegressionsTable("regressions", regressions);
        Add(CandidatePage(name), "Candidate " + name, body);
    }

    void Failures() {
        Add(FailuresFile, "Failures",
            "<p class=\"note\">Every failed validation or benchmark verdict.</p>" + FailuresTable("failures", failures_.Rows));
    }

    void Regressions() {
        std::vector<const Regression*> all;
        // Sorted by candidate, while each list keeps the order of regressions_, with the largest
        // change first.
        std::map<std::string, std::vector<const Regression*>> byCandidate;
        for (const Regression& r : regressions_) {
            all.push_back(&r);
            byCandidate[r.Candidate].push_back(&r);
        }
        std::string body =
            "<p class=\"note\">Per machine, candidate and workload, the runs whose time per call changed beyond the "
            "machine's floor against the median of up to " + std::to_string(ComparedRunsBefore) +
            " runs before: from the machine's Ranks where it has some (the floor: the largest resolution of its Ranks, "
            "and the intervals apart), else from its Benchmark JSON runs (changes below " +
            Fixed(BenchmarkProcessSpreadPercent, 1) +
            " % cannot be told from Benchmark files, nor below the run's drift). Largest first.</p>"
            "<h2>All regressions</h2>" + RegressionsTable("regressions", all);
        // With no regressions the sentence from RegressionsTable is enough and the second table is
        // left out.
        if (!byCandidate.empty()) {
            // Grouped per candidate: each one's regressions counted, its largest change, its page
            // holding the rows.
            std::vector<Row> groups;
            for (const auto& [candidate, list] : byCandidate) {
                std::size_t slower = 0;
                // The rest of the list counts as faster, by the same test RegressionRow uses for
                // the row's class, so the two counts add up to the number of regressions.
                for (const Regression* r : list) slower += r->ChangePercent > 0 ? 1 : 0;
                // The front is the largest by size, whatever its sign; the list cannot be empty,
                // because an entry is made only when a regression is added.
                const Regression& largest = *list.front();
                // Here the change sorts by its absolute size, so -30 % ranks above +5 %, unlike
                // the signed order of the table of all regressions.
                groups.push_back({{{Link(CandidatePage(candidate), candidate), candidate},
                                   NumberCell(static_cast<double>(list.size()), std::to_string(list.size())),
                                   NumberCell(static_cast<double>(slower), std::to_string(slower)),
                                   NumberCell(static_cast<double>(list.size() - slower), std::to_string(list.size() - slower)),
                                   {Html(SignedPercent(largest.ChangePercent)), Fixed(std::fabs(largest.ChangePercent), 6), "change num"},
                                   {Link(MachinePage(largest.Machine), largest.Machine), largest.Machine}},
                                  largest.ChangePercent > 0 ? "slower" : "faster"});
            }
            body += "<h2>Per candidate</h2>" +
                    TableHtml("per-candidate", {{"candidate", "name"}, {"regressions", ""}, {"slower", ""}, {"faster", ""},
                                                {"largest change", ""}, {"on machine", "machine"}},
                              groups);
        }
        Add(RegressionsFile, "Regressions", body);
    }

    void Feed() {
        // Stands as the feed's own date when there are no regressions, since Atom requires one
        // there too.
        std::string latest = "1970-01-01T00:00:00Z";
        std::string entries;
        for (const Regression& r : regressions_) {
            const std::string updated = FeedDate(r.Date);
            // Dates in this form and of the same offset compare as text in the order of time, so
            // no parsing is needed.
            latest = std::max(latest, updated);
            const std::string title = r.Candidate + " " + WorkloadName(r.Of) + " on " + r.Machine + ": " +
                                      SignedPercent(r.ChangePercent);
            // The id is a hash of what identifies the regression and not of its figures, so a
            // later build gives the same entry the same id and a feed reader does not show it as
            // new. The newlines keep the parts apart: "ab" with "c" and "a" with "bc" hash
            // differently. The first 32 hex digits are kept.
            entries += "<entry><id>urn:casewright:regression:" +
                       store::Sha256Hex(r.Machine + '\n' + r.Candidate + '\n' + WorkloadName(r.Of) + '\n' + r.Date).substr(0, 32) +
                       "</id><title>" + Html(title) + "</title><updated>" + updated + "</updated><link href=\"" +
                       Html(UrlPart(CandidatePage(r.Candidate))) + "\"/><summary>" +
                       Html(Nanoseconds(r.BeforeNs) + " before, " + Nanoseconds(r.AfterNs) + " in the run of " +
                            ShownDate(r.Date) + "; the machine's floor " + Fixed(r.FloorPercent, 1) + " %") +
                       "</summary></entry>";
        }
        // Appended directly and not through Add, which would wrap the XML in an HTML page.
        files_.push_back({FeedFile, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                    "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Casewright regressions</title>"
                                    "<id>urn:casewright:regressions</id><updated>" + latest +
                                    "</updated><author><name>casewright</name></author><link rel=\"alternate\" href=\"" +
                                    std::string(RegressionsFile) + "\"/>" + entries + "</feed>\n"});
    }

    // One page per workload: each heat map of a fleet is large.
    void Matrix() {
        for (int workload : {1, 2}) {
            // Queried here and not in Build, so that only one workload's matrix is held at a time.
            const store::MachineMatrix matrix = store::QueryMachineMatrix(database_, workload);
            std::string body = "<p class=\"note\">Each machine's time per call of each candidate over that machine's "
                               "fastest: 1.00\xC3\x97 is the machine's winner (green), 2.00\xC3\x97 and beyond red, grey "
                               "where the machine has no figure. The other workload: " +
                               (workload == 1 ? Link(Matrix2File, "Bench2") : Link(MatrixFile, "Bench1")) + ".</p>";
            if (matrix.Machines.empty()) {
                body += "<p>No figures.</p>";
            } else {
                body += "<div class=\"chart-box heat\">" + HeatMapSvg(matrix) + "</div>";
                std::vector<Column> columns = {{"candidate", "name"}};
                // The machines are columns here and not values of one column, so they get no kind
                // and the script offers the name filter alone.
                for (const std::string& m : matrix.Machines) columns.push_back({m, ""});
                std::vector<Row> rows;
                // Row r of Relative belongs to candidate r, and its values must follow the order
                // of matrix.Machines to land under the right header.
                for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
                    Row row{{{Link(CandidatePage(matrix.Candidates[r]), matrix.Candidates[r]), matrix.Candidates[r]}}};
                    // NaN marks a machine without a figure for the candidate and gives an empty
                    // cell, matching the grey field of the heat map; a value of 1.25 is shown as
                    // 1.25 with the times sign.
                    for (double value : matrix.Relative[r])
                        row.Cells.push_back(std::isnan(value) ? Cell{"", "", "num"}
                                                              : NumberCell(value, Fixed(value, 2) + "\xC3\x97"));
                    rows.push_back(std::move(row));
                }
                body += TableHtml("matrix", columns, rows);
            }
            // The file chosen here must agree with the links to the other workload above: 1 goes
            // to MatrixFile, 2 to Matrix2File.
            Add(workload == 1 ? MatrixFile : Matrix2File, "Candidates against machines, " + matrix.Workload, body);
        }
    }

    store::Database& database_;
    SiteContext site_;
    // Owns the runs and results that series_ and runResults_ point into; assigning it again or
    // growing its vectors would leave those pointers dangling.
    store::RunHistory history_;
    store::QueryTable machines_, best_, failures_, alignment_;
    // The tables take pointers to these elements while the pages are built, so the vector must not
    // change after Build has filled it.
    std::vector<Regression> regressions_;
    // Ordered by machine, then candidate, then workload index, which fixes the order of rows and
    // charts on the pages.
    std::map<SeriesKey, std::vector<SeriesPoint>> series_;
    // Being sorted and without duplicates, it gives one page for each candidate, in a stable
    // order.
    std::set<std::string> candidates_;
    std::map<std::string, std::set<std::string>> managers_;
    std::map<std::string, int> runCount_;
    // By run id, with results that lack figures included; LatestRank leaves those out itself.
    std::unordered_map<std::int64_t, std::vector<const store::HistoryResult*>> runResults_;
    std::vector<SiteFile> files_;
};

}  // namespace

// Makes a fresh builder for each call, since a builder can be used only once. Nothing is written
// to disk here; the caller receives the names and contents.
std::vector<SiteFile> BuildSite(store::Database& database) { return SiteBuilder(database).Build(); }

}  // namespace casewright::publish
