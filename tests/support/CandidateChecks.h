// Checks shared by the candidate tests: a candidate against the reference over many lengths and
// every source and result alignment, with every block against a guard page and the bytes that
// the candidate may touch checked afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"

namespace casewright::testing {

// Which result bytes past the characters a candidate may write besides the terminator at
// position L (which every candidate may write, with 0): the reference writes up to the end of
// the group that holds its last character.
struct TouchRule {
    bool WritesToGroupEnd = false;  // result positions L .. (L-1) OR 3
};

// The rule for a row, from its algorithm's facts.
TouchRule TouchRuleFor(const CandidateRow& row);

// 0..100 and a few longer lengths around block and loop sizes.
std::vector<int> StandardLengths();

// Test bytes for a length: every byte value occurs over the lengths, with letters and the
// neighbours of 'a', 'z' and 0x80 often, zero bytes included.
std::string TestBytes(int length, std::uint32_t seed);

// Runs the candidate for every length, for each of the 16 source alignments paired with each
// of the 16 result alignments (each alignment occurs once on either side), into a null result
// variable. Compares with the reference, checks Length and terminator, that the source is
// unchanged, and that no result byte outside the allowed positions changed; an access past a
// block or a processor fault is a failure too. Returns "" or the first failure, which names the
// candidate, length, alignments, seed and bytes.
std::string CheckCandidate(const CandidateRow& row, const std::vector<int>& lengths,
                           std::uint32_t seed);
// The same over `modulus` source alignments (a power of two: 64 gives every start offset
// within a cache line), each paired with one result alignment as above; modulus 1 places every
// block's usable end right against its guard page.
std::string CheckCandidate(const CandidateRow& row, const std::vector<int>& lengths,
                           std::uint32_t seed, int modulus);

// Hex dump of bytes, for failure messages.
std::string HexBytes(const std::string& bytes);

}  // namespace casewright::testing
