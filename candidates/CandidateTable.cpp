#include "candidates/CandidateTable.h"

#include "candidates/Selection.h"
#include "platform/Error.h"

// Every copy's entry symbol is the candidate's own name; its code ends at <name>_end, and its
// constant block, where it has one, starts at <name>_consts (weak: the others have none).
#define DECLARE_COPY(name)                                                       \
    extern "C" void name(casewright::CountedString, casewright::CountedString*); \
    extern "C" const char name##_end[];                                          \
    extern "C" const char name##_consts[] __attribute__((weak));
#define DECLARE_GROUP(stem, a, b, c, d, facts) \
    DECLARE_COPY(stem##_a) DECLARE_COPY(stem##_b) DECLARE_COPY(stem##_c) DECLARE_COPY(stem##_d)
CANDIDATE_GROUPS(DECLARE_GROUP)
extern "C" const char UpperCase_end[];

namespace casewright {

const std::array<CandidateRow, CandidateCount>& CandidateTable() {
    static const std::array<CandidateRow, CandidateCount> table = {
        CandidateRow{"UpperCase_RTL_IA32_1", "UpperCase_RTL_IA32_1", &UpperCase, UpperCase_end,
                     nullptr, "", 8, ReferenceFacts},
#define COPY(stem, copy, offset, facts)                                                \
    CandidateRow{#stem #copy, #stem, &stem##copy, stem##copy##_end, stem##copy##_consts, \
                 #copy, offset, CASEWRIGHT_FACTS(facts)},
#define GROUP(stem, oa, ob, oc, od, facts) \
    COPY(stem, _a, oa, facts) COPY(stem, _b, ob, facts) COPY(stem, _c, oc, facts) COPY(stem, _d, od, facts)
        CANDIDATE_GROUPS(GROUP)
#undef GROUP
#undef COPY
    };
    return table;
}

void SelectCandidate(int index) {
    if (index < 0 || index >= CandidateCount) throw Error("Invalid Function Number");
    SelectedFunction = CandidateTable()[index].Entry;
}

}  // namespace casewright
