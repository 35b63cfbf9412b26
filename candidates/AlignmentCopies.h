/* Assembler conventions of the candidate modules, on top of platform/asm.h: every algorithm is
   one .macro whose first two parameters are `name` and `offset`, and each expansion is one
   alignment copy with its own entry offset, end label and constant block. */
#pragma once

#include "platform/asm.h"
#include "candidates/CandidateGroups.h"

/* Every candidate module's code and constants start on a 4 KiB boundary, so that each copy and
   its constant block lie at the same address modulo 4 KiB in every program that links them
   (the application, the benches, the tests): a copy's speed follows where its code falls in
   the processor's 64-byte lines. */
    .section .rodata
    .p2align 12
    .text
    .p2align 12, 0xCC

/* Starts a copy: a fresh 16-byte code line, int3 padding up to the copy's entry offset. */
#define COPY_ENTRY(name, offset)                            \
    .text;                                                  \
    .balign 16, 0xCC;                                       \
    .fill offset, 1, 0xCC;                                  \
    ENTRY_HERE(name);                                       \
    INJECTED_COST(name)

/* Nothing in a normal build. A build for the power bench (CMake option CASEWRIGHT_INJECT_COST)
   gives one copy, CASEWRIGHT_INJECT_COPY, CASEWRIGHT_INJECT_UNITS units of 16 bytes at its
   entry: each a taken branch over int3 filler, or (CASEWRIGHT_INJECT_NOPS, the reference build
   the power bench compares with) 16 bytes of no-operations. Both builds move everything after
   the copy's entry by the same bytes, so only the taken branches tell them apart.
   With CASEWRIGHT_INJECT_QUARTER a unit counts the copy's calls in a byte of its own and takes
   its branch on every fourth call only (a quarter of the cost); its reference counts and tests
   the same way but its branch is never taken. The flags it changes are the caller's to lose.
   With CASEWRIGHT_INJECT_SHORT=M a unit is its 16 bytes of no-operations in instructions of at
   most M bytes (more instructions to decode and retire, no branch); its reference is the
   plain no-operations build. */
#ifdef CASEWRIGHT_INJECT_COPY
#if defined(CASEWRIGHT_INJECT_SHORT) && !defined(CASEWRIGHT_INJECT_NOPS)
#define INJECTED_UNIT(name) .nops 16, CASEWRIGHT_INJECT_SHORT
#define INJECTED_COUNTER(name)
#elif defined(CASEWRIGHT_INJECT_QUARTER)
#ifdef CASEWRIGHT_INJECT_NOPS
#define INJECTED_TEST(name) test byte ptr [rip + name\()_injected_calls], 0; jnz 7f
#else
#define INJECTED_TEST(name) test byte ptr [rip + name\()_injected_calls], 3; jz 7f
#endif
#define INJECTED_UNIT(name) inc byte ptr [rip + name\()_injected_calls]; INJECTED_TEST(name); nop; 7:
#define INJECTED_COUNTER(name)                              \
    .pushsection .bss;                                      \
    name\()_injected_calls: .zero 1;                        \
    .popsection;
#elif defined(CASEWRIGHT_INJECT_NOPS)
#define INJECTED_UNIT(name) .nops 16
#define INJECTED_COUNTER(name)
#else
#define INJECTED_UNIT(name) jmp 7f; .fill 14, 1, 0xCC; 7:
#define INJECTED_COUNTER(name)
#endif
#define INJECTED_COST(name)                                 \
    .ifc name, CASEWRIGHT_INJECT_COPY;                      \
    INJECTED_COUNTER(name)                                  \
    .rept CASEWRIGHT_INJECT_UNITS;                          \
    INJECTED_UNIT(name);                                    \
    .endr;                                                  \
    .endif
#else
#define INJECTED_COST(name)
#endif

/* Ends a copy; <name>_end marks its first byte after the code, for the identity tests. */
#define COPY_END(name)                                      \
    END(name);                                              \
    .globl name\()_end;                                     \
    .hidden name\()_end;                                    \
    name\()_end:

/* A copy's own constant block in .rodata, aligned to `align`, labelled <name>_consts. */
#define COPY_CONSTANTS(name, align)                         \
    .section .rodata;                                       \
    .balign align;                                          \
    .globl name\()_consts;                                  \
    .hidden name\()_consts;                                 \
    name\()_consts:

/* The entry offset of every copy, from the candidate table's groups, as .Loffset_<copy name>.
   Defined in every file that includes this header; assembler-local, so no object holds them. */
#define DEFINE_COPY_OFFSETS(stem, oa, ob, oc, od, facts)    \
    .equ .Loffset_##stem##_a, oa;                           \
    .equ .Loffset_##stem##_b, ob;                           \
    .equ .Loffset_##stem##_c, oc;                           \
    .equ .Loffset_##stem##_d, od;
CANDIDATE_GROUPS(DEFINE_COPY_OFFSETS)

/* The four copies _a.._d of one algorithm macro, each at its entry offset from the table. */
#define ALIGNMENT_COPIES(algorithm, stem)                   \
    algorithm stem##_a, .Loffset_##stem##_a;                \
    algorithm stem##_b, .Loffset_##stem##_b;                \
    algorithm stem##_c, .Loffset_##stem##_c;                \
    algorithm stem##_d, .Loffset_##stem##_d
