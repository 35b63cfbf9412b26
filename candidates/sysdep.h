/* Assembler conventions shared by the candidate modules (GNU as, Intel syntax).
   Every algorithm is one .macro whose first two parameters are `name` and `offset`;
   each expansion is one alignment copy. */
#pragma once

/* A local label of the current expansion: unique per copy because it carries the copy's name. */
#define L(x) .L_\name\()_##x

/* Starts a copy: a fresh 16-byte code line, int3 padding up to the copy's entry offset. */
#define ENTRY(name, offset)                                 \
    .text;                                                  \
    .balign 16, 0xCC;                                       \
    .fill offset, 1, 0xCC;                                  \
    .globl name;                                            \
    .type name, @function;                                  \
    name:                                                   \
    .cfi_startproc

/* Ends a copy; <name>_end marks its first byte after the code, for the identity tests. */
#define END(name)                                           \
    .cfi_endproc;                                           \
    .size name, . - name;                                   \
    .globl name\()_end;                                     \
    .hidden name\()_end;                                    \
    name\()_end:

/* A copy's own constant block in .rodata, aligned to `align`, labelled <name>_consts. */
#define CONSTANTS(name, align)                              \
    .section .rodata;                                       \
    .balign align;                                          \
    .globl name\()_consts;                                  \
    .hidden name\()_consts;                                 \
    name\()_consts:

#define NO_EXEC_STACK .section .note.GNU-stack, "", @progbits
