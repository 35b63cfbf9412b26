/*
 * Compares the machine code of two rows byte by byte and tolerates a differing run only where a
 * relative displacement covering it leads both copies to matching targets. Sizes are compared
 * first, so one index and one bound serve both copies. The first run that no displacement explains
 * ends the scan with a message.
 */
#include "support/CopyIdentity.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace casewright::testing {

namespace {

// The target of a 4-byte displacement field that ends at fieldEnd, with the instruction ending
// `tail` bytes later (an immediate byte after a RIP-relative operand).
std::uintptr_t Target(const unsigned char* code, std::size_t fieldStart, std::size_t tail) {
    std::int32_t displacement;
    // Copied bytewise because a displacement field can start at any address, aligned or not.
    std::memcpy(&displacement, code + fieldStart, 4);
    return reinterpret_cast<std::uintptr_t>(code) + fieldStart + 4 + tail +
           static_cast<std::intptr_t>(displacement);
}

}  // namespace

std::string CopyDifference(const CandidateRow& a, const CandidateRow& b) {
    const auto* codeA = reinterpret_cast<const unsigned char*>(a.Entry);
    const auto* codeB = reinterpret_cast<const unsigned char*>(b.Entry);
    std::size_t sizeA = static_cast<const unsigned char*>(a.CodeEnd) - codeA;
    std::size_t sizeB = static_cast<const unsigned char*>(b.CodeEnd) - codeB;
    if (sizeA != sizeB)
        return std::string(a.Name) + " has " + std::to_string(sizeA) + " bytes, " + b.Name +
               " has " + std::to_string(sizeB);
    const auto* constsA = static_cast<const char*>(a.Constants);
    const auto* constsB = static_cast<const char*>(b.Constants);
    std::size_t i = 0;
    while (i < sizeA) {
        if (codeA[i] == codeB[i]) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < sizeA && codeA[runEnd] != codeB[runEnd]) ++runEnd;
        bool explained = false;
        // Tries each 4-byte window that covers the whole run. With i 10 and runEnd 12 the starts
        // are 8, 9 and 10; a run longer than 4 bytes gets no window and stays unexplained.
        for (std::size_t start = runEnd >= 4 ? runEnd - 4 : 0; start <= i && !explained; ++start) {
            if (start + 4 > sizeA) break;
            for (std::size_t tail = 0; tail <= 1 && !explained; ++tail) {
                std::uintptr_t ta = Target(codeA, start, tail);
                std::uintptr_t tb = Target(codeB, start, tail);
                if (ta == tb) explained = true;
                // Equal offsets make the range check on the first copy's target hold for the
                // second too.
                if (constsA && constsB &&
                    ta - reinterpret_cast<std::uintptr_t>(constsA) ==
                        tb - reinterpret_cast<std::uintptr_t>(constsB) &&
                    ta >= reinterpret_cast<std::uintptr_t>(constsA) &&
                    ta < reinterpret_cast<std::uintptr_t>(constsA) + 4096)
                    explained = true;
            }
        }
        if (!explained) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "%s and %s differ at code byte %zu: %02X vs %02X",
                          a.Name, b.Name, i, codeA[i], codeB[i]);
            return detail;
        }
        i = runEnd;
    }
    return "";
}

}  // namespace casewright::testing
