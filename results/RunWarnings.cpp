/*
 * Checks the recorded conditions of a run independently of each other and collects a sentence for
 * each that may have disturbed the times. An empty list means that none of the checks applied.
 */
#include "results/RunWarnings.h"

#include <cstdio>

namespace casewright {

namespace {

std::string LoadText(double load) {
    char text[32];
    // Two decimals, where std::to_string would write six.
    std::snprintf(text, sizeof text, "%.2f", load);
    return text;
}

}  // namespace

std::vector<std::string> RunContextWarnings(const RunContext& context) {
    std::vector<std::string> warnings;
    // A governor that is not known gives no warning, and the same holds for the load below.
    if (context.Governor && *context.Governor != "performance") {
        warnings.push_back("The frequency governor of CPU " + std::to_string(context.Cpu) +
                           " is \"" + *context.Governor +
                           "\", not \"performance\": the clock may change during the run and "
                           "the times may be noisy.");
    }
    // A load of exactly 1.0 does not warn.
    if (context.LoadAtStart && context.LoadAtStart->OneMinute > 1.0) {
        warnings.push_back("The load average was " + LoadText(context.LoadAtStart->OneMinute) +
                           " at the start (above 1): other work may have disturbed the times.");
    }
    if (context.PriorityRaiseRefused) {
        warnings.push_back("The thread could not be given the raised priority; the run went on at "
                           "nice " + std::to_string(context.Nice) + ".");
    }
    return warnings;
}

}  // namespace casewright
