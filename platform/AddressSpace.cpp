#include "platform/AddressSpace.h"

#include <malloc.h>

namespace casewright {

namespace {

constexpr int AllocatorArenas = 2;

}  // namespace

void KeepAddressSpaceSmall() { mallopt(M_ARENA_MAX, AllocatorArenas); }

}  // namespace casewright
