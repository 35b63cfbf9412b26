// casewright --compare OLD.json NEW.json [--chart FILE.png|.svg]: the comparison of two
// benchmark JSON files on standard output, and with --chart its Compare view as a picture,
// drawn without a display; no window opens.
#pragma once

#include <optional>

namespace casewright {

inline constexpr char CompareOption[] = "--compare";

// The exit code of the comparison when the first parameter is --compare: 0, or 2 with a
// message on standard error for files that cannot be read or compared, a chart that cannot be
// written, or parameters that are not two files and an optional --chart FILE. Nothing for
// any other start.
std::optional<int> RunCompareCommand(int argc, char** argv);

}  // namespace casewright
