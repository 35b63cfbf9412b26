/*
 * Runs one upper-casing candidate over generated inputs and describes the first rule it breaks as
 * text; an empty answer means every case passed. For each length a repeatable input is made and
 * the reference converts it once, before guard pages are in place. The candidate then converts the
 * same bytes at each source alignment under the fault guard. Its result is compared with the
 * reference, and the bytes behind the terminator are checked against the extent its touch rule
 * allows.
 */
#include "support/CandidateChecks.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/GuardPageMemoryManager.h"

namespace casewright::testing {

namespace {

// A null result variable made by the reference for comparison, outside the guard pages.
std::string Expected(const std::string& bytes) {
    // The length is passed explicitly because test bytes may include 0x00, which must not end the
    // string.
    StringVar source(StringFromBytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    StringVar result;
    UpperCase(source.Get(), result.Address());
    return StringBytes(result.Get());
}

}  // namespace

TouchRule TouchRuleFor(const CandidateRow& row) {
    TouchRule rule;
    rule.WritesToGroupEnd = row.Facts.Writes == WritesAfter::GroupEnd;
    return rule;
}

// Gives 111 lengths: each from 0 to 100, then both sides of 128, 256 and 1024, plus 1000 and 4099.
// At 16 alignments that is 1776 conversions per candidate.
std::vector<int> StandardLengths() {
    std::vector<int> lengths;
    for (int l = 0; l <= 100; ++l) lengths.push_back(l);
    for (int l : {127, 128, 129, 255, 256, 257, 1000, 1023, 1024, 4099}) lengths.push_back(l);
    return lengths;
}

std::string TestBytes(int length, std::uint32_t seed) {
    static const unsigned char interesting[] = {0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xE0,
                                                0xFA, 0xFB, 0xFF, 0x00, 0x40, 0x41, 0x5A,
                                                0x20, 0x81, 0xE1, 0x9F};
    // Seed and length alone fix the bytes, so the seed and length in a failure message are enough
    // to rebuild its input. The product wraps as unsigned arithmetic.
    std::mt19937 random(seed * 2654435761u + static_cast<std::uint32_t>(length));
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (char& c : bytes) {
        // A quarter of the picks take any byte value, a quarter come from the table, and the
        // remaining half are lower-case letters.
        std::uint32_t pick = random() % 4;
        if (pick == 0)
            c = static_cast<char>(random() % 256);
        else if (pick == 1)
            c = static_cast<char>(interesting[random() % sizeof interesting]);
        else
            c = static_cast<char>('a' + random() % 26);
    }
    return bytes;
}

std::string HexBytes(const std::string& bytes) {
    std::string text;
    // Two digits, the space and the closing zero fill the four chars exactly. The loop variable is
    // unsigned so that 0xE0 prints as E0 and is not sign-extended.
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", c);
        text += digits;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::string CheckCandidate(const CandidateRow& row, const std::vector<int>& lengths,
                           std::uint32_t seed) {
    return CheckCandidate(row, lengths, seed, 16);
}

std::string CheckCandidate(const CandidateRow& row, const std::vector<int>& lengths,
                           std::uint32_t seed, int modulus) {
    if (row.Entry == nullptr) return std::string(row.Name) + ": no entry";
    const TouchRule rule = TouchRuleFor(row);
    for (int length : lengths) {
        const std::string bytes = TestBytes(length, seed);
        const std::string expected = Expected(bytes);
        for (int sourceAlign = 0; sourceAlign < modulus; ++sourceAlign) {
            // Since 5 shares no factor with 16, the default modulus pairs each source alignment
            // with a different result alignment: 0 with 3, 1 with 8, 2 with 13, 3 with 2. A
            // modulus divisible by 5 would not reach them all.
            const int resultAlign = (sourceAlign * 5 + 3) % modulus;
            std::ostringstream where;
            where << row.Name << ", length " << length << ", source alignment " << sourceAlign
                  << ", result alignment " << resultAlign << ", seed " << seed;

            // Declared before both string variables, so they are destroyed first, while the
            // manager that owns their blocks still exists.
            GuardPageMemoryManager guard;
            guard.SetCharacterAlignment(sourceAlign, modulus);
            StringVar source(StringFromBytes(bytes.data(), length));
            // Must come after the source is allocated and before the call, because the result's
            // block is requested during the conversion.
            guard.SetCharacterAlignment(resultAlign, modulus);
            StringVar result;
            try {
                GuardedConvert(row.Entry, source.Get(), result.Address());
            } catch (const std::exception& error) {
                return where.str() + ": " + error.what();
            }

            if (StringBytes(source.Get()) != bytes || StringLength(source.Get()) != length)
                return where.str() + ": the source changed";
            const std::string actual = StringBytes(result.Get());
            if (actual != expected)
                return where.str() + ": wrong result\n  source   " + HexBytes(bytes) +
                       "\n  expected " + HexBytes(expected) + "\n  actual   " + HexBytes(actual);
            // An empty result has no block, so the count, terminator and fill checks below are
            // skipped for it.
            if (length == 0) {
                if (result.Get() != nullptr) return where.str() + ": empty result is not null";
                continue;
            }
            if (ReadRefCount(result.Get()) != 1) return where.str() + ": result RefCount is not 1";
            if (result.Get()[length] != 0) return where.str() + ": no terminator";
            const GuardPageMemoryManager::Block* block = guard.Find(result.Get());
            if (block == nullptr) return where.str() + ": result not from the memory manager";
            // Every byte behind the terminator that the candidate may not write still holds the
            // fill of a new block, except the byte after the terminator of an even length, which
            // NewString zeroes.
            int allowedEnd = length + 1;  // one past the last position that may change
            // The reference sizes its result for L OR 3 characters, so SetStringLength writes the
            // zeros up to that position, and the reference's last group reaches it too.
            if (rule.WritesToGroupEnd) allowedEnd = (length | 3) + 1;
            const auto* chars = reinterpret_cast<const std::uint8_t*>(result.Get());
            // The 8 bytes in front of the characters belong to the block's usable size but not to
            // the positions counted here.
            const int usableChars = static_cast<int>(block->Usable) - 8;
            for (int p = allowedEnd; p < usableChars; ++p) {
                // With length 4 and no group rule, position 5 must hold zero and later ones the
                // fill. Under the group rule position 5 lies inside the allowed range and is not
                // examined.
                const std::uint8_t untouched =
                    p == length + 1 && length % 2 == 0 ? 0 : GuardPageMemoryManager::Fill;
                if (chars[p] != untouched) {
                    char detail[96];
                    std::snprintf(detail, sizeof detail,
                                  ": result position %d written (0x%02X) outside 0..%d", p,
                                  chars[p], allowedEnd - 1);
                    return where.str() + detail;
                }
            }
        }
    }
    return "";
}

}  // namespace casewright::testing
