/*
 * Turns the harness baseline's best times into a drift percentage per workload and then into
 * warning sentences. A workload with no usable drift stays empty through both steps and gives no
 * warning.
 */
#include "results/RunDrift.h"

#include <algorithm>
#include <cstdio>

namespace casewright {

std::optional<double> DriftPercent(std::span<const double> baselineBestNs) {
    if (baselineBestNs.size() < 2) return std::nullopt;
    const auto [low, high] = std::minmax_element(baselineBestNs.begin(), baselineBestNs.end());
    const double median = Median({baselineBestNs.begin(), baselineBestNs.end()});
    if (median <= 0) return std::nullopt;
    // Best times of 12.4, 12.5 and 12.9 ns give 100 x 0.5 / 12.5 = 4 %, above the 2 % that
    // DriftWarnings lets pass.
    return 100 * (*high - *low) / median;
}

PerWorkload<std::optional<double>> DriftPercents(const PerWorkload<std::vector<double>>& baselineBestNs) {
    PerWorkload<std::optional<double>> drift;
    for (Workload w : AllWorkloads) drift[w] = DriftPercent(baselineBestNs[w]);
    return drift;
}

std::vector<std::string> DriftWarnings(const PerWorkload<std::optional<double>>& drift) {
    std::vector<std::string> warnings;
    for (Workload w : AllWorkloads) {
        // The empty check comes first, since the comparison dereferences the optional.
        if (!drift[w] || *drift[w] <= DriftWarningPercent) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "The harness baseline drifted by %.1f %% over the run on %s: the machine's speed "
                      "changed while it ran, and changes smaller than that are not the candidates'.",
                      *drift[w], ShapeOf(w).Caption);
        warnings.emplace_back(text);
    }
    return warnings;
}

}  // namespace casewright
