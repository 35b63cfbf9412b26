// A read-only source string in pages of its own, between two inaccessible pages, for the tests
// of which source bytes a candidate reads: it is placed so that a read outside the bytes a test
// allows faults, and any write into the string faults as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "strings/CountedString.h"

namespace casewright::testing {

class PageSource {
public:
    enum Placement {
        // The Length field starts a page: the RefCount and everything in front of it are
        // inaccessible; a zero terminator follows the characters.
        LengthAtPageStart,
        // The last character ends a page: the terminator and everything after it are
        // inaccessible.
        LastCharacterAtPageEnd,
        // The zero terminator ends a page: everything after it is inaccessible.
        TerminatorAtPageEnd,
    };

    // refCount is stored in the RefCount field where that lies in readable memory (every
    // placement but LengthAtPageStart); the default marks a constant.
    PageSource(const std::string& chars, Placement placement, std::int32_t refCount = -1);
    ~PageSource();
    PageSource(const PageSource&) = delete;
    PageSource& operator=(const PageSource&) = delete;

    CountedString Get() const { return value_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t mappingSize_ = 0;
    CountedString value_ = nullptr;
};

}  // namespace casewright::testing
