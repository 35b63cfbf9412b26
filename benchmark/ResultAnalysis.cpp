/*
 * Works on the lines of the report pane, which serve as the store of results: it reorders them,
 * removes repeats, and puts the largest percentage difference between two comparable lines into
 * the form's fields. Both spread displays share one walk over pairs and differ in which pairs
 * qualify and which fields they fill. The alignment check appends its own listing lines to the
 * same pane before it scans it, so it reads old and new lines alike.
 */
#include "benchmark/ResultAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "form/MainForm.h"
#include "platform/Error.h"

namespace casewright {

namespace {

bool IsCopyLetter(std::optional<char> letter) {
    return letter && *letter >= 'a' && *letter <= 'd';
}

}  // namespace

// Relative to the mean, so the order of the two values doesn't matter: 102 and 98 give 400 / 100 =
// 4 %.
double Spread(double a, double b) {
    const double difference = 100.0 * std::fabs(a - b);
    const double mean = (a + b) / 2.0;
    if (mean == 0.0) {
        throw Error(difference == 0.0 ? "Invalid floating point operation"
                                      : "Floating point division by zero");
    }
    return difference / mean;
}

std::string FormatPercentage(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void SortResults(TMainForm& form) {
    // The benchmark outcomes are ordered among themselves by total, equal totals keeping their
    // order; every other line keeps its place.
    ReportPane& report = form.ReportRichEdit;
    // Ascending positions of the outcomes; the k-th smallest result goes to the k-th of them.
    // Outcomes of 30 and 10 with a note between them become 10, the note, 30.
    std::vector<std::size_t> places;
    std::vector<std::pair<double, std::string>> results;
    for (int i = 0; i < report.Count(); ++i) {
        const std::string& line = report.Line(i);
        if (!IsBenchmarkResult(line)) continue;
        places.push_back(static_cast<std::size_t>(i));
        results.emplace_back(SortValue(line), line);
    }
    if (results.size() < 2) return;
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines = report.Lines();
    bool moved = false;
    for (std::size_t k = 0; k < places.size(); ++k) {
        std::string& at = lines[places[k]];
        // A line that already stands right is not counted as moved, so sorting a sorted report
        // never sets the pane's lines again.
        if (at == results[k].second) continue;
        at = std::move(results[k].second);
        moved = true;
    }
    if (moved) report.SetLines(std::move(lines));
}

namespace {

// The pair walk of both spreads: every pair i < j that `qualifies` is measured, and each new
// largest spread is shown at once.
template <class Qualifies, class Shown>
void ShowLargestSpread(TMainForm& form, Qualifies qualifies, Shown shown) {
    const ReportPane& report = form.ReportRichEdit;
    // Starting at 0 with a strict comparison means that a pair of equal values shows nothing, and
    // that of several equally large spreads the first one found stays on display.
    double largest = 0.0;
    for (int i = 0; i < report.Count(); ++i) {
        if (!IsBenchmarkResult(report.Line(i))) continue;
        for (int j = i + 1; j < report.Count(); ++j) {
            const std::string& first = report.Line(i);
            const std::string& second = report.Line(j);
            if (!IsBenchmarkResult(second) || !qualifies(first, second)) continue;
            const double s = Spread(SpreadValue(first), SpreadValue(second));
            if (s > largest) {
                largest = s;
                shown(first, second, s);
                form.Repaint();
            }
        }
    }
}

// Fewer than two benchmark outcomes leave the spread fields as they are.
bool TwoResults(const ReportPane& report) {
    int results = 0;
    for (const std::string& line : report.Lines())
        if (IsBenchmarkResult(line) && ++results == 2) return true;
    return false;
}

}  // namespace

void ShowSpread(TMainForm& form) {
    if (!TwoResults(form.ReportRichEdit)) return;
    // Emptied before the walk, so that figures from an earlier report don't remain when no pair
    // qualifies.
    form.SpreadBench1Edit.SetText("");
    form.SpreadBench2Edit.SetText("");
    form.FunctionNameEdit.SetText("");
    form.MaxSpreadBenchPercentageEdit.SetText("");
    form.MaxSpreadBenchPercentageEdit.SetColour(EditColour::TooltipBackground);
    ShowLargestSpread(
        form,
        [](const std::string& a, const std::string& b) {
            // Equal full names: two runs of the same candidate.
            return HasTab(a) && HasTab(b) && LineName(a) == LineName(b);
        },
        [&form](const std::string& a, const std::string& b, double s) {
            form.SpreadBench1Edit.SetText(std::string(SpreadValueText(a)));
            form.SpreadBench2Edit.SetText(std::string(SpreadValueText(b)));
            form.MaxSpreadBenchPercentageEdit.SetText(FormatPercentage(s));
            form.FunctionNameEdit.SetText(std::string(LineName(a)));
            EditColour colour = EditColour::Green;
            // Tests the unrounded spread, and both limits are exclusive: exactly 2.0 stays green,
            // while 2.04 is shown as 2.0 in yellow. The red test comes second because a spread
            // above 5 passes both.
            if (s > SpreadYellowAbove) colour = EditColour::Yellow;
            if (s > SpreadRedAbove) colour = EditColour::Red;
            form.MaxSpreadBenchPercentageEdit.SetColour(colour);
        });
}

void ShowAlignmentSpread(TMainForm& form) {
    if (!TwoResults(form.ReportRichEdit)) return;
    form.AlignSpreadBench1Edit.SetText("");
    form.AlignSpreadBench2Edit.SetText("");
    form.AlignMaxSpreadBenchPercentageEdit.SetText("");
    form.AlignFunctionName1Edit.SetText("");
    form.AlignFunctionName2Edit.SetText("");
    ShowLargestSpread(
        form,
        [](const std::string& a, const std::string& b) {
            // The names need to agree only without their copy letter, and both lines must have one
            // from a to d. The letters may be the same, so two runs of one copy qualify as well.
            return HasTab(a) && HasTab(b) && LineBaseName(a) == LineBaseName(b) &&
                   IsCopyLetter(LineCopyLetter(a)) && IsCopyLetter(LineCopyLetter(b));
        },
        [&form](const std::string& a, const std::string& b, double s) {
            form.AlignSpreadBench1Edit.SetText(std::string(SpreadValueText(a)));
            form.AlignSpreadBench2Edit.SetText(std::string(SpreadValueText(b)));
            form.AlignMaxSpreadBenchPercentageEdit.SetText(FormatPercentage(s));
            form.AlignFunctionName1Edit.SetText(std::string(LineName(a)));
            form.AlignFunctionName2Edit.SetText(std::string(LineName(b)));
        });
}

// Keeps the topmost outcome of each name. After SortResults that is the one with the smallest sort
// value.
void RemoveDuplicateResults(TMainForm& form) {
    ReportPane& report = form.ReportRichEdit;
    for (int i = 0; i < report.Count(); ++i) {
        if (!IsBenchmarkResult(report.Line(i))) continue;
        // A copy of the name, because deleting lines below may move the text that a view would
        // point into.
        const std::string name(LineName(report.Line(i)));
        for (int j = i + 1; j < report.Count();) {
            const std::string& later = report.Line(j);
            if (IsBenchmarkResult(later) && LineName(later) == name) {
                // j stays where it is, since the next line has just moved up into this place;
                // advancing would skip it.
                report.Delete(j);
            } else {
                ++j;
            }
        }
    }
}

void CleanResultsButtonClick(TMainForm& form) {
    // Must come first, as both spreads read the remaining lines. No two outcomes then share a
    // name, so with two or more left ShowSpread just empties its fields, and the alignment spread
    // compares different copies only.
    RemoveDuplicateResults(form);
    ShowSpread(form);
    ShowAlignmentSpread(form);
}

void AlignCheckButtonClick(TMainForm& form) {
    form.AlignCheckEdit.SetText("");
    form.AlignCheckEdit.SetColour(EditColour::Green);
    form.Repaint();

    RadioGroup& list = form.FunctionSelectionRadioGroup;
    for (int i = 0; i < list.ItemCount(); ++i) {
        // Selected before form.SelectedDigit() is asked, so that the digit is requested with this
        // item current. The group is left on its last item.
        list.SetItemIndex(i);
        form.ReportRichEdit.Add(AlignmentListingLine(list.Item(i), form.SelectedDigit()));
    }

    const ReportPane& report = form.ReportRichEdit;
    for (int k = 0; k < report.Count(); ++k) {
        const std::string& line = report.Line(k);
        if (!HasTab(line)) continue;
        // This and the digits are views into the pane's lines, so the pane must not be changed
        // during the scan; only AlignCheckEdit is written here.
        const std::string_view base = LineBaseName(line);
        std::vector<std::string_view> digits{LineDigit(line)};
        // Gathers this line and at most the next three with the same base name, four digits in
        // all; further lines are compared when the outer loop reaches a later start.
        for (int j = k + 1; j < report.Count() && digits.size() < 4; ++j) {
            const std::string& later = report.Line(j);
            if (HasTab(later) && LineBaseName(later) == base) digits.push_back(LineDigit(later));
        }
        bool repeated = false;
        for (std::size_t a = 0; a < digits.size() && !repeated; ++a) {
            for (std::size_t b = a + 1; b < digits.size(); ++b) {
                // Lines without a digit never match each other. For the digits 0, 4, 8, 4 the
                // repeat is found at a = 1 and b = 3.
                if (!digits[a].empty() && digits[a] == digits[b]) {
                    repeated = true;
                    break;
                }
            }
        }
        // The scan goes on after a hit, so with several repeats the field ends up naming the last
        // one found.
        if (repeated) {
            form.AlignCheckEdit.SetText(std::string(base));
            form.AlignCheckEdit.SetColour(EditColour::Red);
        }
    }
}

void MaxSpreadBenchPercentageEditClick(TMainForm& form) {
    form.MaxSpreadBenchPercentageEdit.SelectAll();
    form.Host().CopyToClipboard(form.MaxSpreadBenchPercentageEdit.Text());
}

}  // namespace casewright
