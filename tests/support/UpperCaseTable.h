// The upper case of every byte value, written out as a table, and the check of a module's
// 256-byte conversion table against it.
#pragma once

#include <cstdint>
#include <string>

namespace casewright::testing {

// UpperCaseOfByte[b]: b - 0x20 for 0x61..0x7A ('a'..'z'), b itself for every other byte.
extern const std::uint8_t UpperCaseOfByte[256];

// Compares all 256 entries of table with UpperCaseOfByte. "" when every entry is right, else
// one line per wrong entry naming the table, the byte, the entry and the expected value, all
// in hex ("UpCaseTable[61] = 61, expected 41").
std::string UpperCaseTableErrors(const std::uint8_t* table, const std::string& name);

}  // namespace casewright::testing
