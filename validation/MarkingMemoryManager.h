// The forwarding memory manager of the result-overrun test. Every block it hands out carries the
// marker 'a' at block offset 11 (character position 3); every resize first records whether the
// marker of the old block survived in MarkerIntact. The byte the marker covers is kept in
// SavedMarkerByte and written back before the block is resized or freed.
#pragma once

#include <cstdint>

#include "strings/MemoryManager.h"
#include "validation/CountingMemoryManager.h"

namespace casewright {

inline constexpr int MarkerOffset = 11;
inline constexpr unsigned char MarkerByte = 0x61;

// Written by every resize made through the marking manager; never reset otherwise.
extern bool MarkerIntact;
// The former content of offset 11 of the block marked last.
extern unsigned char SavedMarkerByte;

// Forwards to SavedMemoryManager.
extern const MemoryManager MarkingMemoryManager;

// Saves the current manager in SavedMemoryManager and installs the marking manager for the
// lifetime of the object; the saved manager always goes back.
class MarkingMemoryManagerScope {
public:
    MarkingMemoryManagerScope() {
        SavedMemoryManager = ReadMemoryManager();
        InstallMemoryManager(MarkingMemoryManager);
    }
    ~MarkingMemoryManagerScope() { InstallMemoryManager(SavedMemoryManager); }
    MarkingMemoryManagerScope(const MarkingMemoryManagerScope&) = delete;
    MarkingMemoryManagerScope& operator=(const MarkingMemoryManagerScope&) = delete;
};

}  // namespace casewright
