// The candidate groups in table order, each with the facts of its algorithm:
// CANDIDATE_GROUP(stem, offset_a, offset_b, offset_c, offset_d, (facts)).
// Each group expands to its four copies _a.._d; row 0, the reference, stands before them with
// REFERENCE_FACTS. The facts are designated initializers of AlgorithmFacts (CandidateFacts.h);
// the assembly files read only the stems and offsets.
#define REFERENCE_FACTS                                                                          \
    (.In = Module::Reference, .Needs = InstructionSet::General, .Empty = EmptySource::Release,    \
     .Negative = NegativeLength::AsEmpty, .Before = ReadsBefore::LengthField,                     \
     .After = ReadsAfter::GroupEnd, .Writes = WritesAfter::GroupEnd,                              \
     .Stores = StoreModel::GroupsDownward)

// The parameter is itself a macro, applied to each row in turn, so one list feeds both the
// assembler offsets and the C++ facts. The parentheses around the facts keep their commas from
// splitting the row into more arguments. Designators must follow the member order of
// AlgorithmFacts, and a field left out keeps its default, such as NotTested or VectorFrom 0. The
// four offsets of a row are 0, 4, 8 and 12, each used once, in bytes past a 16-byte boundary: with
// 12, 4, 0, 8, UpperCase_VAM_Gen_32_a is entered after twelve padding bytes and _c right on the
// boundary. Reordering rows changes the table order.
#define CANDIDATE_GROUPS(CANDIDATE_GROUP)                                                        \
    CANDIDATE_GROUP(UpperCase_RTL_GEN, 4, 8, 12, 0,                                              \
        (.In = Module::RTL, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::BytesUpward))                 \
    CANDIDATE_GROUP(UpperCase_VAM_Gen_32, 12, 4, 0, 8,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Characters = CharactersFrom::CharPointerCall,     \
         .Stores = StoreModel::BytesUpward))                                                      \
    CANDIDATE_GROUP(UpperCase_VAM_IA32_18, 4, 8, 12, 0,                                          \
        (.In = Module::VAM, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::BytesDownward))               \
    CANDIDATE_GROUP(UpperCase_VAM_IA32_21, 4, 8, 12, 0,                                          \
        (.In = Module::VAM, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Length = LengthFrom::StringLengthCall,            \
         .Stores = StoreModel::WordsThenBytes))                                                   \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_54, 8, 4, 0, 12,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Mmx, .VectorFrom = 16,                      \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_56, 8, 12, 0, 4,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Mmx, .VectorFrom = 8,                       \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_59, 4, 0, 12, 8,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Mmx, .VectorFrom = 8,                       \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_MMX_62, 4, 8, 12, 0,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Mmx, .VectorFrom = 16,                      \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_SSE_3, 4, 0, 12, 8,                                            \
        (.In = Module::VAM, .Needs = InstructionSet::MmxSse, .VectorFrom = 16,                   \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_SSE_4, 4, 0, 12, 8,                                            \
        (.In = Module::VAM, .Needs = InstructionSet::MmxSse, .VectorFrom = 8,                    \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_SSE2_6, 4, 8, 12, 0,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Sse2, .VectorFrom = 32,                     \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamHeadThenAligned))          \
    CANDIDATE_GROUP(UpperCase_VAM_SSE2_7, 4, 8, 12, 0,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Sse2, .VectorFrom = 16,                     \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_VAM_SSE3_1, 4, 0, 12, 8,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Sse3, .VectorFrom = 16,                     \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTwoTier))                  \
    CANDIDATE_GROUP(UpperCase_VAM_SSE3_5, 4, 8, 12, 0,                                           \
        (.In = Module::VAM, .Needs = InstructionSet::Sse3, .VectorFrom = 16,                     \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::VamTiered))                   \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_1, 8, 12, 0, 4,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::PassedOn,              \
         .Stores = StoreModel::BytesDownward))                                                    \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_0, 12, 8, 4, 0,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::PassedOn,              \
         .After = ReadsAfter::Terminator, .Stores = StoreModel::BytesDownward))                   \
    CANDIDATE_GROUP(UpperCase_RUK_GEN_1, 12, 8, 4, 0,                                            \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::AsEmpty,               \
         .Stores = StoreModel::BytesDownward))                                                    \
    CANDIDATE_GROUP(UpperCase_RUK_MMX_1, 4, 0, 12, 8,                                            \
        (.In = Module::RUK, .Needs = InstructionSet::Mmx, .VectorFrom = 16,                      \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::PassedOn,              \
         .Stores = StoreModel::BlocksFromTheEnd))                                                 \
    CANDIDATE_GROUP(UpperCase_RUK_SSE2_1, 4, 0, 12, 8,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::Sse2, .VectorFrom = 16,                     \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::PassedOn,              \
         .Stores = StoreModel::BlocksFromTheEnd))                                                 \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_2, 4, 12, 8, 0,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General, .Empty = EmptySource::Release,     \
         .Negative = NegativeLength::AsEmpty, .Before = ReadsBefore::LengthFieldBelowFour,       \
         .Stores = StoreModel::WordsDownward))                                                    \
    CANDIDATE_GROUP(UpperCase_RUK_SSE_2, 8, 0, 12, 4,                                            \
        (.In = Module::RUK, .Needs = InstructionSet::MmxSse, .VectorFrom = 33,                   \
         .Empty = EmptySource::Release, .Negative = NegativeLength::AsEmpty,                     \
         .Before = ReadsBefore::LengthFieldBelowFour, .Stores = StoreModel::HeadTailMiddle))      \
    CANDIDATE_GROUP(UpperCase_RUK_SSE2_2, 12, 0, 4, 8,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::Sse2, .VectorFrom = 33,                     \
         .Empty = EmptySource::Release, .Negative = NegativeLength::AsEmpty,                     \
         .Before = ReadsBefore::LengthFieldBelowFour, .Stores = StoreModel::HeadTailMiddle))      \
    CANDIDATE_GROUP(UpperCase_RUK_MMX_3, 8, 12, 0, 4,                                            \
        (.In = Module::RUK, .Needs = InstructionSet::Mmx, .VectorFrom = 33,                      \
         .Empty = EmptySource::Release, .Negative = NegativeLength::AsEmpty,                     \
         .Before = ReadsBefore::LengthFieldBelowFour, .Stores = StoreModel::HeadTailMiddle))      \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_3, 4, 8, 12, 0,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::AsEmpty,               \
         .Stores = StoreModel::WordsThenBytesBelow))                                              \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_4, 0, 4, 8, 12,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::AsEmpty,               \
         .Stores = StoreModel::WordsThenBytes))                                                   \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_5, 12, 4, 0, 8,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General, .Empty = EmptySource::Release,     \
         .Negative = NegativeLength::AsEmpty, .Before = ReadsBefore::LengthFieldBelowFour,       \
         .Stores = StoreModel::WordsDownward))                                                    \
    CANDIDATE_GROUP(UpperCase_RUK_IA32_6, 0, 4, 8, 12,                                           \
        (.In = Module::RUK, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Negative = NegativeLength::AsEmpty,               \
         .Stores = StoreModel::WordsThenBytes))                                                   \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_1, 0, 4, 8, 12,                                            \
        (.In = Module::RTL, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Characters = CharactersFrom::CharPointerCall,     \
         .Stores = StoreModel::CopyThenStore))                                                    \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_2, 12, 8, 4, 0,                                            \
        (.In = Module::RTL, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::CopyThenStore))               \
    CANDIDATE_GROUP(UpperCase_TEP_Gen_3, 12, 0, 4, 8,                                            \
        (.In = Module::RTL, .Needs = InstructionSet::General,                                    \
         .Empty = EmptySource::SetLengthZero, .Stores = StoreModel::CopyThenStore))
