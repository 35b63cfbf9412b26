// A run's drift from its baseline measurements: (max - min) / median, none for fewer than two,
// and the warning above 2 %.
#include "results/RunDrift.h"

#include <gtest/gtest.h>

namespace casewright::testing {
namespace {

// Checks the drift arithmetic on tables of fixed measurements, then the warning texts on given
// percentages. The last block feeds raw measurements of two workloads through DriftPercents, so
// the per-workload step is tested apart from the wording.
TEST(RunDrift, SpreadOfTheBaselineMeasurementsInPercentOfTheirMedian) {
    // An even count takes the mean of the middle two after sorting: 9.9, 10.0, 10.1, 10.2 give
    // 10.05.
    const struct {
        std::vector<double> bestNs;
        // Empty also for a median of 0, which cannot be a divisor.
        std::optional<double> percent;
    } cases[] = {
        {{10.0, 10.2, 9.9, 10.1}, 100 * 0.3 / 10.05},
        {{5.65, 2.73}, 100 * 2.92 / 4.19},
        {{12.5, 12.5, 12.5}, 0.0},
        {{12.5, 13.0, 12.5, 12.6}, 100 * 0.5 / 12.55},
        {{12.5}, std::nullopt},  // the start alone tells no drift
        {{}, std::nullopt},
        {{0.0, 0.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> percent = DriftPercent(c.bestNs);
        // Stops the test here on a mismatch, so the dereference below never meets an empty
        // optional.
        ASSERT_EQ(percent.has_value(), c.percent.has_value()) << c.bestNs.size();
        if (c.percent) {
            EXPECT_NEAR(*percent, *c.percent, 1e-9) << c.bestNs[0];
        }
    }
}

TEST(RunDrift, AWarningForEachWorkloadAboveTwoPercent) {
    const struct {
        std::optional<double> bench1, bench2;
        // The limit is exclusive and applies before rounding: 2.0 stays silent, while 2.04 warns
        // although its text reads 2.0.
        std::vector<std::string> warnings;
    } cases[] = {
        {2.0, 1.0, {}},
        {std::nullopt, std::nullopt, {}},
        {2.04, std::nullopt,
         {"The harness baseline drifted by 2.0 % over the run on Bench 1: the machine's speed changed "
          "while it ran, and changes smaller than that are not the candidates'."}},
        {0.5, 48.3,
         {"The harness baseline drifted by 48.3 % over the run on Bench 2: the machine's speed changed "
          "while it ran, and changes smaller than that are not the candidates'."}},
    };
    for (const auto& c : cases) {
        PerWorkload<std::optional<double>> drift;
        drift[Workload::Bench1] = c.bench1;
        drift[Workload::Bench2] = c.bench2;
        EXPECT_EQ(DriftWarnings(drift), c.warnings);
    }
    // Bench 1 drifts by 0.5 / 10.25, about 4.88 %; Bench 2's single value gives none.
    PerWorkload<std::vector<double>> measured;
    measured[Workload::Bench1] = {10.0, 10.5};
    measured[Workload::Bench2] = {20.0};
    const PerWorkload<std::optional<double>> drift = DriftPercents(measured);
    ASSERT_TRUE(drift[Workload::Bench1]);
    EXPECT_NEAR(*drift[Workload::Bench1], 100 * 0.5 / 10.25, 1e-9);
    EXPECT_FALSE(drift[Workload::Bench2]);
}

}  // namespace
}  // namespace casewright::testing
