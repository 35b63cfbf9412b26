// The SHA-256 of a text as 64 lowercase hexadecimal digits: the store's key for "this block or
// file is already stored".
#pragma once

#include <string>
#include <string_view>

namespace casewright::store {

std::string Sha256Hex(std::string_view data);

}  // namespace casewright::store
