// The VAM module's two byte tables and its start-up: RefUpCaseTable from the memory manager,
// filled through the reference conversion, then StaticUpCaseTable in static storage.
#include "candidates/UpperCaseVAMUnit.h"

#include "candidates/UpperCaseFunction.h"
#include "platform/ModuleCounter.h"
#include "strings/CountedString.h"
#include "strings/MemoryManager.h"

extern "C" {
// Null until start-up fills it; the general-register, MMX and SSE candidates read it.
std::uint8_t* RefUpCaseTable = nullptr;
// Zero-initialised static storage, read at its fixed address; on a 64-byte line of its own
// start, so that it spans the same cache lines in every program.
alignas(64) std::uint8_t StaticUpCaseTable[256];
}

namespace casewright {

namespace {

constexpr int TableSize = 256;

ModuleCounter vam_counter;

// Obtains the table's storage from the memory manager and stores at entry b what the reference
// makes of the one-character string holding b. The temporary strings are released on every
// way out; on an error the storage is released too and the variable stays null.
void BuildRefUpCaseTable() {
    auto* table = static_cast<std::uint8_t*>(AllocateMemory(TableSize));
    try {
        for (int b = 0; b < TableSize; ++b) {
            StringVar single(StringFromByte(static_cast<unsigned char>(b)));
            StringVar converted;
            UpperCase(single.Get(), converted.Address());
            table[b] = static_cast<std::uint8_t>(converted.Get()[0]);
        }
    } catch (...) {
        FreeMemory(table);
        throw;
    }
    RefUpCaseTable = table;
}

void BuildStaticUpCaseTable() {
    for (int b = 0; b < TableSize; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        StaticUpCaseTable[b] = (byte >= 0x61 && byte <= 0x7A) ? byte - 0x20 : byte;
    }
}

void ReleaseRefUpCaseTable() {
    std::uint8_t* table = RefUpCaseTable;
    RefUpCaseTable = nullptr;
    FreeMemory(table);
}

}  // namespace

void InitializeUpperCaseVAMUnit() {
    if (!vam_counter.Enter()) return;
    try {
        BuildRefUpCaseTable();
        BuildStaticUpCaseTable();
    } catch (...) {
        // A failed start-up leaves the module uninitialized, so a later call builds again.
        vam_counter.Leave();
        throw;
    }
}

void FinalizeUpperCaseVAMUnit() {
    if (vam_counter.Leave()) ReleaseRefUpCaseTable();
}

}  // namespace casewright
