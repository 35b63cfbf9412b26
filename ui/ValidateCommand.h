// casewright --validate SET: the validation suite over a set of candidates of either table
// (the 121 and the extra ones), a table of verdicts on standard output, and with --junit FILE
// the verdicts as JUnit XML; no window opens and no result file is written.
#pragma once

#include <iosfwd>
#include <string>

namespace casewright {

inline constexpr char ValidateOption[] = "--validate";

// Validates the set's members in order, printing the table line by line to `out` as each
// verdict comes; the modules must be started. Returns 0 when every candidate that ran passed,
// 1 when any failed or the run itself failed (its message on `err`). A non-empty `junitFile` is
// written once the last verdict is in (validation/ValidationJUnit.h).
int RunValidateCommand(const std::string& set, std::ostream& out, std::ostream& err,
                       const std::string& junitFile = {});

}  // namespace casewright
