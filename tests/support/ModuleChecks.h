// Checks shared by the tests of the candidate modules, each run over the rows a test names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"

namespace casewright::testing {

// Where an address lies within 16 bytes, as the failure messages name it.
int AlignmentOf(const void* p);

// The table rows whose facts satisfy `wanted`, in table order. Inline, like RowsNamed.
template <class Predicate>
std::vector<const CandidateRow*> RowsWhere(Predicate wanted) {
    std::vector<const CandidateRow*> rows;
    for (const CandidateRow& row : CandidateTable())
        if (wanted(row.Facts)) rows.push_back(&row);
    return rows;
}

// The number of rows whose facts satisfy `wanted`, counted in the list of groups.
template <class Predicate>
constexpr int CopiesWhere(Predicate wanted) {
    int rows = wanted(ReferenceFacts) ? 1 : 0;
    for (const AlgorithmFacts& facts : GroupFacts)
        if (wanted(facts)) rows += CopiesPerGroup;
    return rows;
}

// The table rows whose names start with one of the prefixes, in table order. Inline, so that
// the table comes from the candidate library the test links, not through this support library.
inline std::vector<const CandidateRow*> RowsNamed(std::initializer_list<const char*> prefixes) {
    std::vector<const CandidateRow*> rows;
    for (const CandidateRow& row : CandidateTable()) {
        const std::string name = row.Name;
        for (const char* prefix : prefixes) {
            if (name.starts_with(prefix)) {
                rows.push_back(&row);
                break;
            }
        }
    }
    return rows;
}

// The bytes with 'a'..'z' lowered by 0x20 and every other byte as it is, each taken from the
// written-out table UpperCaseOfByte (support/UpperCaseTable.h).
std::string ExpectedUpper(const std::string& bytes);

// One sweep of every byte value at every position: for each length and background (repeated
// over the string), each position in turn takes the values 0..255 while the others keep the
// background. With KeepResult one result variable serves all calls of a length and background,
// so each call meets the previous result; without it each call gets a null result variable.
struct ByteSweep {
    std::vector<int> Lengths;
    std::vector<std::string> Backgrounds;
    bool KeepResult = false;
};

// Runs the sweep for every row: expects the upper-case bytes (UpperCaseOfByte), the Length and
// the terminator. Reports (with gtest's ADD_FAILURE) the first wrong case of each row: its
// length, byte, position, source and result alignment, and the bytes in hex.
void ExpectEveryByteValueAtEveryPosition(const std::vector<const CandidateRow*>& rows,
                                         const ByteSweep& sweep);

// Every byte value at every position of strings of 1 to 16 characters, on backgrounds of 'z',
// '`' and 0x80 (the ends of the letter range and the bytes just outside it), into a null result
// variable: expects the upper-case bytes and the terminator. Reports (with gtest's
// ADD_FAILURE) the first wrong case of each row: its length, byte, position and the bytes.
void ExpectEveryByteValueAtEveryPositionOfShortStrings(const std::vector<const CandidateRow*>& rows);

// Every length with test bytes of the seed in a PageSource whose last character ends its page,
// read-only and with RefCount 1, under the fault guard: a read past position L-1 or any write
// into the source faults and is reported. Expects the upper-case bytes and the terminator.
void ExpectNoSourceReadBeyondTheLastCharacter(const std::vector<const CandidateRow*>& rows,
                                              const std::vector<int>& lengths, std::uint32_t seed);

// Calls every row with a null source and with a string whose Length field is 0, into a result
// variable holding null, a unique string, a string shared with another variable, or a constant.
// Expects (with gtest's EXPECT, traced by row, source and entry value) a null result, exactly
// one FreeBlock for the unique entry value and no memory-manager call otherwise, the other
// holder and the constant unchanged, and the characters of the Length-0 source not written.
void ExpectEmptySourceReleasesEveryKindOfEntryValue(const std::vector<const CandidateRow*>& rows);

}  // namespace casewright::testing
