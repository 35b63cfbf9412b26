// Forwarding memory manager that records every call and can fail the next request.
#include "support/RecordingMemoryManager.h"

#include "support/ForwardingChain.h"

namespace casewright::testing {

namespace {

// Managers of this kind may be nested (one installed while another is); each call finds its
// instance by how deep the forwarding chain already is.
constexpr char kKind[] = "RecordingMemoryManager";
using Chain = ForwardingChain<RecordingMemoryManager, kKind>;
using Dispatch = Chain::Dispatch;

}  // namespace

RecordingMemoryManager::RecordingMemoryManager() : saved_(ReadMemoryManager()) {
    Chain::Install(this);
    InstallMemoryManager({&Allocate, &Free, &Resize});
}

RecordingMemoryManager::~RecordingMemoryManager() {
    InstallMemoryManager(saved_);
    Chain::Remove(this);
}

void* RecordingMemoryManager::Allocate(std::int32_t size) {
    Dispatch dispatch;
    RecordingMemoryManager* self = dispatch.Instance();
    self->calls_.push_back({MemoryCall::Allocate, size});
    if (self->failNext_) {
        self->failNext_ = false;
        return nullptr;
    }
    return self->saved_.AllocateBlock(size);
}

std::int32_t RecordingMemoryManager::Free(void* block) {
    Dispatch dispatch;
    RecordingMemoryManager* self = dispatch.Instance();
    self->calls_.push_back({MemoryCall::Free, 0});
    return self->saved_.FreeBlock(block);
}

void* RecordingMemoryManager::Resize(void* block, std::int32_t size) {
    Dispatch dispatch;
    RecordingMemoryManager* self = dispatch.Instance();
    self->calls_.push_back({MemoryCall::Resize, size});
    if (self->failNext_) {
        self->failNext_ = false;
        return nullptr;
    }
    return self->saved_.ResizeBlock(block, size);
}

}  // namespace casewright::testing
