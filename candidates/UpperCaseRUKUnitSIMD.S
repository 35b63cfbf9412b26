/* The RUK SIMD candidates: MMX, SSE and SSE2 block loops with table or word paths for short strings. */
#include "candidates/AlignmentCopies.h"
#include "candidates/UpperCaseRUKUnitWords.h"

    .intel_syntax noprefix

/* The frame around the one SetStringLength call: the source characters in rbx, the result
   variable in r12, L in r13 (zero-extended, so it also serves as an index). Three pushes keep
   the stack 16-byte aligned at the call. Afterwards rdi holds the result's characters. */
.macro RESIZE_RESULT
    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    mov     r13d, eax
    mov     rdi, rsi
    mov     esi, eax
    call    SetStringLength@PLT
    mov     rdi, [r12]
.endm

/* The three per-byte constants over 8 bytes, for the MMX registers. */
.macro MMX_CONSTANTS name
COPY_CONSTANTS(\name, 8)
    .quad   0x0505050505050505      /* ADD */
    .quad   0x6565656565656565      /* THRESHOLD */
    .quad   0x2020202020202020      /* CASEBIT */
.endm

/* The same over 16 bytes, starting 4 bytes past a 16-byte boundary; read with unaligned loads. */
.macro XMM_CONSTANTS name
COPY_CONSTANTS(\name, 16)
    .long   0
    .fill   16, 1, 0x05             /* ADD, at consts + 4 */
    .fill   16, 1, 0x65             /* THRESHOLD, at consts + 20 */
    .fill   16, 1, 0x20             /* CASEBIT, at consts + 36 */
.endm

/* ADD, THRESHOLD and CASEBIT into mm5, mm6, mm7, once per call. */
.macro LOAD_MMX_CONSTANTS name
    movq    mm5, [rip + \name\()_consts]
    movq    mm6, [rip + \name\()_consts + 8]
    movq    mm7, [rip + \name\()_consts + 16]
.endm

/* ADD, THRESHOLD and CASEBIT into xmm5, xmm6, xmm7, once per call. */
.macro LOAD_XMM_CONSTANTS name
    movdqu  xmm5, [rip + \name\()_consts + 4]
    movdqu  xmm6, [rip + \name\()_consts + 20]
    movdqu  xmm7, [rip + \name\()_consts + 36]
.endm

/* One 16-byte block as two independent 8-byte MMX groups, interleaved step by step: the groups
   at src and src+8 are converted and stored at dst and dst+8. Per byte: t = x + ADD; t = 0xFF
   where t > THRESHOLD (signed), which after adding 5 holds exactly for 'a'..'z'; t = t AND
   CASEBIT; x = x - t. The copy t = x is a register move, or for `copy=shuffle` the packed word
   shuffle with selector 0xE4, which keeps the four words in place. */
.macro MMX_BLOCK src, dst, copy=move
    movq    mm0, [\src]
    movq    mm1, [\src + 8]
.ifc \copy, shuffle
    pshufw  mm2, mm0, 0xE4
    pshufw  mm3, mm1, 0xE4
.else
    movq    mm2, mm0
    movq    mm3, mm1
.endif
    paddb   mm2, mm5
    paddb   mm3, mm5
    pcmpgtb mm2, mm6
    pcmpgtb mm3, mm6
    pand    mm2, mm7
    pand    mm3, mm7
    psubb   mm0, mm2
    psubb   mm1, mm3
    movq    [\dst], mm0
    movq    [\dst + 8], mm1
.endm

/* One 16-byte block in one XMM register, with the same per-byte steps as MMX_BLOCK: an
   unaligned load from src, and a store to dst that is unaligned (movdqu) or aligned (movdqa). */
.macro XMM_BLOCK src, dst, store=movdqu
    movdqu  xmm0, [\src]
    movdqa  xmm1, xmm0
    paddb   xmm1, xmm5
    pcmpgtb xmm1, xmm6
    pand    xmm1, xmm7
    psubb   xmm0, xmm1
    \store  [\dst], xmm0
.endm

/* ConvertWordMaskAdd, XOR form, on the word in x, using m and h as scratch; the result is in m. */
.macro CONVERT_WORD_MASK_ADD x, m, h
    RUK_CASE_BIT_MASK \x, \m, \h
    xor     \m, \x
.endm

/* The frame of MMX_1 and SSE2_1 up to the choice of path: an empty source sets the result's
   length to 0 (or to the non-positive Length), else the result is resized to L and strings
   shorter than 16 bytes take the table path. */
.macro BLOCKS_FROM_END_FRAME name
    xor     eax, eax
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jle     L(empty)
    RESIZE_RESULT
    cmp     r13d, 16
    jl      L(table_bytes)
.endm

/* The table path of MMX_1 and SSE2_1 (L below 16, no vector register touched), the common
   return, and the empty source. */
.macro BLOCKS_FROM_END_TAIL name
L(table_bytes):
    /* Positions L-1 down to 0, one UpCaseTable look-up each. */
    lea     r8, [rip + UpCaseTable]
    mov     ecx, r13d
L(table_loop):
    movzx   eax, byte ptr [rbx + rcx - 1]
    movzx   eax, byte ptr [r8 + rax]
    mov     [rdi + rcx - 1], al
    sub     ecx, 1
    jnz     L(table_loop)
L(done):
    RESTORE_RBX_R12_R13
    ret
L(empty):
    /* SetStringLength(result, 0), or with the Length field when it is 0 or below. */
    mov     rdi, rsi
    mov     esi, eax
    jmp     SetStringLength@PLT
.endm

/* UpperCase_RUK_MMX_1: needs MMX.
   1. Null source: SetStringLength(result, 0); Length 0 or below: SetStringLength with it.
   2. SetStringLength(result, L); source and result characters kept.
   3. L < 16: UpCaseTable bytes from position L-1 down to 0.
   4. L >= 16: the constants are loaded, k = -L. Each pass converts the 16 bytes at L + k as two
      8-byte groups, then k = (k + 16) AND -16, until k = 0. The first block covers 0..15, the
      later ones are laid out backwards from the end and the second overlaps the first.
   5. emms after the block loop. */
.macro RUK_MMX_1 name, offset
MMX_CONSTANTS \name
COPY_ENTRY(\name, \offset)
    BLOCKS_FROM_END_FRAME \name
    LOAD_MMX_CONSTANTS \name
    /* k runs from -L up to 0, indexing from the ends of both strings. */
    add     rbx, r13
    add     rdi, r13
    mov     rcx, r13
    neg     rcx
L(block_loop):
    MMX_BLOCK rbx+rcx, rdi+rcx
    add     rcx, 16
    and     rcx, -16
    jnz     L(block_loop)
    emms
    jmp     L(done)
    BLOCKS_FROM_END_TAIL \name
COPY_END(\name)
.endm

/* UpperCase_RUK_SSE2_1: needs SSE2; never touches an MMX register.
   1. Null source: SetStringLength(result, 0); Length 0 or below: SetStringLength with it.
   2. SetStringLength(result, L); source and result characters kept.
   3. L < 16: UpCaseTable bytes from position L-1 down to 0.
   4. L >= 16: the constants are loaded, k = -L. Each pass converts the 16 bytes at L + k with one
      unaligned load and store, then k = (k + 16) AND -16, until k = 0. The first block covers
      0..15, the later ones are laid out backwards from the end and the second overlaps the first.
   5. No emms: no MMX state is used. */
.macro RUK_SSE2_1 name, offset
XMM_CONSTANTS \name
COPY_ENTRY(\name, \offset)
    BLOCKS_FROM_END_FRAME \name
    LOAD_XMM_CONSTANTS \name
    /* k runs from -L up to 0, indexing from the ends of both strings. */
    add     rbx, r13
    add     rdi, r13
    mov     rcx, r13
    neg     rcx
L(block_loop):
    XMM_BLOCK rbx+rcx, rdi+rcx
    add     rcx, 16
    and     rcx, -16
    jnz     L(block_loop)
    jmp     L(done)
    BLOCKS_FROM_END_TAIL \name
COPY_END(\name)
.endm

/* The frame of SSE_2, MMX_3 and SSE2_2 up to the vector path: an empty source releases the
   result; otherwise the result is resized to L and strings of up to 32 bytes are converted in
   words on general registers. The word at L-4 comes first (for L < 4 it starts in the Length
   fields and rewrites their zero upper bytes unchanged), then the words at 0, 4, .. below
   E = (L-1) AND -4. Longer strings go on at L(vector_path). */
.macro HEAD_TAIL_MIDDLE_FRAME name
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jle     L(empty)
    RESIZE_RESULT
    cmp     r13d, 32
    jg      L(vector_path)

    /* Word path: the last word, then the words from the start up to E. */
    mov     r8d, [rbx + r13 - 4]
    CONVERT_WORD_MASK_ADD r8d, eax, edx
    mov     [rdi + r13 - 4], eax
    lea     ecx, [r13 - 1]
    and     ecx, -4
    jz      L(done)
    xor     r9d, r9d
L(word_loop):
    mov     r8d, [rbx + r9]
    CONVERT_WORD_MASK_ADD r8d, eax, edx
    mov     [rdi + r9], eax
    add     r9d, 4
    cmp     r9d, ecx
    jb      L(word_loop)
L(done):
    .cfi_remember_state
    RESTORE_RBX_R12_R13
    ret
    .cfi_restore_state

L(vector_path):
.endm

/* The middle run's first position q = 16 - (R mod 16), 1..16, in rcx, so that R + q is a
   multiple of 16; its bound L - 16 in rdx. */
.macro MIDDLE_START
    mov     ecx, edi
    and     ecx, 15
    neg     ecx
    add     ecx, 16
    lea     edx, [r13 - 16]
.endm

/* The empty source of SSE_2, MMX_3 and SSE2_2: ReleaseString(result). */
.macro RELEASE_ON_EMPTY name
L(empty):
    mov     rdi, rsi
    jmp     ReleaseString@PLT
.endm

/* SSE_2 and MMX_3 after the frame: head, tail and the aligned middle run as pairs of 8-byte
   MMX groups, then emms. */
.macro MMX_HEAD_TAIL_MIDDLE name, copy
    LOAD_MMX_CONSTANTS \name
    /* Head: positions 0..15. Tail: positions L-16..L-1. */
    MMX_BLOCK rbx, rdi, \copy
    MMX_BLOCK rbx+r13-16, rdi+r13-16, \copy
    /* Middle: from q while q < L - 16, result stores 16-byte aligned; always one pass. */
    MIDDLE_START
L(middle_loop):
    MMX_BLOCK rbx+rcx, rdi+rcx, \copy
    add     ecx, 16
    cmp     ecx, edx
    jb      L(middle_loop)
    emms
    RESTORE_RBX_R12_R13
    ret
    RELEASE_ON_EMPTY \name
.endm

/* UpperCase_RUK_SSE_2: needs MMX and the SSE integer extensions (pshufw).
   1. Null source or Length 0: ReleaseString(result).
   2. SetStringLength(result, L); source and result characters kept.
   3. L <= 32: ConvertWordMaskAdd words: the word at L-4, then 0, 4, .. up to E-4.
   4. L > 32: constants loaded; head block 0..15, tail block L-16..L-1, then the middle blocks
      from q = 16 - (R mod 16) while q < L - 16, each block two 8-byte groups whose copy is made
      by the word shuffle with selector 0xE4; the middle stores are 16-byte aligned.
   5. emms after the vector path. */
.macro RUK_SSE_2 name, offset
MMX_CONSTANTS \name
COPY_ENTRY(\name, \offset)
    HEAD_TAIL_MIDDLE_FRAME \name
    MMX_HEAD_TAIL_MIDDLE \name, shuffle
COPY_END(\name)
.endm

/* UpperCase_RUK_MMX_3: needs MMX.
   1. Null source or Length 0: ReleaseString(result).
   2. SetStringLength(result, L); source and result characters kept.
   3. L <= 32: ConvertWordMaskAdd words: the word at L-4, then 0, 4, .. up to E-4.
   4. L > 32: constants loaded; head block 0..15, tail block L-16..L-1, then the middle blocks
      from q = 16 - (R mod 16) while q < L - 16, each block two 8-byte groups copied by register
      moves; the middle stores are 16-byte aligned.
   5. emms after the vector path. */
.macro RUK_MMX_3 name, offset
MMX_CONSTANTS \name
COPY_ENTRY(\name, \offset)
    HEAD_TAIL_MIDDLE_FRAME \name
    MMX_HEAD_TAIL_MIDDLE \name, move
COPY_END(\name)
.endm

/* UpperCase_RUK_SSE2_2: needs SSE2; never touches an MMX register.
   1. Null source or Length 0: ReleaseString(result).
   2. SetStringLength(result, L); source and result characters kept.
   3. L <= 32: ConvertWordMaskAdd words: the word at L-4, then 0, 4, .. up to E-4.
   4. L > 32: constants loaded; head block 0..15 and tail block L-16..L-1 with unaligned loads
      and stores, then the middle blocks from q = 16 - (R mod 16) while q < L - 16 with an
      unaligned load and an aligned store each.
   5. No emms: no MMX state is used. */
.macro RUK_SSE2_2 name, offset
XMM_CONSTANTS \name
COPY_ENTRY(\name, \offset)
    HEAD_TAIL_MIDDLE_FRAME \name
    LOAD_XMM_CONSTANTS \name
    /* Head: positions 0..15. Tail: positions L-16..L-1. */
    XMM_BLOCK rbx, rdi
    XMM_BLOCK rbx+r13-16, rdi+r13-16
    /* Middle: from q while q < L - 16, aligned result stores; always one pass. */
    MIDDLE_START
L(middle_loop):
    XMM_BLOCK rbx+rcx, rdi+rcx, movdqa
    add     ecx, 16
    cmp     ecx, edx
    jb      L(middle_loop)
    RESTORE_RBX_R12_R13
    ret
    RELEASE_ON_EMPTY \name
COPY_END(\name)
.endm

ALIGNMENT_COPIES(RUK_MMX_1, UpperCase_RUK_MMX_1)
ALIGNMENT_COPIES(RUK_SSE2_1, UpperCase_RUK_SSE2_1)
ALIGNMENT_COPIES(RUK_SSE_2, UpperCase_RUK_SSE_2)
ALIGNMENT_COPIES(RUK_SSE2_2, UpperCase_RUK_SSE2_2)
ALIGNMENT_COPIES(RUK_MMX_3, UpperCase_RUK_MMX_3)

NO_EXEC_STACK
