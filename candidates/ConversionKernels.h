/* The frame steps and conversion kernels the candidate modules share, as assembler macros with
   explicit register parameters (GNU as, Intel syntax; included after AlignmentCopies.h).

   Macro names: an algorithm's macro is its stem without "UpperCase_" (VAM_MMX_54, RUK_IA32_1,
   TEP_GEN_1); a macro of one module's or family's frame or layout starts with that tag
   (VAM_TIERED_ENTRY, RUK_LOAD_MMX_CONSTANTS, TEP_FRAME); the shared steps and kernels below
   have no tag and read verb, object, form (LOAD_SOURCE_LENGTH, CONVERT_WORD_OR_SUB,
   CONVERT_XMM_BLOCK); a kernel given in one module's instruction order ends in that module's
   tag (CONVERT_WORD_MASK_ADD_VAM); WORD_CASE_BITS_* compute only the amount a conversion takes
   off, so that the caller chooses how it is combined and where the result goes. */
#pragma once

/* The frame most candidates build around their calls into the string library: rbx, r12 and
   r13 keep their values across the calls, and while the frame runs rbx holds the source
   characters (taken before any resize), r12 the caller's result variable and r13d the length L.
   At entry rsp = 8 mod 16, so after the three pushes the stack is 16-byte aligned at every call. */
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

/* eax = the source's Length field, 0 for a null source. */
.macro LOAD_SOURCE_LENGTH
    xor     eax, eax
    test    rdi, rdi
    jz      1f
    mov     eax, [rdi - 4]
1:
.endm

/* Inside the frame, the first step of the byte and word loops of the portable and VAM
   general-register candidates: rbx and r12 as the frame has them, the source's Length field (0
   for a null source) into r13d, then SetStringLength(result, L); L = 0 empties the result. */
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

/* Builds the frame, sizes the result to the source's Length (SIZE_RESULT_TO_SOURCE_LENGTH) and
   goes to L(done) when it is 0. */
.macro ENTER_FRAME_SIZED_TO_SOURCE name
    SAVE_RBX_R12_R13
    SIZE_RESULT_TO_SOURCE_LENGTH \name
    test    r13d, r13d
    jz      L(done)
.endm

/* With L in eax: builds the frame and resizes the result to L, SetStringLength(result, L) with
   the length passed from `length` (eax, or r13d once L is there; the two differ only in
   encoding); afterwards rdi holds the result's characters. */
.macro RESIZE_RESULT_TO_EAX length
    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    mov     r13d, eax
    mov     rdi, rsi
    mov     esi, \length
    call    SetStringLength@PLT
    mov     rdi, [r12]
.endm

/* The exit of an empty source at L(empty), a tail call on the result variable (in rsi), by
   `how`: release: ReleaseString(result); zero: SetStringLength(result, 0); eax:
   SetStringLength(result, eax), the Length field itself when it is 0 or below. */
.macro EXIT_EMPTY_SOURCE name, how
L(empty):
    mov     rdi, rsi
.ifc \how, release
    jmp     ReleaseString@PLT
.else
.ifc \how, zero
    xor     esi, esi
.else
    mov     esi, eax
.endif
    jmp     SetStringLength@PLT
.endif
.endm

/* Leaves the frame: restores rbx, r12, r13 and returns. */
.macro RETURN_FROM_FRAME
    RESTORE_RBX_R12_R13
    ret
.endm

/* ConvertWordOrSub's case bits: y = 0x20 in every byte of x that is 'a'..'z', 0 elsewhere; h is
   scratch. With bit 7 forced in every byte, the two subtractions leave bit 7 set exactly for
   'a'..'z' among the bytes below 0x80 (h); shifted by two it is the case bit of the same byte.
   Every byte is at least 0x80 before each subtraction, so none borrows from the next. */
.macro WORD_CASE_BITS_OR_SUB x, y, h
    mov     \y, \x
    or      \y, 0x80808080
    mov     \h, \y
    xor     \h, \x
    sub     \y, 0x7B7B7B7B
    or      \y, 0x80808080
    sub     \y, 0x66666666
    and     \y, \h
    shr     \y, 2
.endm

/* ConvertWordOrSub, subtract form: x becomes its upper-case form; y and h are scratch. */
.macro CONVERT_WORD_OR_SUB x, y, h
    WORD_CASE_BITS_OR_SUB \x, \y, \h
    sub     \x, \y
.endm

/* ConvertWordMaskAdd's case bits in the RUK module's instruction order: m = 0x20 in every byte
   of x that is 'a'..'z', 0 elsewhere; h is scratch. The low seven bits of each byte are pushed
   past 0x7A by +0x05 and past 0x61 by +0x1A; bit 7 then marks 'a'..'z' among the bytes below
   0x80 (h = (NOT x) AND 0x80808080), and shifted by two it is the case bit. No byte carries
   into the next. */
.macro WORD_CASE_BITS_MASK_ADD_RUK x, m, h
    mov     \m, \x
    and     \m, 0x7F7F7F7F
    mov     \h, \x
    not     \h
    and     \h, 0x80808080
    add     \m, 0x05050505
    and     \m, 0x7F7F7F7F
    add     \m, 0x1A1A1A1A
    and     \m, \h
    shr     \m, 2
.endm

/* ConvertWordMaskAdd in the RUK order: x becomes its upper-case form, the case bits taken off by
   `combine` (xor or sub, which agree because every selected byte has bit 5 set). */
.macro CONVERT_WORD_MASK_ADD_RUK x, m, h, combine
    WORD_CASE_BITS_MASK_ADD_RUK \x, \m, \h
    \combine \x, \m
.endm

/* The same into m, XOR form: m becomes the upper-case form of x, which is left as it was. */
.macro CONVERT_WORD_MASK_ADD_RUK_INTO m, x, h
    WORD_CASE_BITS_MASK_ADD_RUK \x, \m, \h
    xor     \m, \x
.endm

/* ConvertWordMaskAdd's case bits in the VAM module's instruction order: m = 0x20 in every byte
   of x that is 'a'..'z'; n is scratch. After the two masked additions bit 7 of a byte is set
   exactly when its low seven bits lie in 0x61..0x7A; the NOT-x mask drops the bytes of 0x80
   and more, and the surviving bit 7 moved to bit 5 is the case bit. `mask` is `not_x` for the
   plain NOT x (the final AND with 0x20202020 clears what it lets through), `not_x_high` for
   (NOT x) AND 0x80808080. */
.macro WORD_CASE_BITS_MASK_ADD_VAM x, m, n, mask
    mov     \m, \x
    and     \m, 0x7F7F7F7F
    add     \m, 0x05050505
    and     \m, 0x7F7F7F7F
    add     \m, 0x1A1A1A1A
    mov     \n, \x
    not     \n
.ifc \mask, not_x_high
    and     \n, 0x80808080
.endif
    and     \m, \n
    shr     \m, 2
    and     \m, 0x20202020
.endm

/* ConvertWordMaskAdd in the VAM order, subtract form: x becomes its upper-case form. */
.macro CONVERT_WORD_MASK_ADD_VAM x, m, n, mask
    WORD_CASE_BITS_MASK_ADD_VAM \x, \m, \n, \mask
    sub     \x, \m
.endm

/* The branch-free range byte on the byte value in b (a 32-bit register, bq its 64-bit name),
   d as scratch: the borrow of comparing b - 0x61 with 26 gives an all-ones mask exactly for
   'a'..'z', and the mask's 0x20 is subtracted. */
.macro CONVERT_RANGE_BYTE b, bq, d
    lea     \d, [\bq - 0x61]
    cmp     \d, 26
    sbb     \d, \d
    and     \d, 0x20
    sub     \b, \d
.endm

/* Inside the frame, positions L-1 down to 0 (L > 0), one look-up each in the byte table at
   `table`, whose address goes into the register `t`; the loop is named L(`loop`). */
.macro CONVERT_BYTES_DOWN_THROUGH_TABLE name, table, t, loop
    lea     \t, [rip + \table]
    mov     ecx, r13d
L(\loop):
    movzx   eax, byte ptr [rbx + rcx - 1]
    movzx   eax, byte ptr [\t + rax]
    mov     [rdi + rcx - 1], al
    sub     ecx, 1
    jnz     L(\loop)
.endm

/* The vector conversion of one block, per byte: t = x + ADD is above THRESHOLD (signed) exactly
   for 'a'..'z'; that mask AND CASEBIT is taken off x. The copy t of x is a register move, or for
   `copy` = shuffle the packed word shuffle with selector 0xE4, which keeps each word in place. */

/* One 8-byte block on MMX registers: loaded from [src] into x, stored to [dst]. */
.macro CONVERT_MMX_BLOCK src, dst, x, t, copy, add, threshold, casebit
    movq    \x, [\src]
.ifc \copy, shuffle
    pshufw  \t, \x, 0xE4
.else
    movq    \t, \x
.endif
    paddb   \t, \add
    pcmpgtb \t, \threshold
    pand    \t, \casebit
    psubb   \x, \t
    movq    [\dst], \x
.endm

/* Two 8-byte blocks on MMX registers, interleaved step by step: the blocks at src and src + 8
   in x0 and x1 (copies in t0 and t1) are converted and stored at dst and dst + 8. */
.macro CONVERT_MMX_BLOCK_PAIR src, dst, x0, x1, t0, t1, copy, add, threshold, casebit
    movq    \x0, [\src]
    movq    \x1, [\src + 8]
.ifc \copy, shuffle
    pshufw  \t0, \x0, 0xE4
    pshufw  \t1, \x1, 0xE4
.else
    movq    \t0, \x0
    movq    \t1, \x1
.endif
    paddb   \t0, \add
    paddb   \t1, \add
    pcmpgtb \t0, \threshold
    pcmpgtb \t1, \threshold
    pand    \t0, \casebit
    pand    \t1, \casebit
    psubb   \x0, \t0
    psubb   \x1, \t1
    movq    [\dst], \x0
    movq    [\dst + 8], \x1
.endm

/* One 16-byte block on XMM registers: read with `load` (movdqu, lddqu or the aligned movdqa),
   copied by a register move, written with `store` (movdqu, or the aligned movdqa). */
.macro CONVERT_XMM_BLOCK load, src, store, dst, x, t, add, threshold, casebit
    \load   \x, [\src]
    movdqa  \t, \x
    paddb   \t, \add
    pcmpgtb \t, \threshold
    pand    \t, \casebit
    psubb   \x, \t
    \store  [\dst], \x
.endm
