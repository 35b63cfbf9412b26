// What each extra candidate is beyond its name and entry: the vector extension it needs of the
// processor and the operating system, its block width, which side its blocks are aligned on,
// and how it takes the bytes a whole block does not cover. The string contract is the same for
// all of them (see ExtraContractFacts).
#pragma once

#include <string_view>

#include "candidates/CandidateFacts.h"

namespace casewright {

// The instruction sets an extra candidate needs, each with the register state the operating
// system must have enabled for it.
enum class VectorExtension {
    Unset,
    Avx2,      // AVX and AVX2 on YMM registers; XMM and YMM state enabled
    Avx512Bw,  // AVX-512F and AVX-512BW on ZMM and opmask registers (and vzeroupper of AVX);
               // XMM, YMM, opmask, ZMM_Hi256 and Hi16_ZMM state enabled
};

// Which address the main loop's blocks are aligned on.
enum class BlocksAlignedOn { Unset, Neither, Source, Result };

// The bytes left over by whole blocks (the head before the aligned blocks, the tail after them):
// loads and stores of 16, 8, 4, 2 and 1 bytes that together cover them exactly; one last block
// laid from the end over the previous one; or one block under a byte mask, whose masked-out
// bytes are neither read nor written.
enum class TailHandling { Unset, NarrowerPieces, OverlappingLastBlock, MaskedBlock };

struct ExtraAlgorithmFacts {
    VectorExtension Needs = VectorExtension::Unset;
    int BlockBytes = 0;
    BlocksAlignedOn Aligned = BlocksAlignedOn::Unset;
    TailHandling Tail = TailHandling::Unset;
};

// The instruction sets a row needs, as the listing names them.
constexpr std::string_view VectorExtensionText(VectorExtension needs) {
    switch (needs) {
        case VectorExtension::Avx2: return "AVX2";
        case VectorExtension::Avx512Bw: return "AVX-512F, AVX-512BW";
        case VectorExtension::Unset: break;
    }
    return "";
}

// The string contract every extra candidate keeps, in the 121's terms: an empty source (null,
// Length 0 or below) releases the result variable; every other call sizes the result through
// SetStringLength, reads only the source's characters and writes only the result's.
inline constexpr AlgorithmFacts ExtraContractFacts{.Empty = EmptySource::Release,
                                                   .Negative = NegativeLength::AsEmpty,
                                                   .Before = ReadsBefore::Nothing,
                                                   .After = ReadsAfter::Nothing,
                                                   .Writes = WritesAfter::Terminator};

}  // namespace casewright
