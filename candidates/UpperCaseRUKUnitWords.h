/* The RUK module's ConvertWordMaskAdd, in the module's instruction order, shared by its
   general-register and its SIMD file (assembler macros only). */
#pragma once

/* The mask half of ConvertWordMaskAdd on the word in x, using m and h as scratch: leaves 0x20 in
   m for every byte of x in 'a'..'z' and 0 elsewhere. The low seven bits of each byte are pushed
   past 0x7A by +0x05 and past 0x61 by +0x1A; bit 7 then marks 'a'..'z' among the bytes below
   0x80 (h), and shifted to bit 5 it is the case bit. No byte carries into the next. */
.macro RUK_CASE_BIT_MASK x, m, h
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
