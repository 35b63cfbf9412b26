// Module start-up and shutdown of the program, in their fixed order.
#pragma once

namespace casewright {

// Processor identification, then the candidate modules RTL, VAM (its tables are built with the
// reference), RUK, then the main window's module. Each runs its initialization once.
void StartModules();
// The reverse order; the main window's module releases the process-wide benchmark data and
// the validation strings.
void FinishModules();

}  // namespace casewright
