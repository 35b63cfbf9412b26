// The program's version note and its reader. The note is emitted here, in the reader's own
// object, so that linking the reader from the static library always brings the note along.
#include "platform/ProgramVersion.h"

#include <elf.h>
#include <link.h>

#include <cstring>

#include "platform/ProjectVersion.h"

// Two steps, because # does not expand its argument: the outer macro first turns a version macro
// into its number, and the inner one quotes that. With one step the assembler would get the
// macro's name.
#define CASEWRIGHT_TEXT(x) CASEWRIGHT_TEXT_(x)
#define CASEWRIGHT_TEXT_(x) #x

// Name "Velotrix" (9 bytes with its zero), type 1; descriptor: file version, product version
// 1.0.0.0, company "Velotrix".
asm(".pushsection .note.velotrix.version, \"a\", @note\n"
    "    .balign 4\n"
    "    .long 9\n"
    "    .long .Lcasewright_version_end - .Lcasewright_version_desc\n"
    "    .long 1\n"
    "    .asciz \"Velotrix\"\n"
    "    .balign 4\n"
    ".Lcasewright_version_desc:\n"
    "    .long (" CASEWRIGHT_TEXT(CASEWRIGHT_VERSION_MAJOR) " << 16) | " CASEWRIGHT_TEXT(
        CASEWRIGHT_VERSION_MINOR) "\n"
    "    .long (" CASEWRIGHT_TEXT(CASEWRIGHT_VERSION_PATCH) " << 16) | " CASEWRIGHT_TEXT(
        CASEWRIGHT_VERSION_TWEAK) "\n"
    "    .long (1 << 16) | 0\n"
    "    .long (0 << 16) | 0\n"
    "    .asciz \"Velotrix\"\n"
    ".Lcasewright_version_end:\n"
    "    .balign 4\n"
    ".popsection\n");

namespace casewright {

namespace {

// Rounds up to a multiple of the alignment: 21 at alignment 4 gives 24, and 24 stays 24.
std::size_t Padded(std::size_t size, std::size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

// Copied with memcpy, since the bytes need not be aligned for a direct 32-bit read. The caller
// makes sure that four bytes are there.
std::uint32_t Word(const unsigned char* p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The four words are required, so fewer than 16 bytes give no result. The company may be empty,
// and without a terminating zero it runs to the end of the descriptor.
std::optional<ProgramVersionInfo> ParseDescriptor(std::span<const unsigned char> desc) {
    if (desc.size() < 16) return std::nullopt;
    ProgramVersionInfo info;
    // The high half is the first number: version 2.5 is stored as (2 << 16) | 5, which is 131077.
    info.FileVersionMS = Word(desc.data());
    info.FileVersionLS = Word(desc.data() + 4);
    info.ProductVersionMS = Word(desc.data() + 8);
    info.ProductVersionLS = Word(desc.data() + 12);
    auto company = desc.subspan(16);
    const void* zero = std::memchr(company.data(), 0, company.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - company.data())
             : company.size();
    info.Company.assign(reinterpret_cast<const char*>(company.data()), length);
    return info;
}

// Callback of dl_iterate_phdr; its nonzero return ends the walk after one object, so notes of
// shared libraries are not collected.
int CollectNotes(dl_phdr_info* info, std::size_t, void* data) {
    auto& segments = *static_cast<std::vector<NoteSegment>*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        // p_vaddr is relative to where the object was loaded, hence the added base. The span
        // points into the mapped image and copies nothing.
        const auto* bytes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        segments.push_back(NoteSegment{std::span(bytes, header.p_memsz),
                                       header.p_align == 8 ? std::size_t{8} : std::size_t{4}});
    }
    return 1;  // the first object is the program itself
}

}  // namespace

std::vector<NoteSegment> ProgramNoteSegments() {
    std::vector<NoteSegment> segments;
    dl_iterate_phdr(CollectNotes, &segments);
    return segments;
}

std::optional<ProgramVersionInfo> FindVersionNote(std::span<const NoteSegment> segments) {
    // Counts the terminating zero, as the note's own name size of 9 does.
    constexpr std::size_t nameSize = sizeof VersionNoteName;
    for (const NoteSegment& segment : segments) {
        const std::span<const unsigned char> bytes = segment.Bytes;
        const std::size_t alignment = segment.Alignment == 8 ? 8 : 4;
        std::size_t pos = 0;
        // An entry starts with three 4-byte words. pos never exceeds the size, so the unsigned
        // subtraction cannot wrap.
        while (bytes.size() - pos >= 12) {
            const std::size_t namesz = Word(bytes.data() + pos);
            const std::size_t descsz = Word(bytes.data() + pos + 4);
            const std::uint32_t type = Word(bytes.data() + pos + 8);
            const std::size_t nameAt = pos + 12;
            // Compared with the bytes left rather than by adding to nameAt, so a huge size cannot
            // overflow. A malformed entry ends this segment only; the next one is still searched.
            if (namesz > bytes.size() - nameAt) break;
            // Name and descriptor are aligned relative to the start of the entry.
            const std::size_t descAt = pos + Padded(12 + namesz, alignment);
            // Padding can push descAt past the end, so that is tested before the subtraction. For
            // a 9-byte name, 12 + 9 = 21 pads to 24.
            if (descAt > bytes.size() || descsz > bytes.size() - descAt) break;
            if (type == VersionNoteType && namesz == nameSize &&
                std::memcmp(bytes.data() + nameAt, VersionNoteName, nameSize) == 0) {
                // A matching note with too short a descriptor is passed over and the search goes
                // on.
                if (auto info = ParseDescriptor(bytes.subspan(descAt, descsz))) return info;
            }
            const std::size_t next = descAt + Padded(descsz, alignment);
            if (next > bytes.size()) break;
            pos = next;
        }
    }
    return std::nullopt;
}

std::optional<ProgramVersionInfo> ReadProgramVersion() {
    const std::vector<NoteSegment> segments = ProgramNoteSegments();
    return FindVersionNote(segments);
}

}  // namespace casewright
