/*
 * Turns benchmark results into the rows the charts draw and into tab-separated text. A run from
 * memory or from a JSON file is first gathered by RunBuilder into one ChartRun, with one candidate
 * per name and its best figures. The Candidates and Alignment views are built from that, while the
 * Compare view takes two JSON files straight through CompareRuns. The text functions only format a
 * finished view, so sorting, netting and error checks must be done by then.
 */
#include "benchmark/ChartData.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

#include "benchmark/HarnessBaseline.h"
#include "candidates/CandidateTable.h"
#include "platform/Error.h"

namespace casewright {

namespace {

// Indexed by the result of CopyIndexOf, so the order must stay a to d.
constexpr const char* CopyLetters[] = {"a", "b", "c", "d"};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The length test must come first: the sizes are unsigned, and a text shorter than the suffix
// would wrap the start position.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// 0..3 for a name ending in "_a".."_d", else -1.
int CopyIndexOf(const std::string& name) {
    // At least one character must stand before the suffix, so "_a" alone gives -1 while "X_c"
    // gives 2. The size test also keeps the index from wrapping.
    if (name.size() < 3 || name[name.size() - 2] != '_') return -1;
    const char c = name.back();
    return c >= 'a' && c <= 'd' ? c - 'a' : -1;
}

// The pointer leads into the table itself. A name the table does not hold gives null, which
// callers must test.
const CandidateRow* TableRowOf(const std::string& name) {
    for (const CandidateRow& row : CandidateTable()) {
        if (name == row.Name) return &row;
    }
    return nullptr;
}

std::string HexDigit(int value) {
    // Keeps the lowest four bits only, so an offset of 40 (hex 28) gives "8".
    return std::string(1, "0123456789ABCDEF"[value & 15]);
}

ChartFigures FiguresOf(const WorkloadFigures& f) {
    return {f.BestNs, f.MedianNs, f.ErrPercent};
}

// Keeps the figures with the better best time.
void KeepBest(std::optional<ChartFigures>& kept, const ChartFigures& offered) {
    // The figures are replaced as a whole, so median and error stay those of the measurement with
    // the best time. On a tie the earlier one stays.
    if (!kept || offered.BestNs < kept->BestNs) kept = offered;
}

// Collects candidates by name in the order first seen.
class RunBuilder {
public:
    // The index holds positions, as growing the vector moves the candidates. For the same reason
    // the returned reference is good only until the next new name is added.
    ChartCandidate& Candidate(const std::string& name) {
        auto [at, added] = index_.try_emplace(name, run_.Candidates.size());
        if (added) {
            ChartCandidate c;
            c.Name = name;
            c.Family = FamilyOfName(name);
            run_.Candidates.push_back(std::move(c));
        }
        return run_.Candidates[at->second];
    }
    ChartRun& Run() { return run_; }

private:
    ChartRun run_;
    std::map<std::string, std::size_t> index_;
};

double NetOf(const ChartFigures& f, const std::optional<double>& baseline) {
    // Without a baseline the net time is the best time itself. It can fall below zero: a best of
    // 2.5 ns against a baseline of 3.0 ns gives -0.5.
    return baseline ? f.BestNs - *baseline : f.BestNs;
}

std::string Yes(bool value) { return value ? "yes" : "no"; }

}  // namespace

const char* FamilyName(CandidateFamily family) {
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
    // Tested before the prefixes, so the table's first row is a reference whatever its name begins
    // with. The table must not be empty.
    if (name == "UpperCase" || name == CandidateTable()[0].Name) return CandidateFamily::Reference;
    if (StartsWith(name, "UpperCase_RTL_") || StartsWith(name, "UpperCase_TEP_")) {
        return CandidateFamily::RtlTep;
    }
    if (StartsWith(name, "UpperCase_VAM_")) return CandidateFamily::Vam;
    if (StartsWith(name, "UpperCase_RUK_")) return CandidateFamily::Ruk;
    return CandidateFamily::Other;
}

ChartRun ChartRunFromExport(const BenchmarkExport& run) {
    RunBuilder builder;
    for (const CandidateRecord& record : run.Candidates) {
        ChartCandidate& c = builder.Candidate(record.Name);
        if (c.Digit.empty()) c.Digit = record.Digit;
        // A candidate benchmarked several times keeps the best of each workload separately, so its
        // two figures may come from different records.
        if (record.Bench1) KeepBest(c.Bench1, FiguresOf(record.Bench1->Figures));
        if (record.Bench2) KeepBest(c.Bench2, FiguresOf(record.Bench2->Figures));
        if ((!record.Bench1 || !record.Bench2) && c.ErrorMessage.empty()) {
            c.ErrorMessage = record.ErrorMessage;
        }
    }
    ChartRun& result = builder.Run();
    if (run.Baseline) {
        result.BaselineBench1Ns = run.Baseline->Bench1.BestNs;
        result.BaselineBench2Ns = run.Baseline->Bench2.BestNs;
    }
    // `result` refers to the builder's member, so without the move the whole run would be copied.
    return std::move(result);
}

ChartRun ChartRunFromJson(const BenchmarkJsonFile& file) {
    RunBuilder builder;
    ChartRun& result = builder.Run();
    for (const JsonEntry& entry : file.Entries) {
        // Split at the last slash: "X/Bench1" gives candidate "X" and workload "Bench1". Entries
        // with another ending are skipped.
        const auto slash = entry.Name.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string workload = entry.Name.substr(slash + 1);
        if (workload != "Bench1" && workload != "Bench2") continue;
        const std::string name = entry.Name.substr(0, slash);
        const bool first = workload == "Bench1";
        // The baseline is kept apart from the candidates. Of several entries that did not fail,
        // the last one's time stands, unlike the candidates' best.
        if (entry.Baseline || name == BaselineName) {
            if (!entry.Failed) (first ? result.BaselineBench1Ns : result.BaselineBench2Ns) = entry.BestNs;
            continue;
        }
        // Made before the failure test, so a candidate with nothing but failed entries still
        // appears, with its message.
        ChartCandidate& c = builder.Candidate(name);
        if (c.Digit.empty()) {
            // The file does not carry the digit back; every copy starts at its table offset,
            // which Align Check proves.
            if (const CandidateRow* row = TableRowOf(name)) c.Digit = HexDigit(row->EntryOffset);
        }
        if (entry.Failed) {
            if (c.ErrorMessage.empty()) c.ErrorMessage = entry.ErrorMessage;
            continue;
        }
        // A file without a median or an error gets the best time and 0 in their place, so the
        // Alignment view then has no error margin to hold a difference against.
        const ChartFigures figures{entry.BestNs, entry.MedianNs.value_or(entry.BestNs),
                                   entry.ErrPercent.value_or(0)};
        KeepBest(first ? c.Bench1 : c.Bench2, figures);
    }
    // A file with only baseline entries ends here too, since those add no candidate.
    if (result.Candidates.empty()) {
        throw Error("File \"" + file.Path +
                    "\" holds no results of UpperCase candidates: no entry is named "
                    "\"<candidate>/Bench1\" or \"<candidate>/Bench2\".");
    }
    result.Source = file.Path;
    // A failure in one repetition set does not hide a later success of the same workload.
    for (ChartCandidate& c : result.Candidates) {
        // Runs after all entries are in, because a later entry may complete a candidate. One that
        // lacks a workload without any failed entry gets the general message.
        if (!c.Failed()) c.ErrorMessage.clear();
        else if (c.ErrorMessage.empty()) c.ErrorMessage = "no figures for one of the workloads";
    }
    return std::move(result);
}

ChartRun ReadChartRun(const std::string& path) {
    return ChartRunFromJson(ReadBenchmarkJson(path));
}

CandidatesView BuildCandidatesView(const ChartRun& run, ChartWorkload workload) {
    CandidatesView view;
    view.Workload = workload;
    view.BaselineBench1Ns = run.BaselineBench1Ns;
    view.BaselineBench2Ns = run.BaselineBench2Ns;
    for (const ChartCandidate& c : run.Candidates) {
        // Failed candidates go to their own list and are never ranked. The test also guards the
        // two dereferences below, which need figures for both workloads.
        if (c.Failed()) {
            view.Failed.push_back({c.Name, c.ErrorMessage});
            continue;
        }
        CandidateBar bar;
        bar.Name = c.Name;
        bar.Family = c.Family;
        bar.Digit = c.Digit;
        bar.Bench1 = *c.Bench1;
        bar.Bench2 = *c.Bench2;
        bar.NetBench1Ns = NetOf(bar.Bench1, run.BaselineBench1Ns);
        bar.NetBench2Ns = NetOf(bar.Bench2, run.BaselineBench2Ns);
        view.Rows.push_back(std::move(bar));
    }
    // For both workloads the key is the sum of the net times: 3 + 9 ns ranks behind 5 + 6 ns,
    // although it leads on Bench 1 alone.
    auto key = [workload](const CandidateBar& b) {
        switch (workload) {
            case ChartWorkload::Bench1: return b.NetBench1Ns;
            case ChartWorkload::Bench2: return b.NetBench2Ns;
            case ChartWorkload::Both: break;
        }
        return b.NetBench1Ns + b.NetBench2Ns;
    };
    // Stable, so candidates with equal times keep the order in which they were first seen.
    std::stable_sort(view.Rows.begin(), view.Rows.end(),
                     [&](const CandidateBar& x, const CandidateBar& y) { return key(x) < key(y); });
    return view;
}

const ChartFigures& BarFigures(const CandidateBar& bar, ChartWorkload workload) {
    // Both falls to Bench 1 here and in BarNetNs, so a caller must choose one workload first, as
    // RowsFastestFirst does by refusing Both.
    return workload == ChartWorkload::Bench2 ? bar.Bench2 : bar.Bench1;
}

double BarNetNs(const CandidateBar& bar, ChartWorkload workload) {
    return workload == ChartWorkload::Bench2 ? bar.NetBench2Ns : bar.NetBench1Ns;
}

std::vector<CandidateBar> RowsFastestFirst(const CandidatesView& view, ChartWorkload workload) {
    if (workload == ChartWorkload::Both) {
        throw Error("A chart of the Candidates view shows one workload.");
    }
    // Sorts a copy, as the view may be in the order of the other workload or of the sum.
    std::vector<CandidateBar> rows = view.Rows;
    std::stable_sort(rows.begin(), rows.end(), [workload](const CandidateBar& x, const CandidateBar& y) {
        return BarNetNs(x, workload) < BarNetNs(y, workload);
    });
    return rows;
}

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
        // The copies of an algorithm share one rank: only the first adds an entry, so ranks run 0,
        // 1, 2 without gaps.
        rank.try_emplace(name.substr(0, name.size() - 2), rank.size());
    }
    std::map<std::string, std::size_t> rowOf;
    for (const ChartCandidate& c : run.Candidates) {
        const int copy = CopyIndexOf(c.Name);
        if (copy < 0) continue;
        const std::string algorithm = c.Name.substr(0, c.Name.size() - 2);
        auto [at, added] = rowOf.try_emplace(algorithm, view.Rows.size());
        if (added) {
            AlgorithmRow row;
            row.Algorithm = algorithm;
            // All four copies are labelled at once, so one the run did not measure still shows,
            // without figures.
            for (int k = 0; k < 4; ++k) row.Copies[k].Copy = CopyLetters[k];
            view.Rows.push_back(std::move(row));
        }
        CopyFigures& figures = view.Rows[at->second].Copies[copy];
        figures.Digit = c.Digit;
        // Takes only the chosen workload, so a candidate whose other workload failed still has its
        // figures here.
        figures.Figures = workload == ChartWorkload::Bench1 ? c.Bench1 : c.Bench2;
    }
    std::stable_sort(view.Rows.begin(), view.Rows.end(),
                     [&](const AlgorithmRow& x, const AlgorithmRow& y) {
                         const auto rx = rank.find(x.Algorithm);
                         const auto ry = rank.find(y.Algorithm);
                         // Unknown algorithms all get the rank one past the last known, and the
                         // stable sort leaves them in the order seen.
                         const std::size_t kx = rx == rank.end() ? rank.size() : rx->second;
                         const std::size_t ky = ry == rank.end() ? rank.size() : ry->second;
                         return kx < ky;
                     });
    for (AlgorithmRow& row : view.Rows) {
        const CopyFigures* best = nullptr;
        for (const CopyFigures& copy : row.Copies) {
            if (!copy.Figures) continue;
            row.LargestErrPercent = std::max(row.LargestErrPercent, copy.Figures->ErrPercent);
            // The strict comparison gives a tie to the earlier letter.
            if (!best || copy.Figures->BestNs < best->Figures->BestNs) best = &copy;
        }
        if (!best) continue;
        row.BestCopy = best->Copy;
        const ChartFigures bestFigures = *best->Figures;
        for (CopyFigures& copy : row.Copies) {
            // A best time of zero or less cannot serve as divisor, so the differences of such a
            // row are not computed.
            if (!copy.Figures || bestFigures.BestNs <= 0) continue;
            copy.DifferencePercent = 100 * (copy.Figures->BestNs - bestFigures.BestNs) / bestFigures.BestNs;
            // The difference must exceed the error of both copies. Best 10.0 ns and another 10.5
            // ns differ by 5 percent: beyond errors of 2 and 3, but not beyond 2 and 6.
            copy.BeyondErr = copy.DifferencePercent > copy.Figures->ErrPercent &&
                             copy.DifferencePercent > bestFigures.ErrPercent;
        }
    }
    return view;
}

CompareView BuildCompareView(const BenchmarkJsonFile& older, const BenchmarkJsonFile& newer,
                             ChartWorkload workload) {
    RunComparison comparison = CompareRuns(older, newer);
    CompareView view;
    view.OldSource = older.Path;
    view.NewSource = newer.Path;
    view.Workload = workload;
    // The baseline is no candidate: its change shows in the candidates' own figures.
    const std::string baselinePrefix = std::string(BaselineName) + "/";
    // For both workloads every name but the baseline's passes, whatever its ending.
    auto wanted = [&](const std::string& name) {
        if (StartsWith(name, baselinePrefix)) return false;
        switch (workload) {
            case ChartWorkload::Bench1: return EndsWith(name, "/Bench1");
            case ChartWorkload::Bench2: return EndsWith(name, "/Bench2");
            case ChartWorkload::Both: break;
        }
        return true;
    };
    // Looks at all workloads, not just the chosen one: files that share only Bench 1 results give
    // a Bench 2 view without rows instead of an error. It must run before the entries are moved
    // out below.
    const bool anyInCommon = std::any_of(comparison.Entries.begin(), comparison.Entries.end(),
                                         [&](const ComparedEntry& e) { return !StartsWith(e.Name, baselinePrefix); });
    if (!anyInCommon) {
        throw Error("Files \"" + older.Path + "\" and \"" + newer.Path +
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

CompareView ReadCompareView(const std::string& oldPath, const std::string& newPath,
                            ChartWorkload workload) {
    const BenchmarkJsonFile older = ReadBenchmarkJson(oldPath);
    const BenchmarkJsonFile newer = ReadBenchmarkJson(newPath);
    return BuildCompareView(older, newer, workload);
}

// Returns at most two paths, the older first, which is the order ReadCompareView takes them in.
std::vector<std::string> LatestJsonFiles(const std::string& directory,
                                         const std::string& benchmarkFileName) {
    std::string stem = benchmarkFileName;
    if (EndsWith(stem, ".txt")) stem.resize(stem.size() - 4);
    const std::string prefix = stem + "_";
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        // The prefix ends in "_", which ".json" does not contain, so the two cannot overlap and
        // the stamp's length below cannot wrap.
        if (!StartsWith(name, prefix) || !EndsWith(name, ".json")) continue;
        // The stamp yyyymmdd-hhmmss sorts by time as text.
        const std::string stamp = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        // Eight digits, a dash and six digits make 15 characters with the dash at index 8. This
        // keeps out files whose longer name merely begins with the same prefix.
        const bool stampShape =
            stamp.size() == 15 && stamp[8] == '-' &&
            std::all_of(stamp.begin(), stamp.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
        if (stampShape && item.is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // The names are sorted oldest first, so of five the first three go.
    if (names.size() > 2) names.erase(names.begin(), names.end() - 2);
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((std::filesystem::path(directory) / name).string());
    return paths;
}

std::string ChartNumber(double value, int decimals, char decimalSeparator) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // Fixed notation writes out every digit, so a value such as 1e70 does not fit the 64
    // characters and shows as "?".
    if (error != std::errc()) return "?";
    std::string result(text, end);
    if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) {
        result.erase(0, 1);  // no "-0.00" for a value that rounds to zero
    }
    // to_chars writes a point whatever the locale, so the separator is put in afterwards, once the
    // test for zero has looked for the point.
    std::replace(result.begin(), result.end(), '.', decimalSeparator);
    return result;
}

std::string CandidatesViewText(const CandidatesView& view, char sep) {
    auto n = [sep](double v, int d) { return ChartNumber(v, d, sep); };
    std::string text =
        "Rank\tCandidate\tFamily\tDigit\tBench 1 net ns\tBench 1 best ns\tBench 1 median ns\t"
        "Bench 1 err%\tBench 2 net ns\tBench 2 best ns\tBench 2 median ns\tBench 2 err%\n";
    int rank = 0;
    for (const CandidateBar& b : view.Rows) {
        text += std::to_string(++rank) + "\t" + b.Name + "\t" + FamilyName(b.Family) + "\t" + b.Digit +
                "\t" + n(b.NetBench1Ns, 3) + "\t" + n(b.Bench1.BestNs, 3) + "\t" +
                n(b.Bench1.MedianNs, 3) + "\t" + n(b.Bench1.ErrPercent, 2) + "\t" +
                n(b.NetBench2Ns, 3) + "\t" + n(b.Bench2.BestNs, 3) + "\t" + n(b.Bench2.MedianNs, 3) +
                "\t" + n(b.Bench2.ErrPercent, 2) + "\n";
    }
    // The tabs put the two times under the best ns columns, the 6th and the 10th of 12. The rank
    // and net columns stay empty.
    if (view.BaselineBench1Ns || view.BaselineBench2Ns) {
        text += std::string("\t") + BaselineName + "\tBaseline\t\t\t" +
                (view.BaselineBench1Ns ? n(*view.BaselineBench1Ns, 3) : "") + "\t\t\t\t" +
                (view.BaselineBench2Ns ? n(*view.BaselineBench2Ns, 3) : "") + "\t\t\n";
    }
    // The message starts in the 5th column, after an empty digit. The family is worked out again
    // from the name, as a failed row carries only name and message.
    for (const FailedCandidate& f : view.Failed) {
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
                // Four empty columns put the note in the 8th, under "Beyond err%".
                text += "\t\t\t\tno figures\n";
            }
        }
    }
    return text;
}

std::string CompareViewText(const CompareView& view, char sep) {
    auto n = [sep](double v, int d) { return ChartNumber(v, d, sep); };
    std::string text =
        "Benchmark\tOld ns/call\tNew ns/call\tChange %\tOld err%\tNew err%\tBeyond err%\tU-test p\n";
    for (const ComparedEntry& e : view.Rows) {
        // Change is a fraction, so 0.031 is written as 3.10. When either run lacks its error the
        // verdict reads "unknown", since a "no" would claim a test that had no margin.
        text += e.Name + "\t" + n(e.OldBestNs, 3) + "\t" + n(e.NewBestNs, 3) + "\t" +
                n(e.Change * 100, 2) + "\t" + (e.OldErrPercent ? n(*e.OldErrPercent, 2) : "") + "\t" +
                (e.NewErrPercent ? n(*e.NewErrPercent, 2) : "") + "\t" +
                (e.OldErrPercent && e.NewErrPercent ? Yes(e.BeyondErr) : "unknown") + "\t" +
                (e.PValue ? n(*e.PValue, 4) : "") + "\n";
    }
    // The reason stands in the third column, in place of the new time.
    for (const UnmatchedEntry& u : view.Unmatched) {
        text += u.Name + "\tNot compared\t" + u.Why + "\n";
    }
    return text;
}

}  // namespace casewright
