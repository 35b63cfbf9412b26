// The reference-counted, length-prefixed string every candidate takes and returns.
// Block layout, byte for byte: RefCount (int32, -1 for constants), Length (int32), the
// characters, a zero byte. A CountedString is null (the empty string) or the address of the
// first character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace casewright {

using CountedString = char*;

struct StringHeader {
    std::int32_t RefCount;
    std::int32_t Length;
};

inline StringHeader* HeaderOf(CountedString s) {
    return reinterpret_cast<StringHeader*>(s - sizeof(StringHeader));
}

// The header fields by bytes: valid at any address (test managers place strings at every
// alignment, where a StringHeader member access is misaligned).
inline std::int32_t ReadRefCount(CountedString s) {
    std::int32_t value;
    std::memcpy(&value, s - sizeof(StringHeader), sizeof value);
    return value;
}
inline void WriteLengthField(CountedString s, std::int32_t length) {
    std::memcpy(s - sizeof(std::int32_t), &length, sizeof length);
}

}  // namespace casewright

// Primitives the assembly candidates call.
extern "C" {
void SetStringLength(casewright::CountedString* s, std::int32_t length);
char* CharPointer(casewright::CountedString s);
std::int32_t StringLength(casewright::CountedString s);
void ReleaseString(casewright::CountedString* s);
}

namespace casewright {

CountedString NewString(std::int32_t length);
void AssignString(CountedString* dest, CountedString src);
void ShareString(CountedString* dest, CountedString src);
void MakeUnique(CountedString* s);
void AppendString(CountedString* dest, CountedString src);

// New heap strings (null where the text is empty).
CountedString StringFromByte(unsigned char byte);          // length 1, even for byte 0
CountedString StringFromText(const char* text);            // up to the first zero byte
CountedString StringFromBytes(const void* bytes, std::int32_t count);
// Equality of lengths and bytes; null counts as length 0.
bool StringsEqual(CountedString a, CountedString b);
// The characters as a std::string (Length bytes, zeros included).
std::string StringBytes(CountedString s);

// A constant string: same layout, RefCount -1, in read-only storage, characters plus
// terminator zero-filled to a multiple of 4 bytes.
template <std::size_t N>
struct ConstantBlock {
    static constexpr std::size_t Chars = (N + 3) / 4 * 4;  // N counts the terminator
    alignas(8) std::int32_t RefCount;
    std::int32_t Length;
    char Characters[Chars];
};

template <std::size_t N>
consteval ConstantBlock<N> MakeConstantBlock(const char (&text)[N]) {
    ConstantBlock<N> block{-1, static_cast<std::int32_t>(N - 1), {}};
    for (std::size_t i = 0; i + 1 < N; ++i) block.Characters[i] = text[i];
    return block;
}

template <std::size_t N>
CountedString ConstantValue(const ConstantBlock<N>& block) {
    return const_cast<char*>(block.Characters);
}

// Owns one variable and releases it at scope end.
class StringVar {
public:
    StringVar() = default;
    explicit StringVar(CountedString adopted) : value_(adopted) {}
    ~StringVar() { ReleaseString(&value_); }
    StringVar(const StringVar&) = delete;
    StringVar& operator=(const StringVar&) = delete;
    StringVar(StringVar&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }
    StringVar& operator=(StringVar&& other) noexcept {
        if (this != &other) {
            ReleaseString(&value_);
            value_ = other.value_;
            other.value_ = nullptr;
        }
        return *this;
    }

    CountedString Get() const { return value_; }
    CountedString* Address() { return &value_; }
    std::int32_t Length() const { return StringLength(value_); }

private:
    CountedString value_ = nullptr;
};

}  // namespace casewright
