// The counted string primitives: creation, sizing, reference counting, copy-on-write.
#include "strings/CountedString.h"

#include <cstring>

#include "strings/MemoryManager.h"

// This file's code starts on a 4 KiB boundary: SetStringLength, which every candidate calls,
// lies at the same address modulo 4 KiB in every program that links it, as the candidates do.
asm(".pushsection .text\n.p2align 12\n.popsection");

namespace casewright {
namespace {

constexpr std::int64_t HeaderSize = sizeof(StringHeader);

// Header fields are read and written through memcpy and the atomic builtins, so strings placed
// at any address (test managers place blocks at every alignment) are handled without UB.
std::int32_t* RefCountField(CountedString s) { return reinterpret_cast<std::int32_t*>(s - 8); }

std::int32_t LoadField(const char* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void StoreField(char* at, std::int32_t value) { std::memcpy(at, &value, sizeof value); }

std::int32_t RefCountOf(CountedString s) {
    return __atomic_load_n(RefCountField(s), __ATOMIC_ACQUIRE);
}

std::int32_t LengthOf(CountedString s) { return LoadField(s - 4); }

// Counts one more holder; constants (RefCount -1) are never counted.
void AddReference(CountedString s) {
    if (RefCountOf(s) + 1 > 0) __atomic_fetch_add(RefCountField(s), 1, __ATOMIC_RELAXED);
}

// Drops one holder and frees the block when none is left; constants are untouched.
void DropReference(CountedString s) {
    if (RefCountOf(s) - 1 >= 0 && __atomic_fetch_sub(RefCountField(s), 1, __ATOMIC_ACQ_REL) == 1)
        FreeMemory(s - HeaderSize);
}

// A size as the memory manager takes it; a larger one can never be served.
std::int32_t BlockSize(std::int64_t size) {
    if (size > INT32_MAX) throw OutOfMemoryError();
    return static_cast<std::int32_t>(size);
}

std::int32_t CopyLength(CountedString s, std::int32_t limit) {
    std::int32_t length = StringLength(s);
    if (length < 0) return 0;
    return length < limit ? length : limit;
}

// A unique heap copy of s (null when s is empty).
CountedString CopyOf(CountedString s) {
    std::int32_t length = StringLength(s);
    CountedString copy = NewString(length);
    if (copy != nullptr) std::memcpy(copy, s, static_cast<std::size_t>(length));
    return copy;
}

// Takes a reference to src for a new holder; constants are copied when copyConstants is set.
CountedString Acquire(CountedString src, bool copyConstants) {
    if (src == nullptr) return nullptr;
    if (RefCountOf(src) < 0) return copyConstants ? CopyOf(src) : src;
    AddReference(src);
    return src;
}

// The address CharPointer gives for null: an empty constant, so its 4-byte group is zero and
// the Length field in front of it reads 0.
constexpr ConstantBlock<1> EmptyBlock = MakeConstantBlock("");

}  // namespace

CountedString NewString(std::int32_t length) {
    if (length <= 0) return nullptr;
    std::int32_t size = BlockSize((HeaderSize + length + 1 + 1) & ~std::int64_t{1});
    char* block = static_cast<char*>(AllocateMemory(size));
    StoreField(block, 1);
    StoreField(block + 4, length);
    block[size - 2] = 0;
    block[size - 1] = 0;
    return block + HeaderSize;
}

void AssignString(CountedString* dest, CountedString src) {
    CountedString held = Acquire(src, true);
    CountedString old = *dest;
    *dest = held;
    if (old != nullptr) DropReference(old);
}

void ShareString(CountedString* dest, CountedString src) {
    CountedString held = Acquire(src, false);
    CountedString old = *dest;
    *dest = held;
    if (old != nullptr) DropReference(old);
}

void MakeUnique(CountedString* s) {
    CountedString old = *s;
    if (old == nullptr || RefCountOf(old) == 1) return;
    *s = CopyOf(old);
    DropReference(old);
}

void AppendString(CountedString* dest, CountedString src) {
    if (src == nullptr) return;
    CountedString old = *dest;
    if (old == nullptr) {
        AssignString(dest, src);
        return;
    }
    std::int32_t oldLength = StringLength(old);
    std::int32_t srcLength = StringLength(src);
    if (srcLength < 0) srcLength = 0;
    SetStringLength(dest, BlockSize(std::int64_t{oldLength} + srcLength));
    // Appending a string to itself: its block may have moved, read from where it is now.
    const char* from = src == old ? *dest : src;
    std::memmove(*dest + oldLength, from, static_cast<std::size_t>(srcLength));
}

CountedString StringFromByte(unsigned char byte) {
    CountedString s = NewString(1);
    s[0] = static_cast<char>(byte);
    return s;
}

CountedString StringFromText(const char* text) {
    if (text == nullptr) return nullptr;
    std::size_t length = std::strlen(text);
    return StringFromBytes(text, BlockSize(static_cast<std::int64_t>(length)));
}

CountedString StringFromBytes(const void* bytes, std::int32_t count) {
    CountedString s = NewString(count);
    if (s != nullptr) std::memcpy(s, bytes, static_cast<std::size_t>(count));
    return s;
}

bool StringsEqual(CountedString a, CountedString b) {
    std::int32_t length = StringLength(a);
    if (length < 0) length = 0;
    std::int32_t other = StringLength(b);
    if (other < 0) other = 0;
    return length == other && std::memcmp(CharPointer(a), CharPointer(b), length) == 0;
}

std::string StringBytes(CountedString s) {
    std::int32_t length = StringLength(s);
    if (length <= 0) return {};
    return std::string(s, static_cast<std::size_t>(length));
}

}  // namespace casewright

using casewright::CountedString;

namespace casewright {
namespace {

// SetStringLength of a null, shared or constant variable: a new string takes over the
// characters that survive, then the old value is released.
__attribute__((noinline)) void SetLengthOfNewString(CountedString* s, CountedString old,
                                                    std::int32_t length) {
    CountedString fresh = NewString(length);
    if (old != nullptr)
        std::memcpy(fresh, old, static_cast<std::size_t>(CopyLength(old, length)));
    *s = fresh;
    if (old != nullptr) DropReference(old);
}

// Every case of SetStringLength; the common one is handled before it without a call.
__attribute__((noinline)) void SetLengthGeneral(CountedString* s, std::int32_t length) {
    if (length <= 0) {
        ReleaseString(s);
        return;
    }
    CountedString old = *s;
    if (old == nullptr || RefCountOf(old) != 1) {
        SetLengthOfNewString(s, old, length);
        return;
    }
    // Unique: one resize to exactly 9 + length bytes. The block stays in a register; the
    // variable is written only when the block moved.
    if (length > INT32_MAX - 9) throw OutOfMemoryError();
    const auto size = static_cast<std::int32_t>(HeaderSize + length + 1);
    char* block = static_cast<char*>(ResizeAllocatedBlock(old - HeaderSize, size));
    StoreField(block + 4, length);
    block[HeaderSize + length] = 0;
    if (block != old - HeaderSize) *s = block + HeaderSize;
}

}  // namespace
}  // namespace casewright

extern "C" void SetStringLength(CountedString* s, std::int32_t length) {
    using namespace casewright;
    // The common case, a unique string whose block the size-class manager keeps in place: one
    // resize that needs no call, then the length and the terminator; the variable stays.
    CountedString old = *s;
    const auto size = static_cast<std::int32_t>(HeaderSize + length + 1);
    if (length > 0 && length <= INT32_MAX - 9 && old != nullptr && RefCountOf(old) == 1 &&
        CurrentMemoryManager.ResizeBlock == &SizeClassResize &&
        SizeClassResizeInPlace(old - HeaderSize, size)) [[likely]] {
        StoreField(old - 4, length);
        old[length] = 0;
        return;
    }
    SetLengthGeneral(s, length);
}

extern "C" char* CharPointer(CountedString s) {
    return s != nullptr ? s : const_cast<char*>(casewright::EmptyBlock.Characters);
}

extern "C" std::int32_t StringLength(CountedString s) {
    return s != nullptr ? casewright::LengthOf(s) : 0;
}

extern "C" void ReleaseString(CountedString* s) {
    CountedString old = *s;
    if (old == nullptr) return;
    *s = nullptr;
    casewright::DropReference(old);
}
