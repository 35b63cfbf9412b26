/* Assembler conventions for every assembly file of the system (GNU as, Intel syntax): a
   function's start and end with its unwind notes, local labels, the pushes and stack moves
   with their CFI, and the note that the stack is not executable. */
#pragma once

/* A local label of a routine written as a .macro whose parameter `name` is the routine's name:
   each expansion gets labels of its own. Assembler-local, so no object file lists them. */
#define L(x) .L_\name\()_##x

/* Starts a global function on a fresh 16-byte code line (int3 padding in front). */
#define ENTRY(name)                                         \
    .text;                                                  \
    .balign 16, 0xCC;                                       \
    ENTRY_HERE(name)

/* The function label itself, at the current position of .text. */
#define ENTRY_HERE(name)                                    \
    .globl name;                                            \
    .type name, @function;                                  \
    name:                                                   \
    .cfi_startproc

/* Ends a function: its unwind notes and its size. */
#define END(name)                                           \
    .cfi_endproc;                                           \
    .size name, . - name

/* A push of a register the routine keeps (the CFA moves by 8, the register is saved at the new
   top of stack), and the matching pop, whose notes undo them. */
.macro PUSH_CFI reg
    push    \reg
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset \reg, 0
.endm

.macro POP_CFI reg
    pop     \reg
    .cfi_adjust_cfa_offset -8
    .cfi_restore \reg
.endm

/* A push or pop of a value, not a kept register: only the CFA moves. */
.macro PUSH_VALUE_CFI reg
    push    \reg
    .cfi_adjust_cfa_offset 8
.endm

.macro POP_VALUE_CFI reg
    pop     \reg
    .cfi_adjust_cfa_offset -8
.endm

/* The flags register pushed and popped, with the CFA moves. */
.macro PUSHFQ_CFI
    pushfq
    .cfi_adjust_cfa_offset 8
.endm

.macro POPFQ_CFI
    popfq
    .cfi_adjust_cfa_offset -8
.endm

/* Room for `bytes` on the stack below the return address, and its release. */
.macro RESERVE_STACK_CFI bytes
    sub     rsp, \bytes
    .cfi_adjust_cfa_offset \bytes
.endm

.macro RELEASE_STACK_CFI bytes
    add     rsp, \bytes
    .cfi_adjust_cfa_offset -\bytes
.endm

/* The last line of every assembly file: its stack need not be executable. */
#define NO_EXEC_STACK .section .note.GNU-stack, "", @progbits
