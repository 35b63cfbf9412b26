// What each algorithm of the candidate table is, beyond its name and entry: its module, the
// instruction set it needs, where its vector path starts, what it does with an empty source,
// which bytes outside the characters it reads or writes, and the order of its result stores.
// Every row of the list in CandidateGroups.h states these; the tests read them from the table.
#pragma once

namespace casewright {

// The module whose assembly file holds the algorithm.
enum class Module { Unset, Reference, RTL, VAM, RUK };

// The instructions the algorithm needs beyond the 32-bit general-purpose ones.
enum class InstructionSet {
    Unset,
    General,  // general-purpose instructions only
    Mmx,      // MMX
    MmxSse,   // MMX with the SSE integer extensions (pshufw)
    Sse2,     // SSE2 on XMM registers
    Sse3,     // SSE3 (lddqu) on XMM registers
};

// An empty source (null, or Length 0): the result variable is released with ReleaseString, or
// emptied through SetStringLength(result, 0).
enum class EmptySource { Unset, Release, SetLengthZero };

// A negative Length field: not tested for (the algorithm takes it as a length), treated like
// an empty source, or passed on to SetStringLength as it is.
enum class NegativeLength { NotTested, AsEmpty, PassedOn };

// Source bytes read in front of the first character: none, the Length field's upper bytes
// for strings shorter than 4, or the whole Length field.
enum class ReadsBefore { Nothing, LengthFieldBelowFour, LengthField };

// Source bytes read past the last character: none, the terminator, or up to the end of the
// 4-byte group that holds the terminator.
enum class ReadsAfter { Nothing, Terminator, GroupEnd };

// Result bytes written past the last character: the terminator at most, or up to the end of
// the 4-byte group that holds the terminator.
enum class WritesAfter { Terminator, GroupEnd };

// Where the length comes from and where the result's characters are taken: the Length field and
// the result variable's value, or the StringLength and CharPointer primitives.
enum class LengthFrom { LengthField, StringLengthCall };
enum class CharactersFrom { ResultValue, CharPointerCall };

// The order and width of the result stores.
enum class StoreModel {
    Unset,
    GroupsDownward,             // 4-byte groups from the last one down, whole groups only
    BytesUpward,                // one byte per step from position 0 up
    BytesDownward,              // one byte per step from L-1 down
    CopyThenStore,              // every byte copied, then a letter stored again
    WordsThenBytes,             // words from 0 while p + 8 <= L, then the bytes left
    WordsThenBytesBelow,        // words from 0 while p + 8 < L, then the bytes left
    WordsDownward,              // the word at L-4, then the words at multiples of 4 downward
    BlocksFromTheEnd,           // table bytes below 16; else 16-byte blocks laid from the end
    HeadTailMiddle,             // words up to 32; else head, tail and aligned middle blocks
    VamTiered,                  // blocks, words and at most three table bytes, upward
    VamTwoTier,                 // blocks, then table bytes, upward
    VamHeadThenAligned,         // one head block, aligned source blocks, then table bytes
};

struct AlgorithmFacts {
    Module In = Module::Unset;
    InstructionSet Needs = InstructionSet::Unset;
    int VectorFrom = 0;  // the shortest length whose conversion runs a vector instruction
    EmptySource Empty = EmptySource::Unset;
    NegativeLength Negative = NegativeLength::NotTested;
    ReadsBefore Before = ReadsBefore::Nothing;
    ReadsAfter After = ReadsAfter::Nothing;
    WritesAfter Writes = WritesAfter::Terminator;
    LengthFrom Length = LengthFrom::LengthField;
    CharactersFrom Characters = CharactersFrom::ResultValue;
    StoreModel Stores = StoreModel::Unset;
};

// Whether the algorithm's vector path works on MMX registers (and so ends with emms), on XMM
// registers, or there is none.
constexpr bool UsesMmxRegisters(const AlgorithmFacts& facts) {
    return facts.Needs == InstructionSet::Mmx || facts.Needs == InstructionSet::MmxSse;
}
constexpr bool UsesXmmRegisters(const AlgorithmFacts& facts) {
    return facts.Needs == InstructionSet::Sse2 || facts.Needs == InstructionSet::Sse3;
}
constexpr bool HasVectorPath(const AlgorithmFacts& facts) {
    return UsesMmxRegisters(facts) || UsesXmmRegisters(facts);
}

}  // namespace casewright
