// The SHA-256 of a text as 64 lowercase hexadecimal digits: the store's key for "this block or
// file is already stored".
#pragma once

#include <string>
#include <string_view>

namespace casewright::store {

// Whether the hash may use the processor's SHA instructions (x86 SHA extensions): where the
// processor has them, by default; never, to check the portable code against them.
enum class ShaInstructions { WhereAvailable, Never };

std::string Sha256Hex(std::string_view data, ShaInstructions use = ShaInstructions::WhereAvailable);

}  // namespace casewright::store
