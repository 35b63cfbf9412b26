/*
 * Turns benchmark records into the rows that charts show, and those rows into tab-separated text.
 * For the Candidates and Alignment views the records pass through ChartRunOf, which merges
 * repeated records of a candidate into one before a Build function sorts and annotates them. The
 * Compare view skips that merge and works on two results as read, matched by CompareRuns. Much
 * hangs on names: prefixes give the family, a suffix "_a" to "_d" the copy, and a stamp at the end
 * of a file name its date. The functions keep no state between calls, so each view can be rebuilt
 * from the same run for another workload.
 */
#include "results/ChartData.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>

#include "harness/HarnessBaseline.h"
#include "candidates/CandidateTable.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace casewright {

namespace {

// Indexed by what CopyIndexOf returns, so the order must stay that of the suffixes: 0 is "a", 3 is
// "d".
constexpr const char* CopyLetters[] = {"a", "b", "c", "d"};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: the sizes are unsigned, and the subtraction would wrap for a
    // text shorter than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// 0..3 for a name ending in "_a".."_d", else -1.
int CopyIndexOf(const std::string& name) {
    // At least three characters are asked for, so a bare "_a" is no copy: something must be left
    // as the algorithm's name once the two-character suffix is cut off.
    if (name.size() < 3 || name[name.size() - 2] != '_') return -1;
    const char c = name.back();
    return c >= 'a' && c <= 'd' ? c - 'a' : -1;
}

// Compares the full name, copy suffix included. Null means the table has no such candidate, which
// is normal for files from elsewhere, so callers must test for it.
const CandidateRow* TableRowOf(const std::string& name) {
    for (const CandidateRow& row : CandidateTable()) {
        if (name == row.Name) return &row;
    }
    return nullptr;
}

std::string HexDigit(int value) {
    // Only the low four bits count, so an offset of 23 (hex 17) gives "7" and 16 gives "0". The
    // mask also keeps the index inside the sixteen digits.
    return std::string(1, "0123456789ABCDEF"[value & 15]);
}

// Keeps the result with the better best time.
void KeepBest(std::optional<WorkloadResult>& kept, const WorkloadResult& offered) {
    // The whole result is replaced, not just its best time, so the median and the err% shown stem
    // from the same record as the best. On a tie the earlier record stays.
    if (!kept || offered.Figures.BestNs < kept->Figures.BestNs) kept = offered;
}

// The view's net time: best less the baseline, or the best itself without a baseline.
double NetOf(const WorkloadFigures& f, const std::optional<WorkloadFigures>& baseline) {
    return NetNs(f, baseline).value_or(f.BestNs);
}

std::optional<double> BestOf(const std::optional<WorkloadFigures>& figures) {
    if (!figures) return std::nullopt;
    return figures->BestNs;
}

std::string Yes(bool value) { return value ? "yes" : "no"; }

}  // namespace

const char* FamilyName(CandidateFamily family) {
    // There is no default label, so a compiler can warn when a new family is not handled. Other,
    // and a value outside the enum, reach the return below.
    switch (family) {
        case CandidateFamily::RtlTep: return "RTL/TEP";
        case CandidateFamily::Vam: return "VAM";
        case CandidateFamily::Ruk: return "RUK";
        case CandidateFamily::Reference: return "Reference";
        case CandidateFamily::Other: break;
    }
    return "Other";
}

CandidateFamily FamilyOfName(const std::string& name) {
    // The table's first row counts as the reference whatever its name, so that row must stay first
    // and the table must not be empty. The test precedes the prefix tests, so it wins should that
    // name also carry a family's prefix.
    if (name == "UpperCase" || name == CandidateTable()[0].Name) return CandidateFamily::Reference;
    if (StartsWith(name, "UpperCase_RTL_") || StartsWith(name, "UpperCase_TEP_")) {
        return CandidateFamily::RtlTep;
    }
    if (StartsWith(name, "UpperCase_VAM_")) return CandidateFamily::Vam;
    if (StartsWith(name, "UpperCase_RUK_")) return CandidateFamily::Ruk;
    return CandidateFamily::Other;
}

// Merges records by name in one pass and settles digits and errors in a second, since only after
// the last record is it known whether a candidate has its figures. Records X, Y, X give two
// candidates, X then Y, with X holding the better result of its two records for each workload.
ChartRun ChartRunOf(const RunResults& run) {
    ChartRun chart;
    chart.Source = run.Source;
    chart.Context = run.Context;
    chart.Baseline = run.Baseline;
    std::map<std::string, std::size_t> index;
    for (const CandidateResult& record : run.Candidates) {
        // The size is taken before anything is appended, so it is the index the new candidate is
        // about to get. The map holds indices rather than pointers because growing the vector
        // moves its elements.
        auto [at, added] = index.try_emplace(record.Name, chart.Candidates.size());
        if (added) {
            CandidateResult& c = chart.Candidates.emplace_back();
            c.Name = record.Name;
            c.Row = record.Row;
        }
        // Looked up only after the append above, which may have moved the vector's storage and
        // left an earlier reference dangling.
        CandidateResult& c = chart.Candidates[at->second];
        if (c.Digit.empty()) c.Digit = record.Digit;
        for (Workload w : AllWorkloads) {
            // Workloads merge separately, so the best Bench1 and the best Bench2 of a candidate
            // may come from different records.
            if (record.Workloads[w]) KeepBest(c.Workloads[w], *record.Workloads[w]);
            if (record.Failed[w]) c.Failed[w] = true;
        }
        // The first message of an incomplete record is kept; later ones do not replace it. It is
        // provisional, as the second pass drops it if the merged candidate turns out complete.
        if (!record.Complete() && c.ErrorMessage.empty()) c.ErrorMessage = record.ErrorMessage;
    }
    for (CandidateResult& c : chart.Candidates) {
        if (c.Digit.empty()) {
            // A file of another program does not carry the digit; every copy starts at its
            // table offset, which Align Check proves.
            if (const CandidateRow* row = TableRowOf(c.Name)) c.Digit = HexDigit(row->EntryOffset);
        }
        // A failure in one repetition set does not hide a later success of the same workload.
        if (c.Complete()) {
            c.ErrorMessage.clear();
            c.Failed = {};
        } else if (c.ErrorMessage.empty()) {
            // Covers a candidate whose records carried no message, for example one that has only a
            // Bench1 entry in the file, so that the failed list can give a reason.
            c.ErrorMessage = "no figures for one of the workloads";
        }
    }
    return chart;
}

ChartRun ReadChartRun(const std::string& path) {
    ChartRun run = ChartRunOf(ReadBenchmarkJson(path));
    // Checked here and not in ChartRunOf, so a run built from records in memory may be empty,
    // while a file without candidates is reported by name.
    if (run.Candidates.empty()) {
        throw Error("File \"" + path +
                    "\" holds no results of UpperCase candidates: no entry is named "
                    "\"<candidate>/Bench1\" or \"<candidate>/Bench2\".");
    }
    return run;
}

// Puts each candidate either in Rows, with its net times, or in Failed with its message. Both net
// times are filled in whatever workload is asked for; the workload only decides the order of the
// rows.
CandidatesView BuildCandidatesView(const ChartRun& run, ChartWorkload workload) {
    CandidatesView view;
    view.Workload = workload;
    view.BaselineBench1Ns = BestOf(run.Baseline[Workload::Bench1]);
    view.BaselineBench2Ns = BestOf(run.Baseline[Workload::Bench2]);
    for (const CandidateResult& c : run.Candidates) {
        // The dereferences below rely on this test: Complete() has to mean that both workloads
        // hold a result.
        if (!c.Complete()) {
            view.Failed.push_back({c.Name, c.ErrorMessage});
            continue;
        }
        const WorkloadFigures& bench1 = c.Workloads[Workload::Bench1]->Figures;
        const WorkloadFigures& bench2 = c.Workloads[Workload::Bench2]->Figures;
        CandidateBar bar;
        bar.Name = c.Name;
        bar.Family = FamilyOfName(c.Name);
        bar.Digit = c.Digit;
        bar.Bench1 = bench1;
        bar.Bench2 = bench2;
        bar.NetBench1Ns = NetOf(bench1, run.Baseline[Workload::Bench1]);
        bar.NetBench2Ns = NetOf(bench2, run.Baseline[Workload::Bench2]);
        view.Rows.push_back(std::move(bar));
    }
    // Both ranks by the sum of the net times. With nets of 3 and 9 ns against 5 and 6 ns, the
    // second candidate leads under Both (11 against 12), the first under Bench1.
    auto key = [workload](const CandidateBar& b) {
        switch (workload) {
            case ChartWorkload::Bench1: return b.NetBench1Ns;
            case ChartWorkload::Bench2: return b.NetBench2Ns;
            case ChartWorkload::Both: break;
        }
        return b.NetBench1Ns + b.NetBench2Ns;
    };
    // Stable, so candidates with equal keys stay in the order of the run and a rebuilt view does
    // not shuffle them.
    std::stable_sort(view.Rows.begin(), view.Rows.end(),
                     [&](const CandidateBar& x, const CandidateBar& y) { return key(x) < key(y); });
    return view;
}

const WorkloadFigures& BarFigures(const CandidateBar& bar, ChartWorkload workload) {
    // Both is not refused here but answered with the Bench1 figures, as in BarNetNs; the two must
    // agree so that a bar's figures and its net time belong to the same workload.
    return workload == ChartWorkload::Bench2 ? bar.Bench2 : bar.Bench1;
}

double BarNetNs(const CandidateBar& bar, ChartWorkload workload) {
    return workload == ChartWorkload::Bench2 ? bar.NetBench2Ns : bar.NetBench1Ns;
}

std::vector<CandidateBar> RowsFastestFirst(const CandidatesView& view, ChartWorkload workload) {
    if (workload == ChartWorkload::Both) {
        throw Error("A chart of the Candidates view shows one workload.");
    }
    // Sorts a copy and leaves the view as it is. The new sort is needed because the view may be
    // ordered by another workload or by the sum of both.
    std::vector<CandidateBar> rows = view.Rows;
    std::stable_sort(rows.begin(), rows.end(), [workload](const CandidateBar& x, const CandidateBar& y) {
        return BarNetNs(x, workload) < BarNetNs(y, workload);
    });
    return rows;
}

// Groups candidates by name without the copy suffix, orders the groups as the table does, then
// measures each copy against the best of its group. Unlike the Candidates view it does not ask for
// a complete candidate: a copy that failed only in the other workload still shows its figures.
AlignmentView BuildAlignmentView(const ChartRun& run, ChartWorkload workload) {
    if (workload == ChartWorkload::Both) {
        throw Error("The Alignment view shows one workload at a time.");
    }
    AlignmentView view;
    view.Workload = workload;
    // Algorithms in table order; names the table does not know follow in the order seen.
    std::map<std::string, std::size_t> rank;
    for (const CandidateRow& row : CandidateTable()) {
        const std::string name = row.Name;
        if (CopyIndexOf(name) < 0) continue;
        // Copies after the first find the algorithm present and change nothing, so the ranks run
        // 0, 1, 2 without gaps. Table rows X_a, X_b, Y_a give X rank 0 and Y rank 1.
        rank.try_emplace(name.substr(0, name.size() - 2), rank.size());
    }
    std::map<std::string, std::size_t> rowOf;
    const Workload shown = workload == ChartWorkload::Bench1 ? Workload::Bench1 : Workload::Bench2;
    for (const CandidateResult& c : run.Candidates) {
        const int copy = CopyIndexOf(c.Name);
        if (copy < 0) continue;
        const std::string algorithm = c.Name.substr(0, c.Name.size() - 2);
        // The stored index is valid only until the rows are sorted below; nothing may look a row
        // up through this map after that.
        auto [at, added] = rowOf.try_emplace(algorithm, view.Rows.size());
        if (added) {
            AlgorithmRow row;
            row.Algorithm = algorithm;
            // All four copies get their letter at once, so a copy the run does not have still
            // appears, with its figures empty.
            for (int k = 0; k < 4; ++k) row.Copies[k].Copy = CopyLetters[k];
            view.Rows.push_back(std::move(row));
        }
        CopyFigures& figures = view.Rows[at->second].Copies[copy];
        figures.Digit = c.Digit;
        if (const std::optional<WorkloadResult>& result = c.Workloads[shown]) {
            figures.Figures = result->Figures;
        }
    }
    std::stable_sort(view.Rows.begin(), view.Rows.end(),
                     [&](const AlgorithmRow& x, const AlgorithmRow& y) {
                         const auto rx = rank.find(x.Algorithm);
                         const auto ry = rank.find(y.Algorithm);
                         // A name not in the table gets the number of ranks, one more than the
                         // highest, and so sorts last. All such names tie, and the stable sort
                         // leaves them in the order seen.
                         const std::size_t kx = rx == rank.end() ? rank.size() : rx->second;
                         const std::size_t ky = ry == rank.end() ? rank.size() : ry->second;
                         return kx < ky;
                     });
    for (AlgorithmRow& row : view.Rows) {
        const CopyFigures* best = nullptr;
        for (const CopyFigures& copy : row.Copies) {
            if (!copy.Figures) continue;
            row.LargestErrPercent = std::max(row.LargestErrPercent, copy.Figures->ErrPercent);
            // A strict comparison, so among copies with equal best times the earliest letter is
            // the best copy. The pointer stays good because the row's copies are not added to or
            // moved while it is in use.
            if (!best || copy.Figures->BestNs < best->Figures->BestNs) best = &copy;
        }
        // Without figures for any copy there is nothing to compare with, and the row keeps its
        // initial best copy and differences.
        if (!best) continue;
        row.BestCopy = best->Copy;
        const WorkloadFigures bestFigures = *best->Figures;
        for (CopyFigures& copy : row.Copies) {
            // A best time of zero or less cannot serve as the divisor, so the differences then
            // keep their initial values.
            if (!copy.Figures || bestFigures.BestNs <= 0) continue;
            copy.DifferencePercent = 100 * (copy.Figures->BestNs - bestFigures.BestNs) / bestFigures.BestNs;
            // The difference must exceed the err% of both copies. Best times of 2.0 and 2.1 ns
            // differ by 5 %: beyond errors of 3 % and 4 %, but not once either error is 5 % or
            // more. The best copy differs from itself by 0 and so is not marked.
            copy.BeyondErr = copy.DifferencePercent > copy.Figures->ErrPercent &&
                             copy.DifferencePercent > bestFigures.ErrPercent;
        }
    }
    return view;
}

CompareView BuildCompareView(const RunResults& older, const RunResults& newer,
                             ChartWorkload workload) {
    RunComparison comparison = CompareRuns(older, newer);
    CompareView view;
    view.OldSource = older.Source;
    view.NewSource = newer.Source;
    view.Workload = workload;
    // The baseline is no candidate: its change shows in the candidates' own figures.
    const std::string baselinePrefix = std::string(BaselineName) + "/";
    // Both accepts every name but the baseline's, including entries that end in neither workload;
    // a single workload accepts only names with its suffix.
    auto wanted = [&](const std::string& name) {
        if (StartsWith(name, baselinePrefix)) return false;
        switch (workload) {
            case ChartWorkload::Bench1: return EndsWith(name, "/Bench1");
            case ChartWorkload::Bench2: return EndsWith(name, "/Bench2");
            case ChartWorkload::Both: break;
        }
        return true;
    };
    // Looks at all matched entries before the workload filter. Two files that share only Bench1
    // results therefore give an empty Bench2 view and no error. It must also run before the loops
    // below, which move entries out of the comparison.
    const bool anyInCommon = std::any_of(comparison.Entries.begin(), comparison.Entries.end(),
                                         [&](const ComparedEntry& e) { return !StartsWith(e.Name, baselinePrefix); });
    if (!anyInCommon) {
        throw Error("Files \"" + older.Source + "\" and \"" + newer.Source +
                    "\" have no benchmark result in common to compare.");
    }
    for (ComparedEntry& e : comparison.Entries) {
        if (wanted(e.Name)) view.Rows.push_back(std::move(e));
    }
    for (UnmatchedEntry& u : comparison.Unmatched) {
        if (wanted(u.Name)) view.Unmatched.push_back(std::move(u));
    }
    return view;
}

// Cuts a Compare view down to the rows a picture has room for: changes beyond err% first, then the
// others in the space left, each group by size of change. Supposing limits of 30 changed and 40
// rows in all, 35 changed and 20 others would keep 30 and 10, with LeftOutChanged 5 and LeftOut
// 15.
PictureComparison PictureCompareRowsOf(const CompareView& view) {
    PictureComparison picture;
    // Copies the whole view so that the sources, the workload and the unmatched entries carry
    // over; the rows alone are replaced at the end.
    picture.Shown = view;
    std::vector<ComparedEntry> changed, others;
    for (const ComparedEntry& e : view.Rows) (e.BeyondErr ? changed : others).push_back(e);
    auto largestFirst = [](const ComparedEntry& x, const ComparedEntry& y) {
        // The absolute value ranks a slow-down of 20 % ahead of a speed-up of 10 %.
        return std::fabs(x.Change) > std::fabs(y.Change);
    };
    std::stable_sort(changed.begin(), changed.end(), largestFirst);
    std::stable_sort(others.begin(), others.end(), largestFirst);
    const std::size_t keptChanged = std::min(changed.size(), PictureChangedRows);
    // The inner minimum keeps the unsigned subtraction from wrapping should the limit for changed
    // rows ever be set above the limit for all rows.
    const std::size_t keptOthers = std::min(others.size(), PictureCompareRows - std::min(PictureCompareRows, keptChanged));
    picture.LeftOutChanged = changed.size() - keptChanged;
    picture.LeftOut = picture.LeftOutChanged + others.size() - keptOthers;
    std::vector<ComparedEntry>& rows = picture.Shown.Rows;
    rows.assign(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(keptChanged));
    rows.insert(rows.end(), others.begin(), others.begin() + static_cast<std::ptrdiff_t>(keptOthers));
    return picture;
}

CompareView ReadCompareView(const std::string& oldPath, const std::string& newPath,
                            ChartWorkload workload) {
    // The order of the arguments sets the sign of the changes, so the older file must come first.
    // An error of either read passes to the caller, and it names the file.
    const RunResults older = ReadBenchmarkJson(oldPath);
    const RunResults newer = ReadBenchmarkJson(newPath);
    return BuildCompareView(older, newer, workload);
}

// Returns at most two paths, the older before the newer, which is the order ReadCompareView takes.
// With fewer matching files the list is shorter, so callers must check its size.
std::vector<std::string> LatestJsonFiles(const std::string& directory,
                                         const std::string& benchmarkFileName) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code the iterator does not throw for a directory that cannot be opened; it is
    // at its end at once and the list stays empty.
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        if (IsBenchmarkJsonFileName(name, benchmarkFileName) && item.is_regular_file(error)) {
            names.push_back(name);  // the stamp yyyymmdd-hhmmss sorts by time as text
        }
    }
    std::sort(names.begin(), names.end());
    if (names.size() > 2) names.erase(names.begin(), names.end() - 2);
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((std::filesystem::path(directory) / name).string());
    return paths;
}

namespace {

// "yyyymmdd-hhmmss" before ".json" at the end of the name, written "yyyy-mm-dd hh:mm:ss".
std::optional<std::string> StampDate(const std::string& name) {
    constexpr std::size_t stamp = 15;
    const std::string extension = ".json";
    // Asks for 21 characters: the stamp's 15, the extension's 5 and the underscore before them.
    // This also keeps the index of the underscore below from going under zero.
    if (name.size() < stamp + extension.size() + 1 || !EndsWith(name, extension)) return std::nullopt;
    const std::string s = name.substr(name.size() - extension.size() - stamp, stamp);
    if (name[name.size() - extension.size() - stamp - 1] != '_') return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Position 8 must be the dash and the others digits. "X_20261223-155319.json" passes and
        // becomes "2026-12-23 15:53:19"; the offsets 9, 11 and 13 below step over the dash.
        if (i == 8 ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return std::nullopt;
    }
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2);
}

// Decides by the name where it can, which spares opening the file, and by the content otherwise.
std::string KindOf(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.find("_Rank_") != std::string::npos || name.find("_Rank.") != std::string::npos) return "Rank";
    if (name.find("_Benchmark_") != std::string::npos) return "Benchmark";
    // Another name: a Rank's entries carry its groups, a benchmark file its list.
    std::string head;
    try {
        // The search below covers the first 65536 characters only, though the file is read whole.
        head = ReadWholeFile(path.string()).substr(0, 1 << 16);
    } catch (const std::exception&) {
        // A file that cannot be read still gets a kind, so one bad file does not end the listing
        // of the directory.
        return "JSON";
    }
    // Must be tested before the benchmarks list, which a Rank's file has as well; the other way
    // round such a file would show as a Benchmark.
    if (head.find("\"rank_group\"") != std::string::npos) return "Rank";
    if (head.find("\"benchmarks\"") != std::string::npos) return "Benchmark";
    return "JSON";
}

}  // namespace

std::vector<RunFileEntry> RunFilesIn(const std::string& directory) {
    std::vector<std::pair<std::filesystem::file_time_type, RunFileEntry>> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        if (!EndsWith(name, ".json") || !item.is_regular_file(error)) continue;
        const std::filesystem::file_time_type changed = item.last_write_time(error);
        RunFileEntry entry{name, KindOf(item.path()), ""};
        // The stamp in the name goes before the file's time, which changes when a file is copied
        // or edited.
        if (const std::optional<std::string> stamp = StampDate(name)) {
            entry.Date = *stamp;
        } else {
            // The file clock's epoch is not the system clock's (GCC 12 has no clock_cast).
            const auto seconds = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                changed - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
            const std::time_t time = std::chrono::system_clock::to_time_t(seconds);
            std::tm local{};
            // Local time, as the stamps in the names are, so that both sorts of date can stand in
            // one list.
            localtime_r(&time, &local);
            char text[32];
            entry.Date = std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
        }
        found.emplace_back(changed, std::move(entry));
    }
    // Newest first by the date shown, the name as text for files of one second.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        // Dates compare as text. That works because both branches above write the same fixed-width
        // form, year first, and either one changed alone would break the order.
        if (x.second.Date != y.second.Date) return x.second.Date > y.second.Date;
        return x.second.Name < y.second.Name;
    });
    std::vector<RunFileEntry> entries;
    for (auto& [changed, entry] : found) entries.push_back(std::move(entry));
    return entries;
}

std::string ChartNumber(double value, int decimals, char decimalSeparator) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "?";
    std::string result(text, end);
    // Drops the sign only when nothing but zeros and the point follows it: -0.001 at two decimals
    // gives "0.00", while -0.01 keeps its sign.
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) {
        result.erase(0, 1);  // no "-0.00" for a value that rounds to zero
    }
    std::replace(result.begin(), result.end(), '.', decimalSeparator);
    return result;
}

std::string CandidatesViewText(const CandidatesView& view, char sep) {
    auto n = [sep](double v, int d) { return ChartNumber(v, d, sep); };
    // The rank's column says what it ranks by.
    const char* rankedBy = view.Workload == ChartWorkload::Bench1   ? "Rank by Bench 1 net ns"
                           : view.Workload == ChartWorkload::Bench2 ? "Rank by Bench 2 net ns"
                                                                    : "Rank by Bench 1 + Bench 2 net ns";
    std::string text = std::string(rankedBy) +
                       "\tCandidate\tFamily\tDigit\tBench 1 net ns\tBench 1 best ns\tBench 1 median ns\t"
                       "Bench 1 err%\tBench 2 net ns\tBench 2 best ns\tBench 2 median ns\tBench 2 err%\n";
    int rank = 0;
    for (const CandidateBar& b : view.Rows) {
        // Rows are numbered in the view's order, so equal times still get successive ranks.
        text += std::to_string(++rank) + "\t" + b.Name + "\t" + FamilyName(b.Family) + "\t" + b.Digit +
                "\t" + n(b.NetBench1Ns, 3) + "\t" + n(b.Bench1.BestNs, 3) + "\t" +
                n(b.Bench1.MedianNs, 3) + "\t" + n(b.Bench1.ErrPercent, 2) + "\t" +
                n(b.NetBench2Ns, 3) + "\t" + n(b.Bench2.BestNs, 3) + "\t" + n(b.Bench2.MedianNs, 3) +
                "\t" + n(b.Bench2.ErrPercent, 2) + "\n";
    }
    if (view.BaselineBench1Ns || view.BaselineBench2Ns) {
        // The tabs place the baseline in the same twelve columns: rank, digit and net times stay
        // empty, and its best times fall under the two best ns headings. A column added to the
        // header needs a tab here too.
        text += std::string("\t") + BaselineName + "\tBaseline\t\t\t" +
                (view.BaselineBench1Ns ? n(*view.BaselineBench1Ns, 3) : "") + "\t\t\t\t" +
                (view.BaselineBench2Ns ? n(*view.BaselineBench2Ns, 3) : "") + "\t\t\n";
    }
    for (const FailedCandidate& f : view.Failed) {
        // The message stands in the fifth column, the first one for figures, and the rest of the
        // line is left out.
        text += "Failed\t" + f.Name + "\t" + FamilyName(FamilyOfName(f.Name)) + "\t\t" + f.Message + "\n";
    }
    return text;
}

std::string AlignmentViewText(const AlignmentView& view, char sep) {
    auto n = [sep](double v, int d) { return ChartNumber(v, d, sep); };
    const std::string w = view.Workload == ChartWorkload::Bench2 ? "Bench 2" : "Bench 1";
    std::string text = "Algorithm\tCopy\tDigit\t" + w + " best ns\t" + w + " median ns\t" + w +
                       " err%\tDifference from best copy %\tBeyond err%\n";
    for (const AlgorithmRow& row : view.Rows) {
        for (const CopyFigures& copy : row.Copies) {
            text += row.Algorithm + "\t" + copy.Copy + "\t" + copy.Digit + "\t";
            if (copy.Figures) {
                text += n(copy.Figures->BestNs, 3) + "\t" + n(copy.Figures->MedianNs, 3) + "\t" +
                        n(copy.Figures->ErrPercent, 2) + "\t" + n(copy.DifferencePercent, 2) + "\t" +
                        Yes(copy.BeyondErr) + "\n";
            } else {
                // The four tabs leave the figures and the difference empty and put the words in
                // the last column, under "Beyond err%".
                text += "\t\t\t\tno figures\n";
            }
        }
    }
    return text;
}

std::string CompareViewText(const CompareView& view, char sep) {
    auto n = [sep](double v, int d) { return ChartNumber(v, d, sep); };
    std::string text =
        "Benchmark (by change %, the largest speed-up first)\tOld ns/call\tNew ns/call\tChange %\tOld err%\tNew "
        "err%\tBeyond err%\tU-test p\n";
    for (const ComparedEntry& e : view.Rows) {
        text += e.Name + "\t" + n(e.OldBestNs, 3) + "\t" + n(e.NewBestNs, 3) + "\t" +
                n(e.Change * 100, 2) + "\t" + (e.OldErrPercent ? n(*e.OldErrPercent, 2) : "") + "\t" +
                (e.NewErrPercent ? n(*e.NewErrPercent, 2) : "") + "\t" +
                (e.OldErrPercent && e.NewErrPercent ? Yes(e.BeyondErr) : "unknown") + "\t" +
                (e.PValue ? n(*e.PValue, 4) : "") + "\n";
    }
    for (const UnmatchedEntry& u : view.Unmatched) {
        // Unmatched entries follow the compared ones, with the reason in place of the figures, so
        // that a benchmark found in one run only does not vanish from the text.
        text += u.Name + "\tNot compared\t" + u.Why + "\n";
    }
    return text;
}

}  // namespace casewright
