/* The RUK SIMD candidates: MMX, SSE and SSE2 block loops with table or word paths for short strings. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* The three per-byte constants over 8 bytes, for the MMX registers. */
.macro RUK_MMX_CONSTANT_BLOCK name
COPY_CONSTANTS(\name, 8)
    .quad   0x0505050505050505      /* ADD */
    .quad   0x6565656565656565      /* THRESHOLD */
    .quad   0x2020202020202020      /* CASEBIT */
.endm

/* The same over 16 bytes, starting 4 bytes past a 16-byte boundary; read with unaligned loads. */
.macro RUK_XMM_CONSTANT_BLOCK name
COPY_CONSTANTS(\name, 16)
    .long   0
    .fill   16, 1, 0x05             /* ADD, at consts + 4 */
    .fill   16, 1, 0x65             /* THRESHOLD, at consts + 20 */
    .fill   16, 1, 0x20             /* CASEBIT, at consts + 36 */
.endm

/* ADD, THRESHOLD and CASEBIT into mm5, mm6, mm7, once per call. */
.macro RUK_LOAD_MMX_CONSTANTS name
    movq    mm5, [rip + \name\()_consts]
    movq    mm6, [rip + \name\()_consts + 8]
    movq    mm7, [rip + \name\()_consts + 16]
.endm

/* ADD, THRESHOLD and CASEBIT into xmm5, xmm6, xmm7, once per call. */
.macro RUK_LOAD_XMM_CONSTANTS name
    movdqu  xmm5, [rip + \name\()_consts + 4]
    movdqu  xmm6, [rip + \name\()_consts + 20]
    movdqu  xmm7, [rip + \name\()_consts + 36]
.endm

/* The block conversions with this module's constant registers: ADD in mm5 / xmm5, THRESHOLD in
   mm6 / xmm6, CASEBIT in mm7 / xmm7. A 16-byte block on MMX registers is two 8-byte blocks at
   src and src + 8, interleaved step by step, copied by `copy` (move or shuffle); on XMM
   registers one unaligned load from src and a store to dst that is unaligned (movdqu) or
   aligned (movdqa). */
.macro RUK_CONVERT_MMX_BLOCK_PAIR src, dst, copy=move
    CONVERT_MMX_BLOCK_PAIR \src, \dst, mm0, mm1, mm2, mm3, \copy, mm5, mm6, mm7
.endm

.macro RUK_CONVERT_XMM_BLOCK src, dst, store=movdqu
    CONVERT_XMM_BLOCK movdqu, \src, \store, \dst, xmm0, xmm1, xmm5, xmm6, xmm7
.endm

/* A null source or a Length of 0 or below goes to L(empty); otherwise the frame is built and the
   result resized to L (RESIZE_RESULT_TO_EAX). */
.macro RUK_RESIZED_UNLESS_EMPTY name
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jle     L(empty)
    RESIZE_RESULT_TO_EAX eax
.endm

/* The blocks-from-the-end frame of MMX_1 and SSE2_1, whose step numbers their comments use:
   1. Null source: SetStringLength(result, 0); Length 0 or below: SetStringLength with it.
   2. SetStringLength(result, L); source and result characters kept.
   3. L < 16: UpCaseTable bytes from position L-1 down to 0, no vector register touched.
   4. L >= 16: the algorithm's block loop (and what follows it).
   This macro holds steps 1 and 2 and the choice of path; RUK_BLOCKS_FROM_END_TAIL step 3. */
.macro RUK_BLOCKS_FROM_END_ENTRY name
    xor     eax, eax
    RUK_RESIZED_UNLESS_EMPTY \name
    cmp     r13d, 16
    jl      L(table_bytes)
.endm

/* The table path of MMX_1 and SSE2_1 (L below 16, no vector register touched), the common
   return, and the empty source. */
.macro RUK_BLOCKS_FROM_END_TAIL name
L(table_bytes):
    /* Positions L-1 down to 0, one UpCaseTable look-up each. */
    CONVERT_BYTES_DOWN_THROUGH_TABLE \name, UpCaseTable, r8, table_loop
L(done):
    RETURN_FROM_FRAME
    /* SetStringLength(result, 0), or with the Length field when it is 0 or below. */
    EXIT_EMPTY_SOURCE \name, eax
.endm

/* UpperCase_RUK_MMX_1 (MMX), on the blocks-from-the-end frame:
   4. L >= 16: the constants are loaded, k = -L. Each pass converts the 16 bytes at L + k as two
      8-byte groups, then k = (k + 16) AND -16, until k = 0. The first block covers 0..15, the
      later ones are laid out backwards from the end and the second overlaps the first.
   5. emms after the block loop. */
.macro RUK_MMX_1 name, offset
RUK_MMX_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    RUK_BLOCKS_FROM_END_ENTRY \name
    RUK_LOAD_MMX_CONSTANTS \name
    /* k runs from -L up to 0, indexing from the ends of both strings. */
    add     rbx, r13
    add     rdi, r13
    mov     rcx, r13
    neg     rcx
L(block_loop):
    RUK_CONVERT_MMX_BLOCK_PAIR rbx+rcx, rdi+rcx
    add     rcx, 16
    and     rcx, -16
    jnz     L(block_loop)
    emms
    jmp     L(done)
    RUK_BLOCKS_FROM_END_TAIL \name
COPY_END(\name)
.endm

/* UpperCase_RUK_SSE2_1 (SSE2; never touches an MMX register), on the blocks-from-the-end frame:
   4. L >= 16: the constants are loaded, k = -L. Each pass converts the 16 bytes at L + k with one
      unaligned load and store, then k = (k + 16) AND -16, until k = 0. The first block covers
      0..15, the later ones are laid out backwards from the end and the second overlaps the first.
   5. No emms: no MMX state is used. */
.macro RUK_SSE2_1 name, offset
RUK_XMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    RUK_BLOCKS_FROM_END_ENTRY \name
    RUK_LOAD_XMM_CONSTANTS \name
    /* k runs from -L up to 0, indexing from the ends of both strings. */
    add     rbx, r13
    add     rdi, r13
    mov     rcx, r13
    neg     rcx
L(block_loop):
    RUK_CONVERT_XMM_BLOCK rbx+rcx, rdi+rcx
    add     rcx, 16
    and     rcx, -16
    jnz     L(block_loop)
    jmp     L(done)
    RUK_BLOCKS_FROM_END_TAIL \name
COPY_END(\name)
.endm

/* The head-tail-middle frame of SSE_2, MMX_3 and SSE2_2, whose step numbers their comments use:
   1. Null source or Length 0: ReleaseString(result).
   2. SetStringLength(result, L); source and result characters kept.
   3. L <= 32: ConvertWordMaskAdd words on general registers: the word at L-4 first (for L < 4
      it starts in the Length fields and rewrites their zero upper bytes unchanged), then the
      words at 0, 4, .. below E = (L-1) AND -4.
   4. L > 32, from L(vector_path) on: the constants, the head block 0..15, the tail block
      L-16..L-1, then the middle blocks from q = 16 - (R mod 16) while q < L - 16, so that the
      middle stores are 16-byte aligned.
   5. The algorithm's exit of the vector path.
   This macro holds steps 1 to 3. */
.macro RUK_HEAD_TAIL_MIDDLE_ENTRY name
    RUK_RESIZED_UNLESS_EMPTY \name
    cmp     r13d, 32
    jg      L(vector_path)

    /* Word path: the last word, then the words from the start up to E. */
    mov     r8d, [rbx + r13 - 4]
    CONVERT_WORD_MASK_ADD_RUK_INTO eax, r8d, edx
    mov     [rdi + r13 - 4], eax
    lea     ecx, [r13 - 1]
    and     ecx, -4
    jz      L(done)
    xor     r9d, r9d
L(word_loop):
    mov     r8d, [rbx + r9]
    CONVERT_WORD_MASK_ADD_RUK_INTO eax, r8d, edx
    mov     [rdi + r9], eax
    add     r9d, 4
    cmp     r9d, ecx
    jb      L(word_loop)
L(done):
    .cfi_remember_state
    RETURN_FROM_FRAME
    .cfi_restore_state

L(vector_path):
.endm

/* The middle run's first position q = 16 - (R mod 16), 1..16, in rcx, so that R + q is a
   multiple of 16; its bound L - 16 in rdx. */
.macro RUK_MIDDLE_START
    mov     ecx, edi
    and     ecx, 15
    neg     ecx
    add     ecx, 16
    lea     edx, [r13 - 16]
.endm

/* SSE_2 and MMX_3 after the frame: head, tail and the aligned middle run as pairs of 8-byte
   MMX groups, then emms. */
.macro RUK_MMX_HEAD_TAIL_MIDDLE name, copy
    RUK_LOAD_MMX_CONSTANTS \name
    /* Head: positions 0..15. Tail: positions L-16..L-1. */
    RUK_CONVERT_MMX_BLOCK_PAIR rbx, rdi, \copy
    RUK_CONVERT_MMX_BLOCK_PAIR rbx+r13-16, rdi+r13-16, \copy
    /* Middle: from q while q < L - 16, result stores 16-byte aligned; always one pass. */
    RUK_MIDDLE_START
L(middle_loop):
    RUK_CONVERT_MMX_BLOCK_PAIR rbx+rcx, rdi+rcx, \copy
    add     ecx, 16
    cmp     ecx, edx
    jb      L(middle_loop)
    emms
    RETURN_FROM_FRAME
    EXIT_EMPTY_SOURCE \name, release
.endm

/* UpperCase_RUK_SSE_2 (MMX and the SSE integer extensions), on the head-tail-middle frame:
   4. L > 32: head, tail and middle blocks as pairs of 8-byte groups whose copy is made by the
      word shuffle with selector 0xE4.
   5. emms after the vector path. */
.macro RUK_SSE_2 name, offset
RUK_MMX_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    RUK_HEAD_TAIL_MIDDLE_ENTRY \name
    RUK_MMX_HEAD_TAIL_MIDDLE \name, shuffle
COPY_END(\name)
.endm

/* UpperCase_RUK_MMX_3 (MMX), on the head-tail-middle frame:
   4. L > 32: head, tail and middle blocks as pairs of 8-byte groups copied by register moves.
   5. emms after the vector path. */
.macro RUK_MMX_3 name, offset
RUK_MMX_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    RUK_HEAD_TAIL_MIDDLE_ENTRY \name
    RUK_MMX_HEAD_TAIL_MIDDLE \name, move
COPY_END(\name)
.endm

/* UpperCase_RUK_SSE2_2 (SSE2; never touches an MMX register), on the head-tail-middle frame:
   4. L > 32: constants loaded; head block 0..15 and tail block L-16..L-1 with unaligned loads
      and stores, then the middle blocks from q while q < L - 16 with an unaligned load and an
      aligned store each.
   5. No emms: no MMX state is used. */
.macro RUK_SSE2_2 name, offset
RUK_XMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    RUK_HEAD_TAIL_MIDDLE_ENTRY \name
    RUK_LOAD_XMM_CONSTANTS \name
    /* Head: positions 0..15. Tail: positions L-16..L-1. */
    RUK_CONVERT_XMM_BLOCK rbx, rdi
    RUK_CONVERT_XMM_BLOCK rbx+r13-16, rdi+r13-16
    /* Middle: from q while q < L - 16, aligned result stores; always one pass. */
    RUK_MIDDLE_START
L(middle_loop):
    RUK_CONVERT_XMM_BLOCK rbx+rcx, rdi+rcx, movdqa
    add     ecx, 16
    cmp     ecx, edx
    jb      L(middle_loop)
    RETURN_FROM_FRAME
    EXIT_EMPTY_SOURCE \name, release
COPY_END(\name)
.endm

ALIGNMENT_COPIES(RUK_MMX_1, UpperCase_RUK_MMX_1)
ALIGNMENT_COPIES(RUK_SSE2_1, UpperCase_RUK_SSE2_1)
ALIGNMENT_COPIES(RUK_SSE_2, UpperCase_RUK_SSE_2)
ALIGNMENT_COPIES(RUK_SSE2_2, UpperCase_RUK_SSE2_2)
ALIGNMENT_COPIES(RUK_MMX_3, UpperCase_RUK_MMX_3)

NO_EXEC_STACK
