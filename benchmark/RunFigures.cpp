/*
 * Turns raw counter ticks into nanoseconds per call, summarises them and formats them as text.
 * Each workload's counts become one time per repetition, from which the best, the median and a
 * relative error are drawn. Net times subtract the baseline's best from the candidate's best. The
 * last benchmark's figures come from the shared count vectors, which must both be filled first.
 */
#include "benchmark/RunFigures.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "platform/Error.h"

namespace casewright {

namespace {

// Fixed-point text with `decimals` places and the given separator.
std::string Fixed(double value, int decimals, char separator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result(text);
    // snprintf writes the C locale's separator; put in the one asked for.
    const char own = LocaleDecimalSeparator();
    for (char& c : result) {
        if (c == own) c = separator;
    }
    return result;
}

// A null baseline pointer leaves out the net part. With a best of 12.50 and a baseline of 2.25 the
// text holds "net 10.25 ns"; the value is negative when the candidate beat the baseline.
std::string WorkloadText(const char* label, const WorkloadFigures& figures,
                         const double* baselineBestNs, char separator) {
    std::string text = std::string(label) + ": " + Fixed(figures.BestNs, 2, separator) +
                       " ns/call, median " + Fixed(figures.MedianNs, 2, separator) + ", err " +
                       Fixed(figures.ErrPercent, 1, separator) + " %";
    if (baselineBestNs) {
        text += ", net " + Fixed(figures.BestNs - *baselineBestNs, 2, separator) + " ns";
    }
    if (figures.Unstable()) text += " (unstable)";
    return text;
}

}  // namespace

// Sorts its own copy, so the caller's values keep their order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5. No values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The median distance from the median, as a percentage of that median, so a single outlier hardly
// moves it. For 10, 11 and 13 the median is 11, the distances are 1, 0 and 2, and the result is
// 100 * 1 / 11, about 9.1. A zero median returns 0 to avoid dividing by it.
double RelativeMedianAbsoluteDeviation(std::span<const double> values) {
    const double median = Median(std::vector<double>(values.begin(), values.end()));
    if (values.empty() || median == 0) return 0;
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::fabs(v - median));
    return 100.0 * Median(std::move(deviations)) / median;
}

WorkloadFigures FiguresFromCounts(std::span<const std::int64_t> counts, std::int64_t frequency,
                                  std::int64_t callsPerRepetition) {
    // The checks must come first: the minimum of an empty list could not be dereferenced, and the
    // other two values are divisors.
    if (counts.empty()) throw Error("No repetitions to compute figures from");
    if (frequency <= 0) throw Error("QueryPerformanceFrequency failed");
    if (callsPerRepetition <= 0) throw Error("No candidate calls to compute figures from");
    WorkloadFigures figures;
    figures.CallsPerRepetition = callsPerRepetition;
    // The factors are converted before multiplying, so their product cannot overflow 64-bit
    // integers. At 1,000,000 ticks per second and 1,000 calls, one tick is 1 ns per call, and a
    // count of 2,000 becomes 2,000 ns.
    const long double nsPerTickAndCall =
        1e9L / (static_cast<long double>(frequency) * static_cast<long double>(callsPerRepetition));
    for (std::int64_t count : counts) {
        figures.RepetitionNs.push_back(
            static_cast<double>(static_cast<long double>(count) * nsPerTickAndCall));
    }
    figures.BestNs = *std::min_element(figures.RepetitionNs.begin(), figures.RepetitionNs.end());
    figures.MedianNs = Median(figures.RepetitionNs);
    figures.ErrPercent = RelativeMedianAbsoluteDeviation(figures.RepetitionNs);
    return figures;
}

std::optional<CandidateFigures> LastBenchmarkFigures() {
    // Both workloads need counts and the frequency must be known; otherwise there is no result
    // instead of the error FiguresFromCounts would throw.
    if (Bench1RunTimes.empty() || Bench2RunTimes.empty() || CounterFrequency <= 0) {
        return std::nullopt;
    }
    return CandidateFigures{
        FiguresFromCounts(Bench1RunTimes, CounterFrequency, Bench1CallsPerRepetition),
        FiguresFromCounts(Bench2RunTimes, CounterFrequency, Bench2CallsPerRepetition)};
}

NetTimes NetTimesOf(const CandidateFigures& candidate, const CandidateFigures& baseline) {
    return {candidate.Bench1.BestNs - baseline.Bench1.BestNs,
            candidate.Bench2.BestNs - baseline.Bench2.BestNs};
}

std::string FiguresLine(const std::string& name, const CandidateFigures& figures,
                        const std::optional<CandidateFigures>& baseline, char decimalSeparator) {
    // These pointers refer into the caller's optional and are used only within this call; null
    // means no net times.
    const double* base1 = baseline ? &baseline->Bench1.BestNs : nullptr;
    const double* base2 = baseline ? &baseline->Bench2.BestNs : nullptr;
    return name + "  " + WorkloadText("Bench 1", figures.Bench1, base1, decimalSeparator) + "  " +
           WorkloadText("Bench 2", figures.Bench2, base2, decimalSeparator);
}

// Uses only the first byte of the locale's separator and falls back to a point when the locale
// supplies none.
char LocaleDecimalSeparator() {
    const std::lconv* conventions = std::localeconv();
    return conventions && conventions->decimal_point && conventions->decimal_point[0]
               ? conventions->decimal_point[0]
               : '.';
}

}  // namespace casewright
