// Byte-loop candidates in assembly for the validation tests: a correct one and variants that
// fault (an illegal instruction) or write past their result on purpose.
#pragma once

#include "strings/CountedString.h"

extern "C" {
// Correct: converts byte by byte, reuses a unique result of the same length.
void ValidationByteLoop(casewright::CountedString source, casewright::CountedString* result);
// Faults on every three-character source whose first byte is '2' (50).
void ValidationFaultInTriples(casewright::CountedString source, casewright::CountedString* result);
// Faults on every one-character source 0x80.
void ValidationFaultInSingles(casewright::CountedString source, casewright::CountedString* result);
// Faults on a one-character source 0x80 while ValidationFaultArmed is set, and clears it.
void ValidationFaultOnceInSingles(casewright::CountedString source,
                                  casewright::CountedString* result);
// Writes character position 3 of every one-character result.
void ValidationOverrunByTwo(casewright::CountedString source, casewright::CountedString* result);
extern unsigned char ValidationFaultArmed;
}
