/*
 * Builds and takes apart the entry names that join a member's name to a length, and supplies the
 * default list of lengths and the lookup of a length in a profile. LengthEntryName writes a name
 * and LengthOfEntry splits it again at the same mark, so both have to keep using LengthMark.
 */
#include "results/LengthProfile.h"

#include <charconv>

namespace casewright {

namespace {

constexpr char LengthMark[] = "/len:";

}  // namespace

std::vector<int> DefaultProfileLengths() {
    std::vector<int> lengths;
    for (int length = 0; length <= 16; ++length) lengths.push_back(length);
    for (int length : {24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096}) lengths.push_back(length);
    return lengths;
}

std::optional<std::size_t> LengthProfile::IndexOf(int length) const {
    for (std::size_t i = 0; i < Lengths.size(); ++i)
        if (Lengths[i].Length == length) return i;
    return std::nullopt;
}

std::string LengthEntryName(const std::string& name, int length) {
    return name + LengthMark + std::to_string(length);
}

std::optional<int> LengthOfEntry(const std::string& entryName, std::string& name) {
    // The last mark counts, so a name that holds one itself survives: "a/len:1/len:16" gives
    // "a/len:1" and 16.
    const auto at = entryName.rfind(LengthMark);
    if (at == std::string::npos) return std::nullopt;
    // sizeof includes the terminating zero, hence the - 1.
    const char* first = entryName.data() + at + sizeof LengthMark - 1;
    const char* last = entryName.data() + entryName.size();
    // Digits only, no sign, no leading zero but for 0 itself.
    if (first == last || (*first == '0' && last - first > 1)) return std::nullopt;
    int length = 0;
    const auto [end, error] = std::from_chars(first, last, length);
    if (error != std::errc() || end != last || length < 0 || length > ProfileMaxLength) return std::nullopt;
    // Set after the checks, so the caller's name stays untouched when none is returned.
    name = entryName.substr(0, at);
    return length;
}

}  // namespace casewright
