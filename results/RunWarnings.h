// The warnings a benchmark run's conditions call for, shown with its figures and written to its
// JSON file.
#pragma once

#include <string>
#include <vector>

#include "platform/RunContext.h"

namespace casewright {

// A governor other than "performance", a one-minute load above 1 at the start, a refused raise
// of the priority: one sentence each, in this order.
std::vector<std::string> RunContextWarnings(const RunContext& context);

}  // namespace casewright
