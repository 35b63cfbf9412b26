/*
 * Expands the one group list twice, first to declare the assembly symbols of each copy and then to
 * fill the table with their addresses, so both passes must paste the same names from stem and copy
 * letter.
 */
#include "candidates/ExtraCandidateTable.h"

// Every copy's entry symbol is the candidate's own name; its code ends at <name>_end and its
// constant block starts at <name>_consts.
#define DECLARE_EXTRA_COPY(name)                                                 \
    extern "C" void name(casewright::CountedString, casewright::CountedString*); \
    extern "C" const char name##_end[];                                          \
    extern "C" const char name##_consts[];
// The facts arrive in parentheses, which keeps their commas from splitting them into several macro
// arguments.
#define DECLARE_EXTRA_GROUP(stem, a, b, c, d, facts)                                          \
    DECLARE_EXTRA_COPY(stem##_a) DECLARE_EXTRA_COPY(stem##_b) DECLARE_EXTRA_COPY(stem##_c) \
    DECLARE_EXTRA_COPY(stem##_d)
EXTRA_CANDIDATE_GROUPS(DECLARE_EXTRA_GROUP)

namespace casewright {

const std::array<ExtraCandidateRow, ExtraCandidateCount>& ExtraCandidateTable() {
    // Rows follow list order, four to a group: copy _c of the second group, UpperCase_CW_AVX2_2,
    // is row 1 * 4 + 2 = 6, with entry offset 12.
    static const std::array<ExtraCandidateRow, ExtraCandidateCount> table = {
#define COPY(stem, copy, offset, facts)                                                      \
    ExtraCandidateRow{CandidateRow{#stem #copy, #stem, &stem##copy, stem##copy##_end,        \
                                   stem##copy##_consts, #copy, offset, ExtraContractFacts}, \
                      ExtraAlgorithmFacts{CASEWRIGHT_FACTS_OF facts}},
#define GROUP(stem, oa, ob, oc, od, facts) \
    COPY(stem, _a, oa, facts) COPY(stem, _b, ob, facts) COPY(stem, _c, oc, facts) COPY(stem, _d, od, facts)
        EXTRA_CANDIDATE_GROUPS(GROUP)
#undef GROUP
#undef COPY
    };
    return table;
}

// Matches the full name including its copy suffix: "UpperCase_CW_AVX2_1_b" gives 1, the bare stem
// gives -1.
int ExtraRowOfName(std::string_view name) {
    const auto& table = ExtraCandidateTable();
    for (int row = 0; row < ExtraCandidateCount; ++row)
        if (name == table[static_cast<std::size_t>(row)].Row.Name) return row;
    return -1;
}

}  // namespace casewright
