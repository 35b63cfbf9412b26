// Test memory manager that forwards to the manager in force when it was created and records
// every call; it can also answer the next allocation or resize with null (out of memory).
#pragma once

#include <cstdint>
#include <vector>

#include "strings/MemoryManager.h"

namespace casewright::testing {

struct MemoryCall {
    enum Kind { Allocate, Free, Resize } Kind;
    std::int32_t Size;  // requested size (0 for Free)
    bool operator==(const MemoryCall&) const = default;
};

class RecordingMemoryManager {
public:
    RecordingMemoryManager();   // installs itself
    ~RecordingMemoryManager();  // puts the former manager back
    RecordingMemoryManager(const RecordingMemoryManager&) = delete;
    RecordingMemoryManager& operator=(const RecordingMemoryManager&) = delete;

    const std::vector<MemoryCall>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    void FailNextRequest() { failNext_ = true; }  // next Allocate or Resize answers null

private:
    static void* Allocate(std::int32_t size);
    static std::int32_t Free(void* block);
    static void* Resize(void* block, std::int32_t size);

    MemoryManager saved_;
    std::vector<MemoryCall> calls_;
    bool failNext_ = false;
};

}  // namespace casewright::testing
