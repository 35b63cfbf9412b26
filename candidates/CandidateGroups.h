// The candidate groups in table order: CANDIDATE_GROUP(stem, offset_a, offset_b, offset_c, offset_d).
// Each group expands to its four copies _a.._d; row 0, the reference, stands before them.
#define CANDIDATE_GROUPS(CANDIDATE_GROUP)                  \
    CANDIDATE_GROUP(UpperCase_RTL_GEN, 4, 8, 12, 0)        \
    CANDIDATE_GROUP(UpperCase_VAM_Gen_32, 12, 4, 0, 8)     \
    CANDIDATE_GROUP(UpperCase_VAM_IA32_18, 4, 8, 12, 0)    \
    CANDIDATE_GROUP(UpperCase_VAM_IA32_21, 4, 8, 12, 0)    \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_54, 8, 4, 0, 12)     \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_56, 8, 12, 0, 4)     \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_59, 4, 0, 12, 8)     \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_62, 4, 8, 12, 0)     \
    CANDIDATE_GROUP(UpperCase_VAM_SSE_3, 4, 0, 12, 8)      \
    CANDIDATE_GROUP(UpperCase_VAM_SSE_4, 4, 0, 12, 8)      \
    CANDIDATE_GROUP(UpperCase_VAM_SSE2_6, 4, 8, 12, 0)     \
    CANDIDATE_GROUP(UpperCase_VAM_SSE2_7, 4, 8, 12, 0)     \
    CANDIDATE_GROUP(UpperCase_VAM_SSE3_1, 4, 0, 12, 8)     \
    CANDIDATE_GROUP(UpperCase_VAM_SSE3_5, 4, 8, 12, 0)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_1, 8, 12, 0, 4)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_0, 12, 8, 4, 0)     \
    CANDIDATE_GROUP(UpperCase_RUK_GEN_1, 12, 8, 4, 0)      \
    CANDIDATE_GROUP(UpperCase_RUK_MMX_1, 4, 0, 12, 8)      \
    CANDIDATE_GROUP(UpperCase_RUK_SSE2_1, 4, 0, 12, 8)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_2, 4, 12, 8, 0)     \
    CANDIDATE_GROUP(UpperCase_RUK_SSE_2, 8, 0, 12, 4)      \
    CANDIDATE_GROUP(UpperCase_RUK_SSE2_2, 12, 0, 4, 8)     \
    CANDIDATE_GROUP(UpperCase_RUK_MMX_3, 8, 12, 0, 4)      \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_3, 4, 8, 12, 0)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_4, 0, 4, 8, 12)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_5, 12, 4, 0, 8)     \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_6, 0, 4, 8, 12)     \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_1, 0, 4, 8, 12)      \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_2, 12, 8, 4, 0)      \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_3, 12, 0, 4, 8)
