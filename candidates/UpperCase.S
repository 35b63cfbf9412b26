/* The string library's UpperCase: the reference conversion, row 0 of the candidate table. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* UpperCase(source, result), 32-bit general-purpose integer instructions only.
   1. An empty source (null, or Length <= 0) releases the result variable.
   2. A unique result whose length n is compatible with L is reused without any memory-manager
      call; otherwise the result is sized for L OR 3 characters, so it holds the whole last group.
   3. Length = L and a terminator at position L are stored directly.
   4. The groups of four bytes are converted from the last one down to the first; each group is
      loaded before it is stored, and the next load is of a lower, not yet written group.
   5. ConvertWordOrSub in XOR form converts a group without branching on the data. */
.macro RTL_IA32_1 name, offset
COPY_ENTRY(\name, \offset)
    /* An empty source releases the result: a null source or a non-positive Length. */
    test    rdi, rdi
    jz      L(empty)
    cmp     dword ptr [rdi - 4], 0
    jle     L(empty)

    SAVE_RBX_R12_R13
    mov     rbx, rdi                /* source characters, taken before any resize */
    mov     r12, rsi                /* the caller's result variable */
    mov     r13d, [rdi - 4]         /* L */

    /* Reuse rule: a unique result of compatible length keeps its buffer untouched. */
    mov     rax, [r12]
    test    rax, rax
    jz      L(resize)
    cmp     dword ptr [rax - 8], 1
    jne     L(resize)
    mov     ecx, [rax - 4]          /* n */
    test    r13d, 3
    jnz     L(partial_group)
    and     ecx, -4                 /* L a multiple of 4: n AND NOT 3 must be L */
    cmp     ecx, r13d
    je      L(store_length)
    jmp     L(resize)
L(partial_group):
    mov     edx, r13d               /* otherwise (L OR 2) XOR n must be 0 or 1 */
    or      edx, 2
    xor     edx, ecx
    cmp     edx, 1
    jbe     L(store_length)
L(resize):
    /* Size the result for whole groups: L OR 3 characters. */
    mov     rdi, r12
    mov     esi, r13d
    or      esi, 3
    call    SetStringLength@PLT

L(store_length):
    /* The string reports L characters; its buffer holds the group around position L. */
    mov     rdi, [r12]
    mov     [rdi - 4], r13d
    movsxd  rcx, r13d
    mov     byte ptr [rdi + rcx], 0

    /* Walk the groups from the last one, at (L - 1) AND NOT 3, down to the first. */
    lea     ecx, [r13 - 1]
    and     ecx, -4
    movsxd  rcx, ecx
    mov     r8d, [rbx + rcx]
L(group_loop):
    /* ConvertWordOrSub, XOR form: the group's case bits into eax, XORed with the group. */
    WORD_CASE_BITS_OR_SUB r8d, eax, edx
    xor     eax, r8d
    mov     [rdi + rcx], eax
    /* Load the next lower group before the store of this pass is followed by another; in the
       last pass this reads the Length field in front of the characters, unused. */
    mov     r8d, [rbx + rcx - 4]
    sub     rcx, 4
    jns     L(group_loop)

    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, release
COPY_END(\name)
.endm

RTL_IA32_1 UpperCase, 8

NO_EXEC_STACK
