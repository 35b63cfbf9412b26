// Tiny routines in assembly that access memory or run an instruction on purpose, so tests can
// provoke processor faults without undefined behaviour in C++.
#pragma once

#include <cstdint>

extern "C" {
std::uint8_t ReadByteAt(const void* address);
void WriteByteAt(void* address, std::uint8_t value);
void ExecuteIllegalInstruction();
// Loads the MMX registers (leaving the x87 tag word full) and then faults on address 0.
void FaultInsideMmxCode();
}
