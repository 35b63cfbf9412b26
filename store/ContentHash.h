// The SHA-256 of a text as 64 lowercase hexadecimal digits, and the store's key for "this block
// or file of this machine is already stored".
#pragma once

#include <string>
#include <string_view>

namespace casewright::store {

// Whether the hash may use the processor's SHA instructions (x86 SHA extensions): where the
// processor has them, by default; never, to check the portable code against them.
enum class ShaInstructions { WhereAvailable, Never };

std::string Sha256Hex(std::string_view data, ShaInstructions use = ShaInstructions::WhereAvailable);

// What identifies a stored run: the kind of its content ("block" of a result file, JSON "file"),
// the content's SHA-256 and the tag of the machine it is imported under, "block:<sha>@<tag>".
// The same content under another machine's tag is another machine's run.
std::string ContentKey(std::string_view kind, std::string_view content, std::string_view machine);

}  // namespace casewright::store
