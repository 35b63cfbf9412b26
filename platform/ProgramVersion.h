// The running program's version: an ELF note "Velotrix" in the executable holding the file
// version, the product version and the company, read from the program's own PT_NOTE segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace casewright {

// Note name and type of the version note. Its descriptor holds four 32-bit words, each two
// 16-bit numbers high then low (file version major.minor, release.build; product version
// likewise), then the company name with a terminating zero.
inline constexpr char VersionNoteName[] = "Velotrix";
inline constexpr std::uint32_t VersionNoteType = 1;

struct ProgramVersionInfo {
    std::uint32_t FileVersionMS = 0;
    std::uint32_t FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0;
    std::uint32_t ProductVersionLS = 0;
    std::string Company;
};

// The bytes of one PT_NOTE segment and the alignment of its entries.
struct NoteSegment {
    std::span<const unsigned char> Bytes;
    std::size_t Alignment = 4;
};

// The PT_NOTE segments of the running program's executable.
std::vector<NoteSegment> ProgramNoteSegments();

// The first well-formed version note in the segments, if any.
std::optional<ProgramVersionInfo> FindVersionNote(std::span<const NoteSegment> segments);

// The version note of the running program; the object holding this function also holds the
// note, so every program that asks for its version carries one.
std::optional<ProgramVersionInfo> ReadProgramVersion();

}  // namespace casewright
