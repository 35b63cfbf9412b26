/* Assembler conventions of the candidate modules, on top of platform/asm.h: every algorithm is
   one .macro whose first two parameters are `name` and `offset`, and each expansion is one
   alignment copy with its own entry offset, end label and constant block. */
#pragma once

#include "platform/asm.h"
#include "candidates/CandidateGroups.h"

/* Starts a copy: a fresh 16-byte code line, int3 padding up to the copy's entry offset. */
#define COPY_ENTRY(name, offset)                            \
    .text;                                                  \
    .balign 16, 0xCC;                                       \
    .fill offset, 1, 0xCC;                                  \
    ENTRY_HERE(name)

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

/* The frame most candidates build around their calls into the string library: rbx, r12 and
   r13 keep their values across the calls. At entry rsp = 8 mod 16, so after the three pushes the
   stack is 16-byte aligned at every call. */
.macro SAVE_RBX_R12_R13
    PUSH_CFI rbx
    PUSH_CFI r12
    PUSH_CFI r13
.endm

.macro RESTORE_RBX_R12_R13
    POP_CFI r13
    POP_CFI r12
    POP_CFI rbx
.endm

/* Inside SAVE_RBX_R12_R13, the first step of the byte and word loops of the portable and VAM
   general-register candidates: the source characters into rbx, the result variable into r12,
   the source's Length field (0 for a null source) into r13d, then SetStringLength(result, L);
   L = 0 empties the result variable. */
.macro SIZE_RESULT_TO_SOURCE_LENGTH name
    mov     rbx, rdi
    mov     r12, rsi
    xor     r13d, r13d
    test    rdi, rdi
    jz      L(sized)
    mov     r13d, [rdi - 4]
L(sized):
    mov     rdi, r12
    mov     esi, r13d
    call    SetStringLength@PLT
.endm

/* The entry offset of every copy, from the candidate table's groups, as .Loffset_<copy name>.
   Defined in every file that includes this header; assembler-local, so no object holds them. */
#define DEFINE_COPY_OFFSETS(stem, oa, ob, oc, od, facts) \
    .equ .Loffset_##stem##_a, oa;                 \
    .equ .Loffset_##stem##_b, ob;                 \
    .equ .Loffset_##stem##_c, oc;                 \
    .equ .Loffset_##stem##_d, od;
CANDIDATE_GROUPS(DEFINE_COPY_OFFSETS)

/* The four copies _a.._d of one algorithm macro, each at its entry offset from the table. */
#define ALIGNMENT_COPIES(algorithm, stem)         \
    algorithm stem##_a, .Loffset_##stem##_a;      \
    algorithm stem##_b, .Loffset_##stem##_b;      \
    algorithm stem##_c, .Loffset_##stem##_c;      \
    algorithm stem##_d, .Loffset_##stem##_d
