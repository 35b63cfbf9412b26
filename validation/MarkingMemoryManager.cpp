// The marking memory manager.
#include "validation/MarkingMemoryManager.h"

namespace casewright {

bool MarkerIntact = false;
unsigned char SavedMarkerByte = 0;

namespace {

unsigned char* MarkerOf(void* block) { return static_cast<unsigned char*>(block) + MarkerOffset; }

// Remembers the byte under the marker and sets the marker.
void Mark(void* block) {
    SavedMarkerByte = *MarkerOf(block);
    *MarkerOf(block) = MarkerByte;
}

void* MarkingAllocate(std::int32_t size) {
    void* block = SavedMemoryManager.AllocateBlock(size);
    if (block != nullptr) Mark(block);
    return block;
}

std::int32_t MarkingFree(void* block) {
    *MarkerOf(block) = SavedMarkerByte;
    return SavedMemoryManager.FreeBlock(block);
}

void* MarkingResize(void* block, std::int32_t size) {
    // Compared before the saved byte goes back, which would erase the evidence. With the
    // one-character result "A", a candidate storing four bytes at once overwrites position 3, and
    // this records false.
    MarkerIntact = *MarkerOf(block) == MarkerByte;
    *MarkerOf(block) = SavedMarkerByte;
    void* resized = SavedMemoryManager.ResizeBlock(block, size);
    // The block may have moved, so the marker is set afresh at the returned address and the byte
    // found there replaces the saved one.
    if (resized != nullptr) Mark(resized);
    return resized;
}

}  // namespace

const MemoryManager MarkingMemoryManager{&MarkingAllocate, &MarkingFree, &MarkingResize};

}  // namespace casewright
