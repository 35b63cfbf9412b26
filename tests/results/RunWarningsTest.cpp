// The warnings of a run's conditions: each rule alone, at its edge, and all three in order.
#include "results/RunWarnings.h"

#include <gtest/gtest.h>

namespace casewright::testing {
namespace {

// Fills a RunContext from each table row and compares the whole vector that RunContextWarnings
// returns, so a changed word, an extra sentence or a different order fails the test.
TEST(RunWarnings, OneSentenceForEachConditionInOrder) {
    struct Case {
        // An unset governor means none could be read, and that alone gives no warning.
        std::optional<std::string> governor;
        // The limit is strict: 1.00 passes and 1.01 warns. The figure is printed with two
        // decimals, so 3.5 reads 3.50.
        double load;
        bool refused;
        std::vector<std::string> warnings;
    } cases[] = {
        {"performance", 0.10, false, {}},
        {std::nullopt, 1.00, false, {}},  // no governor file, load exactly 1
        {"powersave", 0.10, false,
         {"The frequency governor of CPU 2 is \"powersave\", not \"performance\": the clock may "
          "change during the run and the times may be noisy."}},
        {"performance", 1.01, false,
         {"The load average was 1.01 at the start (above 1): other work may have disturbed the "
          "times."}},
        {"performance", 0.10, true,
         {"The thread could not be given the raised priority; the run went on at nice -5."}},
        {"ondemand", 3.5, true,
         {"The frequency governor of CPU 2 is \"ondemand\", not \"performance\": the clock may "
          "change during the run and the times may be noisy.",
          "The load average was 3.50 at the start (above 1): other work may have disturbed the "
          "times.",
          "The thread could not be given the raised priority; the run went on at nice -5."}},
    };
    for (const Case& c : cases) {
        RunContext context;
        context.Cpu = 2;
        context.Nice = -5;
        context.Governor = c.governor;
        // The two other averages stay low, so a load warning can come only from the first.
        context.LoadAtStart = LoadAverage{c.load, 0.1, 0.1};
        context.PriorityRaiseRefused = c.refused;
        EXPECT_EQ(RunContextWarnings(context), c.warnings) << c.load;
    }
    // The governor and the load keep their defaults here, so absent figures must not be taken for
    // bad ones.
    RunContext unknown;
    unknown.PriorityRaiseRefused = false;
    EXPECT_TRUE(RunContextWarnings(unknown).empty()) << "no governor and no load: nothing to warn of";
}

}  // namespace
}  // namespace casewright::testing
