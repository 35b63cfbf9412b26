/*
 * Turns the raw tick counts of timed repetitions into nanoseconds per call and prints them as one
 * line of text. FiguresFromCounts does the arithmetic and throws on input it cannot divide by or
 * take a minimum of; ResultOfBenchmark tests the counts and the frequency first, so a workload
 * lacking them is marked failed while the other keeps its figures. Net times are not stored here
 * but derived when asked for, by subtracting the baseline's best time. The functions share no
 * state except the C locale, which decides the separator that Fixed has to replace.
 */
#include "results/RunFigures.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "platform/Error.h"
#include "results/RankStatistics.h"

namespace casewright {

namespace {

// Fixed-point text with `decimals` places and the given separator.
std::string Fixed(double value, int decimals, char separator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result(text);
    // snprintf writes the C locale's separator; put in the one asked for.
    const char own = LocaleDecimalSeparator();
    // "%f" writes no digit grouping, so the separator occurs at most once and no other character
    // is changed.
    for (char& c : result) {
        if (c == own) c = separator;
    }
    return result;
}

std::string WorkloadText(Workload workload, const WorkloadFigures& figures,
                         const std::optional<WorkloadFigures>& baseline, char separator) {
    std::string text = std::string(ShapeOf(workload).Caption) + ": " +
                       Fixed(figures.BestNs, 2, separator) + " ns/call, median " +
                       Fixed(figures.MedianNs, 2, separator) + ", err " +
                       Fixed(figures.ErrPercent, 1, separator) + " %";
    if (const std::optional<double> net = NetNs(figures, baseline)) {
        text += ", net " + Fixed(*net, 2, separator) + " ns";
    }
    if (figures.Unstable()) text += " (unstable)";
    return text;
}

}  // namespace

// The explicit span picks the other overload; passing the vector itself would make this function
// call itself without end.
double Median(std::vector<double> values) {
    // The ranking statistics' median, which refuses an empty set; figures take 0 for none.
    return values.empty() ? 0 : Median(std::span<const double>(values));
}

double RelativeMedianAbsoluteDeviation(std::span<const double> values) {
    const double median = Median(std::vector<double>(values.begin(), values.end()));
    // Guards the division below. For 10, 11 and 14 the median is 11, the deviations are 1, 0 and 3
    // with median 1, and the result is 100 x 1 / 11, about 9.1 %.
    if (values.empty() || median == 0) return 0;
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::fabs(v - median));
    return 100.0 * Median(std::move(deviations)) / median;
}

WorkloadFigures FiguresFromCounts(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  std::int64_t callsPerRepetition) {
    if (counts.empty()) throw Error("No repetitions to compute figures from");
    if (frequency <= 0) throw Error("QueryPerformanceFrequency failed");
    if (callsPerRepetition <= 0) throw Error("No candidate calls to compute figures from");
    WorkloadFigures figures;
    figures.CallsPerRepetition = callsPerRepetition;
    // Both factors are widened before they are multiplied, so the product cannot overflow 64-bit
    // integers. At 10,000,000 ticks per second and 1,000,000 calls the factor is 0.0001, and a
    // count of 141,200 becomes 14.12 ns per call.
    const long double nsPerTickAndCall =
        1e9L / (static_cast<long double>(frequency) * static_cast<long double>(callsPerRepetition));
    for (std::int64_t count : counts) {
        figures.RepetitionNs.push_back(
            static_cast<double>(static_cast<long double>(count) * nsPerTickAndCall));
    }
    // Dereferencing the minimum relies on the check for empty counts above.
    figures.BestNs = *std::min_element(figures.RepetitionNs.begin(), figures.RepetitionNs.end());
    figures.MedianNs = Median(figures.RepetitionNs);
    figures.ErrPercent = RelativeMedianAbsoluteDeviation(figures.RepetitionNs);
    return figures;
}

WorkloadFigures FiguresOfWorkload(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  Workload workload) {
    return FiguresFromCounts(counts, frequency, ShapeOf(workload).CallsPerRepetition);
}

bool CandidateResult::Complete() const {
    for (Workload workload : AllWorkloads) {
        if (!Workloads[workload]) return false;
    }
    return true;
}

CandidateResult ResultOfBenchmark(const std::string& name, const std::string& digit, int row,
                                  const PerWorkload<std::optional<WorkloadRun>>& runs,
                                  std::int64_t frequency, const std::string& error) {
    CandidateResult result;
    result.Name = name;
    result.Digit = digit;
    result.Row = row;
    // Stored whether or not a workload fails, so Failed, not this text, tells the outcome.
    result.ErrorMessage = error;
    for (Workload workload : AllWorkloads) {
        const std::optional<WorkloadRun>& run = runs[workload];
        // Tests what FiguresFromCounts would throw on, apart from the calls per repetition, which
        // come from the workload's shape and still raise Error when not positive.
        if (run && !run->Counts.empty() && frequency > 0) {
            result.Workloads[workload] =
                WorkloadResult{run->Score, FiguresOfWorkload(run->Counts, frequency, workload)};
        } else {
            result.Failed[workload] = true;
        }
    }
    return result;
}

std::optional<double> NetNs(const WorkloadFigures& figures, const std::optional<WorkloadFigures>& baseline) {
    if (!baseline) return std::nullopt;
    // Not clamped: a candidate faster than the baseline gets a negative net time.
    return figures.BestNs - baseline->BestNs;
}

std::optional<double> NetNs(const WorkloadResult& result, const std::optional<WorkloadFigures>& baseline) {
    // A stored net time wins even when a baseline is given, and needs none.
    if (result.NetNs) return result.NetNs;
    return NetNs(result.Figures, baseline);
}

BaselineResults BaselineResultsOf(const CandidateFigures& figures) {
    BaselineResults baseline;
    // Each entry becomes engaged, so NetNs yields a value for both workloads against this
    // baseline.
    for (Workload workload : AllWorkloads) baseline[workload] = figures[workload];
    return baseline;
}

std::string FiguresLine(const std::string& name, const CandidateFigures& figures,
                        const BaselineResults& baseline, char decimalSeparator) {
    std::string line = name;
    for (Workload workload : AllWorkloads) {
        line += "  " + WorkloadText(workload, figures[workload], baseline[workload], decimalSeparator);
    }
    return line;
}

char LocaleDecimalSeparator() {
    const std::lconv* conventions = std::localeconv();
    return conventions && conventions->decimal_point && conventions->decimal_point[0]
               ? conventions->decimal_point[0]
               : '.';
}

}  // namespace casewright
