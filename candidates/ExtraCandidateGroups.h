// The extra candidates for today's vector units, in their own table beside the 121 and never
// among them: EXTRA_CANDIDATE_GROUP(stem, offset_a, offset_b, offset_c, offset_d, (facts)).
// Each group expands to its four copies _a.._d by the same mechanism as the 121 (the assembly
// reads the stems and offsets, candidates/ExtraCandidateTable.cpp the facts). The facts are
// designated initializers of ExtraAlgorithmFacts (candidates/ExtraCandidateFacts.h).
#pragma once

#define EXTRA_CANDIDATE_GROUPS(EXTRA_CANDIDATE_GROUP)                                            \
    EXTRA_CANDIDATE_GROUP(UpperCase_CW_AVX2_1, 0, 4, 8, 12,                                      \
        (.Needs = VectorExtension::Avx2, .BlockBytes = 32,                                       \
         .Aligned = BlocksAlignedOn::Source, .Tail = TailHandling::NarrowerPieces))               \
    EXTRA_CANDIDATE_GROUP(UpperCase_CW_AVX2_2, 4, 8, 12, 0,                                      \
        (.Needs = VectorExtension::Avx2, .BlockBytes = 32,                                       \
         .Aligned = BlocksAlignedOn::Neither, .Tail = TailHandling::OverlappingLastBlock))        \
    EXTRA_CANDIDATE_GROUP(UpperCase_CW_AVX512BW_1, 8, 12, 0, 4,                                  \
        (.Needs = VectorExtension::Avx512Bw, .BlockBytes = 64,                                   \
         .Aligned = BlocksAlignedOn::Neither, .Tail = TailHandling::MaskedBlock))                 \
    EXTRA_CANDIDATE_GROUP(UpperCase_CW_AVX512BW_2, 12, 0, 4, 8,                                  \
        (.Needs = VectorExtension::Avx512Bw, .BlockBytes = 64,                                   \
         .Aligned = BlocksAlignedOn::Result, .Tail = TailHandling::MaskedBlock))
