/* The VAM SSE-family candidates: SSE_3 and SSE_4 on MMX registers, the SSE2 and SSE3 ones on XMM. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

#include "candidates/UpperCaseVAMUnitTiers.h"

/* The 16 bytes at position i converted on XMM registers x and t with this module's constant
   registers, read with `load` (movdqu, lddqu or the aligned movdqa), unaligned store. */
.macro VAM_CONVERT_XMM_BLOCK load, x, t
    CONVERT_XMM_BLOCK \load, rbx + rcx, movdqu, rdi + rcx, \x, \t, xmm5, xmm7, xmm6
.endm

/* The block loop on XMM registers, from the current i while another 16-byte block fits
   (i < L - 15): one block per pass, read with `load` as in VAM_CONVERT_XMM_BLOCK. */
.macro VAM_XMM_BLOCK_LOOP name, load
    lea     edx, [r13 - 15]
L(block_loop):
    VAM_CONVERT_XMM_BLOCK \load, xmm0, xmm1
    add     ecx, 16
    cmp     ecx, edx
    jb      L(block_loop)
.endm

/* Loads the three 16-byte constants of the copy's block with unaligned loads. */
.macro VAM_LOAD_XMM_CONSTANTS name
    movdqu  xmm5, [rip + \name\()_consts + 4]
    movdqu  xmm6, [rip + \name\()_consts + 20]
    movdqu  xmm7, [rip + \name\()_consts + 36]
.endm

/* The two-tier frame of SSE2_6 and SSE3_1, whose step numbers their comments use:
   1. L from the Length field (0 for a null source); SetStringLength(result, L); return for 0.
   2. Below the algorithm's threshold T: the byte loop over all bytes.
   3. From here the algorithm's own steps: its constants and blocks.
   The byte loop (VAM_TWO_TIER_BYTE_LOOP) then converts what the blocks leave, through
   RefUpCaseTable. This macro holds steps 1 and 2, with i = 0 for the byte loop. */
.macro VAM_TWO_TIER_ENTRY name, T
    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    LOAD_SOURCE_LENGTH
    mov     r13d, eax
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

/* The last step of the two-tier frame and the exit: the bytes from i to L - 1 through
   RefUpCaseTable, its address read once from the module variable. */
.macro VAM_TWO_TIER_BYTE_LOOP name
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
    RETURN_FROM_FRAME
.endm

/* SSE_3 (MMX and the SSE integer extensions), MMX_54 with 8-byte constants, the word-shuffle
   copy and the plain NOT-x mask; on the tiered frame with T = 16:
   3. The three 8-byte constants, one 64-bit load each; one 8-byte block per pass, copied with
      pshufw selector 0xE4; emms.
   4. NOT-x mask NOT x.
   5. RefUpCaseTable. */
.macro VAM_SSE_3 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one block per pass. */
    VAM_LOAD_MMX_CONSTANTS \name
    VAM_MMX_BLOCK_LOOP \name, shuffle, 1

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 8
.endm

/* SSE_4 (MMX and the SSE integer extensions), MMX_56 with the word-shuffle copy and the plain
   NOT-x mask; on the tiered frame with T = 8:
   3. The three 8-byte constants, one 64-bit load each; per pass a block, the test whether
      another block fits, a second block, the same test; each block copied with pshufw
      selector 0xE4; emms.
   4. NOT-x mask NOT x.
   5. RefUpCaseTable. */
.macro VAM_SSE_4 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    VAM_LOAD_MMX_CONSTANTS \name
    VAM_MMX_BLOCK_LOOP \name, shuffle, 2

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 8
.endm

/* SSE2_6 (SSE2), on the two-tier frame with T = 32:
   3. The three 16-byte constants, unaligned loads.
   4. The head block at position 0: unaligned load, unaligned store.
   5. i = 16 - (source address mod 16), so that source + i is 16-byte aligned; one block per
      pass with the aligned load and an unaligned store while another block fits. Up to 15
      bytes of the head block are converted a second time, from the unchanged source. */
.macro VAM_SSE2_6 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TWO_TIER_ENTRY \name, 32

    /* Head block, then the blocks from the first 16-byte boundary of the source on. */
    VAM_LOAD_XMM_CONSTANTS \name
    VAM_CONVERT_XMM_BLOCK movdqu, xmm0, xmm1
    mov     eax, ebx
    and     eax, 15
    mov     ecx, 16
    sub     ecx, eax
    VAM_XMM_BLOCK_LOOP \name, movdqa

    VAM_TWO_TIER_BYTE_LOOP \name
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 16
.endm

/* SSE2_7 (SSE2), on the tiered frame with T = 16:
   3. The three 16-byte constants, unaligned loads; one block per pass, unaligned load and
      store, while another block fits. No MMX register, no emms.
   4. NOT-x mask NOT x (up to three words).
   5. RefUpCaseTable. */
.macro VAM_SSE2_7 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one 16-byte block per pass. */
    VAM_LOAD_XMM_CONSTANTS \name
    VAM_XMM_BLOCK_LOOP \name, movdqu

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 16
.endm

/* SSE3_1 (SSE3), on the two-tier frame with T = 16:
   3. The three 16-byte constants, unaligned loads.
   4. One block per pass, read with lddqu, unaligned store, while another block fits. */
.macro VAM_SSE3_1 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TWO_TIER_ENTRY \name, 16

    /* Block loop. */
    VAM_LOAD_XMM_CONSTANTS \name
    VAM_XMM_BLOCK_LOOP \name, lddqu

    VAM_TWO_TIER_BYTE_LOOP \name
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 16
.endm

/* SSE3_5 (SSE3), SSE2_7 with the source blocks read by lddqu; on the tiered frame with T = 16:
   3. The three 16-byte constants, unaligned loads; one block per pass, read with lddqu,
      unaligned store, while another block fits. No MMX register, no emms.
   4. NOT-x mask NOT x (up to three words).
   5. RefUpCaseTable. */
.macro VAM_SSE3_5 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: one 16-byte block per pass. */
    VAM_LOAD_XMM_CONSTANTS \name
    VAM_XMM_BLOCK_LOOP \name, lddqu

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 16
.endm

ALIGNMENT_COPIES(VAM_SSE_3, UpperCase_VAM_SSE_3)
ALIGNMENT_COPIES(VAM_SSE_4, UpperCase_VAM_SSE_4)
ALIGNMENT_COPIES(VAM_SSE2_6, UpperCase_VAM_SSE2_6)
ALIGNMENT_COPIES(VAM_SSE2_7, UpperCase_VAM_SSE2_7)
ALIGNMENT_COPIES(VAM_SSE3_1, UpperCase_VAM_SSE3_1)
ALIGNMENT_COPIES(VAM_SSE3_5, UpperCase_VAM_SSE3_5)

NO_EXEC_STACK
