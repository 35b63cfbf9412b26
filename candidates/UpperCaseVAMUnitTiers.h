/* The tiered frame of the VAM vector candidates: entry, word tier, byte tier and exit as
   assembler macros, with the 8-byte MMX block conversion. Included by UpperCaseVAMUnitMMX.S
   and UpperCaseVAMUnitSSE.S after candidates/AlignmentCopies.h, in Intel syntax.

   Registers while a frame runs: rbx the source characters (taken before the resize), r12 the
   caller's result variable, r13d the length L, rdi the result characters d, ecx the position i,
   edx the bound of the running loop. rbx, r12 and r13 are saved; at the call of SetStringLength
   the stack is 16-byte aligned (entry rsp = 8 mod 16, three pushes). */
#pragma once

/* Steps 1 to 3 of the tiered frame. An empty source (null, or Length 0) empties the result with
   SetStringLength(result, 0) and returns. Otherwise the result is sized to L, d and i = 0 are
   set, and strings below 4 bytes go to the byte tier, those below T to the word tier; from T on
   the block tier written after this macro runs. */
.macro VAM_TIERED_ENTRY name, T
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jz      L(empty)

    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    mov     r13d, eax
    mov     rdi, rsi
    mov     esi, eax
    call    SetStringLength@PLT
    mov     rdi, [r12]
    xor     ecx, ecx

    cmp     r13d, 4
    jb      L(byte_tier)
    cmp     r13d, \T
    jb      L(word_tier)
.endm

/* ConvertWordMaskAdd, subtract form, in the module's instruction order: the word x in eax
   becomes its upper-case form. After the two masked additions bit 7 of a byte is set exactly
   when its low seven bits lie in 0x61..0x7A; the NOT-x mask drops the bytes of 0x80 and more,
   and the surviving bit 7, moved to bit 5, is the amount taken off. `mask` is `not_x` for the
   plain NOT x, `not_x_high` for (NOT x) AND 0x80808080. Uses r8d and r9d. */
.macro CONVERT_WORD_MASK_ADD mask
    mov     r8d, eax
    and     r8d, 0x7F7F7F7F
    add     r8d, 0x05050505
    and     r8d, 0x7F7F7F7F
    add     r8d, 0x1A1A1A1A
    mov     r9d, eax
    not     r9d
.ifc \mask, not_x_high
    and     r9d, 0x80808080
.endif
    and     r8d, r9d
    shr     r8d, 2
    and     r8d, 0x20202020
    sub     eax, r8d
.endm

/* Steps 4 (its end) to 6 of the tiered frame, written right after the block loop (and its emms,
   where the block tier used MMX registers):
   - after the blocks: return when nothing is left, go to the byte tier for one to three bytes,
     else on to the word tier;
   - word tier: whole words while another one fits, then return when nothing is left;
   - byte tier: one to three bytes through the byte table (`ref`: RefUpCaseTable, its address
     read from the module variable; `static`: StaticUpCaseTable at its fixed address), a test
     after the first and second byte only;
   - the exit, and the empty source's SetStringLength(result, 0). */
.macro VAM_TIERED_TAIL name, mask, table
    cmp     ecx, r13d
    jae     L(done)
    mov     eax, r13d
    sub     eax, ecx
    cmp     eax, 3
    jbe     L(byte_tier)

L(word_tier):
    lea     edx, [r13 - 3]
L(word_loop):
    mov     eax, [rbx + rcx]
    CONVERT_WORD_MASK_ADD \mask
    mov     [rdi + rcx], eax
    add     ecx, 4
    cmp     ecx, edx
    jb      L(word_loop)
    cmp     ecx, r13d
    jae     L(done)

L(byte_tier):
.ifc \table, static
    lea     rsi, [rip + StaticUpCaseTable]
.else
    mov     rsi, [rip + RefUpCaseTable]
.endif
    /* Unrolled: the first and second byte each followed by the test, the third without. */
.rept 2
    movzx   eax, byte ptr [rbx + rcx]
    movzx   eax, byte ptr [rsi + rax]
    mov     [rdi + rcx], al
    add     ecx, 1
    cmp     ecx, r13d
    jae     L(done)
.endr
    movzx   eax, byte ptr [rbx + rcx]
    movzx   eax, byte ptr [rsi + rax]
    mov     [rdi + rcx], al

L(done):
    RESTORE_RBX_R12_R13
    ret

L(empty):
    mov     rdi, rsi
    xor     esi, esi
    jmp     SetStringLength@PLT
.endm

/* The vector block conversion on MMX registers, for the 8 bytes at position i + `at`, with ADD
   in mm5, CASEBIT in mm6 and THRESHOLD in mm7: the copy t of the block (`movq`, or `pshufw`
   with selector 0xE4, which keeps each word in place) plus ADD is above THRESHOLD, as signed
   bytes, exactly in the lanes of 'a'..'z'; that mask AND CASEBIT is taken off the block.
   Unaligned 8-byte load and store. */
.macro MMX_CONVERT_BLOCK copy, x, t, at
    movq    \x, [rbx + rcx + \at]
.ifc \copy, pshufw
    pshufw  \t, \x, 0xE4
.else
    movq    \t, \x
.endif
    paddb   \t, mm5
    pcmpgtb \t, mm7
    pand    \t, mm6
    psubb   \x, \t
    movq    [rdi + rcx + \at], \x
.endm

/* The block loop on MMX registers, from i = 0 while another 8-byte block fits (i < L - 7), each
   block copied with `copy` as in MMX_CONVERT_BLOCK, then emms. `per_pass` 1: one block per pass;
   2: two blocks per pass with the loop test after each, so the loop also leaves after the first
   block of a pass. */
.macro MMX_BLOCK_LOOP name, copy, per_pass
    lea     edx, [r13 - 7]
L(block_loop):
.if \per_pass == 2
    MMX_CONVERT_BLOCK \copy, mm0, mm1, 0
    add     ecx, 8
    cmp     ecx, edx
    jae     L(blocks_done)
.endif
    MMX_CONVERT_BLOCK \copy, mm0, mm1, 0
    add     ecx, 8
    cmp     ecx, edx
    jb      L(block_loop)
.if \per_pass == 2
L(blocks_done):
.endif
    emms
.endm

/* Loads the three 8-byte constants ADD, CASEBIT, THRESHOLD of the copy's block, which start
   4 bytes into it, with one 64-bit load each. */
.macro MMX_LOAD_CONSTANTS name
    movq    mm5, [rip + \name\()_consts + 4]
    movq    mm6, [rip + \name\()_consts + 12]
    movq    mm7, [rip + \name\()_consts + 20]
.endm

/* A copy's block of 8-byte constants: 64-byte aligned, so that the constants, 4 bytes into it,
   lie at multiples of 4 only and never straddle a cache line. */
.macro MMX_CONSTANT_BLOCK name
    COPY_CONSTANTS(\name, 64)
    .skip   4
    .fill   8, 1, 0x05      /* ADD */
    .fill   8, 1, 0x20      /* CASEBIT */
    .fill   8, 1, 0x65      /* THRESHOLD */
.endm
