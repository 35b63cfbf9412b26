/* The tiered frame of the VAM vector candidates: entry, word tier, byte tier and exit as
   assembler macros, with the module's MMX block loop and constants. Included by
   UpperCaseVAMUnitMMX.S and UpperCaseVAMUnitSSE.S after candidates/ConversionKernels.h, in
   Intel syntax.

   Registers while a frame runs, besides those of the shared frame (SAVE_RBX_R12_R13): rdi the
   result characters d, ecx the position i, edx the bound of the running loop, and the
   constants ADD, CASEBIT and THRESHOLD in mm5 / xmm5, mm6 / xmm6 and mm7 / xmm7.

   The tiered frame, whose step numbers the algorithms' comments use:
   1. An empty source (null, or Length 0) empties the result with SetStringLength(result, 0).
   2. The result is sized to L; strings below 4 bytes go to the byte tier, those below the
      algorithm's threshold T to the word tier.
   3. Block tier, the algorithm's own: its constants, then blocks while another one fits (and
      emms where it used MMX registers).
   4. Word tier: whole words through ConvertWordMaskAdd with the algorithm's NOT-x mask, while
      another word fits.
   5. Byte tier: the last one to three bytes through the algorithm's byte table. */
#pragma once

/* Steps 1 and 2 of the tiered frame. An empty source (null, or Length 0) empties the result with
   SetStringLength(result, 0) and returns. Otherwise the result is sized to L, d and i = 0 are
   set, and strings below 4 bytes go to the byte tier, those below T to the word tier; from T on
   the block tier written after this macro runs. */
.macro VAM_TIERED_ENTRY name, T
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jz      L(empty)

    RESIZE_RESULT_TO_EAX eax
    xor     ecx, ecx

    cmp     r13d, 4
    jb      L(byte_tier)
    cmp     r13d, \T
    jb      L(word_tier)
.endm

/* Steps 3 (its end) to 5 of the tiered frame, written right after the block loop (and its emms,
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
    CONVERT_WORD_MASK_ADD_VAM eax, r8d, r9d, \mask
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
    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, zero
.endm

/* The 8 bytes at position i + `at` converted on MMX registers x and t with this module's
   constant registers, copied by `copy` (move or shuffle); unaligned 8-byte load and store. */
.macro VAM_CONVERT_MMX_BLOCK copy, x, t, at
    CONVERT_MMX_BLOCK rbx + rcx + \at, rdi + rcx + \at, \x, \t, \copy, mm5, mm7, mm6
.endm

/* The block loop on MMX registers, from i = 0 while another 8-byte block fits (i < L - 7), each
   block copied with `copy` as in VAM_CONVERT_MMX_BLOCK, then emms. `per_pass` 1: one block per pass;
   2: two blocks per pass with the loop test after each, so the loop also leaves after the first
   block of a pass. */
.macro VAM_MMX_BLOCK_LOOP name, copy, per_pass
    lea     edx, [r13 - 7]
L(block_loop):
.if \per_pass == 2
    VAM_CONVERT_MMX_BLOCK \copy, mm0, mm1, 0
    add     ecx, 8
    cmp     ecx, edx
    jae     L(blocks_done)
.endif
    VAM_CONVERT_MMX_BLOCK \copy, mm0, mm1, 0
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
.macro VAM_LOAD_MMX_CONSTANTS name
    movq    mm5, [rip + \name\()_consts + 4]
    movq    mm6, [rip + \name\()_consts + 12]
    movq    mm7, [rip + \name\()_consts + 20]
.endm

/* A copy's block of the constants ADD, CASEBIT, THRESHOLD, each `width` bytes (8 for MMX, 16
   for XMM registers): 64-byte aligned, the constants starting 4 bytes into it, so that the
   8-byte ones lie at multiples of 4 only and never straddle a cache line, and the 16-byte ones
   (offsets 4, 20, 36) lie 4 bytes past a 16-byte boundary, inside one cache line. */
.macro VAM_CONSTANT_BLOCK name, width
    COPY_CONSTANTS(\name, 64)
    .skip   4
    .fill   \width, 1, 0x05    /* ADD */
    .fill   \width, 1, 0x20    /* CASEBIT */
    .fill   \width, 1, 0x65    /* THRESHOLD */
.endm
