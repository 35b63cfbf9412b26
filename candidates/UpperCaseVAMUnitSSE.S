/* The VAM SSE-family candidates: SSE_3 and SSE_4 on MMX registers, the SSE2 and SSE3 ones on XMM. */
#include "candidates/AlignmentCopies.h"

    .intel_syntax noprefix

#include "candidates/UpperCaseVAMUnitTiers.h"

/* The vector block conversion on XMM registers, for the 16 bytes at position i, with ADD in
   xmm5, CASEBIT in xmm6 and THRESHOLD in xmm7: the block is read with `load` (movdqu, lddqu or
   the aligned movdqa), copied by a 128-bit register move, the copy plus ADD compared signed
   against THRESHOLD gives the mask of the 'a'..'z' lanes, and that mask AND CASEBIT is taken
   off the block, which goes out with an unaligned 16-byte store. */
.macro XMM_CONVERT_BLOCK load, x, t
    \load   \x, [rbx + rcx]
    movdqa  \t, \x
    paddb   \t, xmm5
    pcmpgtb \t, xmm7
    pand    \t, xmm6
    psubb   \x, \t
    movdqu  [rdi + rcx], \x
.endm

/* The block loop on XMM registers, from the current i while another 16-byte block fits
   (i < L - 15): one block per pass, read with `load` as in XMM_CONVERT_BLOCK. */
.macro XMM_BLOCK_LOOP name, load
    lea     edx, [r13 - 15]
L(block_loop):
    XMM_CONVERT_BLOCK \load, xmm0, xmm1
    add     ecx, 16
    cmp     ecx, edx
    jb      L(block_loop)
.endm

/* Loads the three 16-byte constants of the copy's block with unaligned loads. */
.macro XMM_LOAD_CONSTANTS name
    movdqu  xmm5, [rip + \name\()_consts + 4]
    movdqu  xmm6, [rip + \name\()_consts + 20]
    movdqu  xmm7, [rip + \name\()_consts + 36]
.endm

/* A copy's block of 16-byte constants ADD, CASEBIT, THRESHOLD: 64-byte aligned, each constant
   starting 4 bytes past a 16-byte boundary (offsets 4, 20, 36), inside one cache line. */
.macro XMM_CONSTANT_BLOCK name
    COPY_CONSTANTS(\name, 64)
    .skip   4
    .fill   16, 1, 0x05     /* ADD */
    .fill   16, 1, 0x20     /* CASEBIT */
    .fill   16, 1, 0x65     /* THRESHOLD */
.endm

/* Steps 1 to 3 of the two-tier frame: L is the source's Length, 0 for a null source; the result
   is sized to L (emptied for 0), an empty source returns, and strings below T go to the byte
   loop with i = 0. */
.macro TWO_TIER_ENTRY name, T
    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    xor     eax, eax
    test    rdi, rdi
    jz      1f
    mov     eax, [rdi - 4]
1:  mov     r13d, eax
    mov     rdi, rsi
    mov     esi, eax
    call    SetStringLength@PLT
    test    r13d, r13d
    jz      L(done)
    mov     rdi, [r12]
    xor     ecx, ecx
    cmp     r13d, \T
    jb      L(byte_loop_entry)
.endm

/* Step 6 of the two-tier frame and the exit: the bytes from i to L - 1 through RefUpCaseTable,
   its address read once from the module variable. */
.macro TWO_TIER_BYTE_LOOP name
L(byte_loop_entry):
    cmp     ecx, r13d
    jae     L(done)
    mov     rsi, [rip + RefUpCaseTable]
L(byte_loop):
    movzx   eax, byte ptr [rbx + rcx]
    movzx   eax, byte ptr [rsi + rax]
    mov     [rdi + rcx], al
    add     ecx, 1
    cmp     ecx, r13d
    jb      L(byte_loop)
L(done):
    RESTORE_RBX_R12_R13
    ret
.endm

/* SSE_3 (MMX and the SSE integer extensions): MMX_54 with 8-byte constants, the word-shuffle
   copy and the plain NOT-x mask.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 16 bytes: word tier.
   3. Block tier: the three 8-byte constants loaded with one 64-bit load each; one 8-byte block
      per pass, copied with pshufw selector 0xE4, while another block fits; emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x.
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE_3 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one block per pass. */
    MMX_LOAD_CONSTANTS \name
    MMX_BLOCK_LOOP \name, pshufw, 1

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    MMX_CONSTANT_BLOCK \name
.endm

/* SSE_4 (MMX and the SSE integer extensions): MMX_56 with the word-shuffle copy and the plain
   NOT-x mask.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 8 bytes: word tier.
   3. Block tier: the three 8-byte constants loaded with one 64-bit load each; per pass a block,
      the test whether another block fits, a second block, the same test; each block copied
      with pshufw selector 0xE4; emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x.
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE_4 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    MMX_LOAD_CONSTANTS \name
    MMX_BLOCK_LOOP \name, pshufw, 2

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    MMX_CONSTANT_BLOCK \name
.endm

/* SSE2_6 (SSE2): two-tier frame from 32 bytes on, one unaligned head block, then aligned
   source loads.
   1. L from the Length field (0 for a null source); SetStringLength(result, L); return for 0.
   2. Below 32 bytes: byte loop over all bytes.
   3. The three 16-byte constants, unaligned loads.
   4. The head block at position 0: unaligned load, unaligned store.
   5. i = 16 - (source address mod 16), so that source + i is 16-byte aligned; one block per
      pass with the aligned load and an unaligned store while another block fits. Up to 15
      bytes of the head block are converted a second time, from the unchanged source.
   6. Byte loop over the last 0 to 15 bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE2_6 name, offset
COPY_ENTRY(\name, \offset)
    TWO_TIER_ENTRY \name, 32

    /* Head block, then the blocks from the first 16-byte boundary of the source on. */
    XMM_LOAD_CONSTANTS \name
    XMM_CONVERT_BLOCK movdqu, xmm0, xmm1
    mov     eax, ebx
    and     eax, 15
    mov     ecx, 16
    sub     ecx, eax
    XMM_BLOCK_LOOP \name, movdqa

    TWO_TIER_BYTE_LOOP \name
COPY_END(\name)
    XMM_CONSTANT_BLOCK \name
.endm

/* SSE2_7 (SSE2): the tiered frame with 16-byte blocks.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 16 bytes: word tier.
   3. Block tier: the three 16-byte constants, unaligned loads; one block per pass, unaligned
      load and store, while another block fits. No MMX register, no emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x (up to three words).
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE2_7 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one 16-byte block per pass. */
    XMM_LOAD_CONSTANTS \name
    XMM_BLOCK_LOOP \name, movdqu

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    XMM_CONSTANT_BLOCK \name
.endm

/* SSE3_1 (SSE3): the two-tier frame from 16 bytes on with lddqu source loads.
   1. L from the Length field (0 for a null source); SetStringLength(result, L); return for 0.
   2. Below 16 bytes: byte loop over all bytes.
   3. The three 16-byte constants, unaligned loads.
   4. One block per pass, read with lddqu, unaligned store, while another block fits.
   5. Byte loop over the last 0 to 15 bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE3_1 name, offset
COPY_ENTRY(\name, \offset)
    TWO_TIER_ENTRY \name, 16

    /* Block loop. */
    XMM_LOAD_CONSTANTS \name
    XMM_BLOCK_LOOP \name, lddqu

    TWO_TIER_BYTE_LOOP \name
COPY_END(\name)
    XMM_CONSTANT_BLOCK \name
.endm

/* SSE3_5 (SSE3): SSE2_7 with the source blocks read by lddqu.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 16 bytes: word tier.
   3. Block tier: the three 16-byte constants, unaligned loads; one block per pass, read with
      lddqu, unaligned store, while another block fits. No MMX register, no emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x (up to three words).
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_SSE3_5 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one 16-byte block per pass. */
    XMM_LOAD_CONSTANTS \name
    XMM_BLOCK_LOOP \name, lddqu

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    XMM_CONSTANT_BLOCK \name
.endm

ALIGNMENT_COPIES(UPPERCASE_VAM_SSE_3, UpperCase_VAM_SSE_3)
ALIGNMENT_COPIES(UPPERCASE_VAM_SSE_4, UpperCase_VAM_SSE_4)
ALIGNMENT_COPIES(UPPERCASE_VAM_SSE2_6, UpperCase_VAM_SSE2_6)
ALIGNMENT_COPIES(UPPERCASE_VAM_SSE2_7, UpperCase_VAM_SSE2_7)
ALIGNMENT_COPIES(UPPERCASE_VAM_SSE3_1, UpperCase_VAM_SSE3_1)
ALIGNMENT_COPIES(UPPERCASE_VAM_SSE3_5, UpperCase_VAM_SSE3_5)

NO_EXEC_STACK
