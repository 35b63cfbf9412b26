// The program's version note: present in every program that reads it, found among other
// notes, and absent or malformed notes give no version.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ProgramVersion.h"

namespace casewright {
namespace {

// Appends one note entry with the given alignment of name and descriptor.
void AppendNote(std::vector<unsigned char>& out, const std::string& name, std::uint32_t type,
                const std::vector<unsigned char>& desc, std::size_t alignment = 4) {
    // Copies the word in the machine's own byte order.
    auto word = [&](std::uint32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    };
    // Padding is counted from the start of the whole buffer, not of this note, so notes appended
    // one after another all stay aligned. With alignment 8, a "GNU" note with 20 descriptor bytes
    // ends at 36 and is padded to 40.
    auto pad = [&] {
        while (out.size() % alignment) out.push_back(0);
    };
    // The stored name size counts the terminating zero but not the padding: "Velotrix" is stored
    // as 9, though with the 12 header bytes it ends at 21 and the descriptor starts at 24.
    word(static_cast<std::uint32_t>(name.size() + 1));
    word(static_cast<std::uint32_t>(desc.size()));
    word(type);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    pad();
    out.insert(out.end(), desc.begin(), desc.end());
    pad();
}

// Lays out four 32-bit words, lowest byte first, then the company with its terminating zero. The
// words are the file version's two halves, then a fixed product version of 1 and 0, so the fixed
// part takes 16 bytes.
std::vector<unsigned char> VersionDescriptor(std::uint32_t ms, std::uint32_t ls,
                                             const char* company) {
    std::vector<unsigned char> desc;
    for (std::uint32_t word : {ms, ls, 1u << 16, 0u}) {
        for (int shift = 0; shift < 32; shift += 8) desc.push_back((word >> shift) & 0xFF);
    }
    for (const char* c = company; *c; ++c) desc.push_back(static_cast<unsigned char>(*c));
    desc.push_back(0);
    return desc;
}

TEST(ProgramVersion, ThisProgramCarriesTheProjectVersion) {
    const auto info = ReadProgramVersion();
    // Stops here when there is no note, since the lines below dereference the optional.
    ASSERT_TRUE(info.has_value());
    // Each word packs two numbers, the first in the upper 16 bits, so these two hold 3.6 and
    // 5.129. They describe the test program's own note and must change together with the project
    // version.
    EXPECT_EQ(info->FileVersionMS, (3u << 16) | 6u);
    EXPECT_EQ(info->FileVersionLS, (5u << 16) | 129u);
    EXPECT_EQ(info->ProductVersionMS, 1u << 16);
    EXPECT_EQ(info->ProductVersionLS, 0u);
    EXPECT_EQ(info->Company, "Velotrix");
}

TEST(ProgramVersion, FindsTheNoteAfterOtherNotes) {
    // The alignment decides where the next note begins: after the "GNU" note it is byte 36 with 4
    // but byte 40 with 8. A reader that ignored the segment's alignment would lose its place.
    for (std::size_t alignment : {4, 8}) {
        std::vector<unsigned char> bytes;
        AppendNote(bytes, "GNU", 3, std::vector<unsigned char>(20, 0xAB), alignment);
        // Same name as the wanted note but type 2, so the name alone must not be enough for a
        // match.
        AppendNote(bytes, "Velotrix", 2, {1, 2, 3, 4}, alignment);  // other type
        AppendNote(bytes, "Velotrix", 1, VersionDescriptor(0x00070008, 0x00090001, "Acme"),
                   alignment);
        const NoteSegment segments[] = {{std::span<const unsigned char>(bytes), alignment}};
        const auto info = FindVersionNote(segments);
        ASSERT_TRUE(info.has_value()) << "alignment " << alignment;
        EXPECT_EQ(info->FileVersionMS, 0x00070008u);
        EXPECT_EQ(info->FileVersionLS, 0x00090001u);
        EXPECT_EQ(info->Company, "Acme");
    }
}

TEST(ProgramVersion, NoVersionWithoutAWellFormedNote) {
    std::vector<unsigned char> other;
    AppendNote(other, "GNU", 3, std::vector<unsigned char>(20, 0xAB));
    std::vector<unsigned char> shortDesc;
    // Eight descriptor bytes are fewer than the 16 of the four version words.
    AppendNote(shortDesc, "Velotrix", 1, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<unsigned char> truncated;
    AppendNote(truncated, "Velotrix", 1, VersionDescriptor(0x00030006, 0x00050081, "Velotrix"));
    // The whole note is 52 bytes: 24 up to the descriptor, 25 of descriptor and 3 of padding.
    // Cutting 12 leaves the version words complete but removes the entire company, while the
    // header still promises 25 bytes.
    truncated.resize(truncated.size() - 12);
    std::vector<unsigned char> hugeSize = other;
    // Bytes 4 to 7 hold the descriptor size, which now reaches far beyond the segment.
    hugeSize[4] = 0xFF;
    hugeSize[5] = 0xFF;
    hugeSize[6] = 0xFF;
    hugeSize[7] = 0x7F;
    std::vector<unsigned char> empty;
    for (const auto* bytes : {&other, &shortDesc, &truncated, &hugeSize, &empty}) {
        // A copy of exactly the segment's size, so the sanitizer sees any read past it.
        std::vector<unsigned char> exact(*bytes);
        const NoteSegment segments[] = {{std::span<const unsigned char>(exact), 4}};
        EXPECT_FALSE(FindVersionNote(segments).has_value()) << exact.size() << " bytes";
    }
    // No segments at all is a different case from the empty segment above, and also gives no
    // version.
    EXPECT_FALSE(FindVersionNote(std::span<const NoteSegment>()).has_value());
}

}  // namespace
}  // namespace casewright
