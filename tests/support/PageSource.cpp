// A source string between inaccessible pages.
#include "support/PageSource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/Error.h"

namespace casewright::testing {

PageSource::PageSource(const std::string& chars, Placement placement, std::int32_t refCount) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = chars.size();
    // Header, characters and terminator, in whole pages, with an inaccessible page either side.
    const std::size_t dataSize = (8 + length + 1 + page - 1) / page * page;
    // With 4096-byte pages and 5 characters, the 14 bytes needed round up to one data page, so
    // 12288 bytes are mapped.
    mappingSize_ = dataSize + 2 * page;
    // The whole range starts inaccessible and just the middle is opened below, which leaves the
    // two outer pages as guards.
    void* base = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw Error("PageSource: mmap failed");
    base_ = static_cast<std::uint8_t*>(base);
    std::uint8_t* data = base_ + page;
    if (mprotect(data, dataSize, PROT_READ | PROT_WRITE) != 0) {
        // A constructor that throws gets no destructor call, so the mapping is released here.
        munmap(base_, mappingSize_);
        throw Error("PageSource: mprotect failed");
    }

    // This puts the Length at the start of the data and the RefCount in the guard page, which is
    // why the RefCount store below skips this placement.
    std::uint8_t* chars0 = data + 4;
    if (placement == LastCharacterAtPageEnd) chars0 = data + dataSize - length;
    if (placement == TerminatorAtPageEnd) chars0 = data + dataSize - length - 1;
    if (placement != LengthAtPageStart) std::memcpy(chars0 - 8, &refCount, 4);
    const auto stored = static_cast<std::int32_t>(length);
    std::memcpy(chars0 - 4, &stored, 4);
    std::memcpy(chars0, chars.data(), length);
    // Here the terminator would fall in the guard page.
    if (placement != LastCharacterAtPageEnd) chars0[length] = 0;

    if (mprotect(data, dataSize, PROT_READ) != 0) {
        munmap(base_, mappingSize_);
        throw Error("PageSource: mprotect failed");
    }
    value_ = reinterpret_cast<CountedString>(chars0);
}

PageSource::~PageSource() { munmap(base_, mappingSize_); }

}  // namespace casewright::testing
