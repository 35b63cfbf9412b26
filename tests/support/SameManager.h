// Whether two memory managers are the same three routines, as the tests of installing and
// restoring a manager compare them.
#pragma once

#include "strings/MemoryManager.h"

namespace casewright::testing {

inline bool SameManager(const MemoryManager& a, const MemoryManager& b) {
    return a.AllocateBlock == b.AllocateBlock && a.FreeBlock == b.FreeBlock &&
           a.ResizeBlock == b.ResizeBlock;
}

}  // namespace casewright::testing
