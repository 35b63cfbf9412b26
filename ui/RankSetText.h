// The text of a Rank's set, as the command line's --rank and the dialog give it, read into
// the set it names (results/RankReport.h).
#pragma once

#include <string>

#include "results/RankReport.h"
#include "sysinfo/VectorSupport.h"

namespace casewright {

// "all", "extra", "all+extra", "fastest:N" (N from 1 to the number of candidates, of the 121),
// "copies:NAME" (NAME a candidate of either table or its algorithm) or a comma list of
// candidate names of either table, each once. Raises Error saying what is wrong; names are
// checked against both tables, and an extra candidate that a processor of `support` does not
// run is refused as the validation names it: "--rank UpperCase_CW_AVX512BW_1_a:
// \"UpperCase_CW_AVX512BW_1_a\" is not available on this processor (needs AVX-512F, AVX-512BW)".
// "extra" and "all+extra" take the extra candidates it runs, and are refused where it runs none.
RankSet ParseRankSet(const std::string& text, const VectorSupport& support = ProcessorVectorSupport());

}  // namespace casewright
