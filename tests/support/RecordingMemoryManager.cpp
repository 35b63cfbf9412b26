// Forwarding memory manager that records every call and can fail the next request.
#include "support/RecordingMemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace casewright::testing {

RecordingMemoryManager* RecordingMemoryManager::active_ = nullptr;

namespace {

// Managers of this kind may be nested (one installed while another is). The routines are
// shared, so each call finds its instance by how deep the forwarding chain already is: the
// outermost call goes to the newest instance, its forwarded call to the one installed before.
std::vector<RecordingMemoryManager*>& Installed() {
    static std::vector<RecordingMemoryManager*> installed;
    return installed;
}
thread_local std::size_t forwardDepth = 0;

RecordingMemoryManager* Current() {
    auto& installed = Installed();
    if (forwardDepth >= installed.size()) {
        std::fprintf(stderr, "RecordingMemoryManager: routines called while no instance is installed\n");
        std::abort();
    }
    return installed[installed.size() - 1 - forwardDepth];
}

class Dispatch {
public:
    Dispatch() : instance_(Current()) { ++forwardDepth; }
    ~Dispatch() { --forwardDepth; }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    RecordingMemoryManager* Instance() const { return instance_; }

private:
    RecordingMemoryManager* instance_;
};

}  // namespace

RecordingMemoryManager::RecordingMemoryManager() : saved_(ReadMemoryManager()) {
    Installed().push_back(this);
    active_ = this;
    InstallMemoryManager({&Allocate, &Free, &Resize});
}

RecordingMemoryManager::~RecordingMemoryManager() {
    InstallMemoryManager(saved_);
    auto& installed = Installed();
    installed.erase(std::remove(installed.begin(), installed.end(), this), installed.end());
    active_ = installed.empty() ? nullptr : installed.back();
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
