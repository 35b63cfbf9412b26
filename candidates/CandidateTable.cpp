#include "candidates/CandidateTable.h"

#include "candidates/CandidateGroups.h"
#include "candidates/Selection.h"
#include "platform/Error.h"

// Every copy's entry symbol is the candidate's own name; its code ends at <name>_end.
#define DECLARE_COPY(name)                                                  \
    extern "C" void name(casewright::CountedString, casewright::CountedString*); \
    extern "C" const char name##_end[];
#define DECLARE_GROUP(stem, a, b, c, d) \
    DECLARE_COPY(stem##_a) DECLARE_COPY(stem##_b) DECLARE_COPY(stem##_c) DECLARE_COPY(stem##_d)
CANDIDATE_GROUPS(DECLARE_GROUP)
extern "C" const char UpperCase_end[];

namespace casewright {

const std::array<CandidateRow, CandidateCount>& CandidateTable() {
    static const std::array<CandidateRow, CandidateCount> table = {
        CandidateRow{"UpperCase_RTL_IA32_1", &UpperCase, UpperCase_end, "", 8},
#define GROUP(stem, oa, ob, oc, od)                                           \
    CandidateRow{#stem "_a", &stem##_a, stem##_a_end, "_a", oa},              \
        CandidateRow{#stem "_b", &stem##_b, stem##_b_end, "_b", ob},          \
        CandidateRow{#stem "_c", &stem##_c, stem##_c_end, "_c", oc},          \
        CandidateRow{#stem "_d", &stem##_d, stem##_d_end, "_d", od},
        CANDIDATE_GROUPS(GROUP)
#undef GROUP
    };
    return table;
}

void SelectCandidate(int index) {
    if (index < 0 || index >= CandidateCount) throw Error("Invalid Function Number");
    SelectedFunction = CandidateTable()[index].Entry;
}

}  // namespace casewright
