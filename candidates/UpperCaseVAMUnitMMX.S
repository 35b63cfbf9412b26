/* The VAM MMX candidates MMX_54, MMX_56, MMX_59 and MMX_62: 8-byte blocks on the tiered frame. */
#include "candidates/AlignmentCopies.h"

    .intel_syntax noprefix

#include "candidates/UpperCaseVAMUnitTiers.h"

/* MMX_54 (MMX): one block per loop pass from 16 bytes on, constants stored 4 bytes wide.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 16 bytes: word tier.
   3. Block tier: the three constants are loaded 4 bytes wide and widened to 8 bytes by the
      low-doubleword interleave of each register with itself; one 8-byte block per pass while
      another block fits; emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask (NOT x) AND 0x80808080.
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_MMX_54 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: each 4-byte constant copied into both halves of its register. */
    movd    mm5, [rip + \name\()_consts + 4]
    punpckldq mm5, mm5
    movd    mm6, [rip + \name\()_consts + 8]
    punpckldq mm6, mm6
    movd    mm7, [rip + \name\()_consts + 12]
    punpckldq mm7, mm7
    MMX_BLOCK_LOOP \name, movq, 1

    VAM_TIERED_TAIL \name, not_x_high, ref
COPY_END(\name)

    /* ADD, CASEBIT, THRESHOLD, 4 bytes wide, at multiples of 4 only. */
    COPY_CONSTANTS(\name, 64)
    .skip   4
    .long   0x05050505
    .long   0x20202020
    .long   0x65656565
.endm

/* MMX_56 (MMX): two blocks per loop pass, with the loop test after each, from 8 bytes on.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 8 bytes: word tier.
   3. Block tier: the three 8-byte constants loaded with one 64-bit load each; per pass a block,
      the test whether another block fits, a second block, the same test; emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask (NOT x) AND 0x80808080.
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_MMX_56 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    MMX_LOAD_CONSTANTS \name
    MMX_BLOCK_LOOP \name, movq, 2

    VAM_TIERED_TAIL \name, not_x_high, ref
COPY_END(\name)
    MMX_CONSTANT_BLOCK \name
.endm

/* MMX_59 (MMX): MMX_56 with the plain NOT-x mask and StaticUpCaseTable in the byte tier.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 8 bytes: word tier.
   3. Block tier: the three 8-byte constants loaded with one 64-bit load each; per pass a block,
      the test whether another block fits, a second block, the same test; emms.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x.
   5. Byte tier of at most three bytes through StaticUpCaseTable at its fixed address. */
.macro UPPERCASE_VAM_MMX_59 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    MMX_LOAD_CONSTANTS \name
    MMX_BLOCK_LOOP \name, movq, 2

    VAM_TIERED_TAIL \name, not_x, static
COPY_END(\name)
    MMX_CONSTANT_BLOCK \name
.endm

/* MMX_62 (MMX): 16 bytes per loop pass, two blocks with no test between them, from 16 bytes on.
   1. An empty source empties the result; else the result is sized to L.
   2. Below 4 bytes: byte tier; below 16 bytes: word tier.
   3. Block tier: the three 8-byte constants loaded with one 64-bit load each; per pass the
      blocks at i and i + 8, while another 16 bytes fit; emms. Up to 15 bytes are left.
   4. Word tier with ConvertWordMaskAdd, NOT-x mask NOT x (up to three words).
   5. Byte tier of at most three bytes through RefUpCaseTable. */
.macro UPPERCASE_VAM_MMX_62 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: the two blocks of a pass in their own registers. */
    MMX_LOAD_CONSTANTS \name
    lea     edx, [r13 - 15]
L(block_loop):
    MMX_CONVERT_BLOCK movq, mm0, mm1, 0
    MMX_CONVERT_BLOCK movq, mm2, mm3, 8
    add     ecx, 16
    cmp     ecx, edx
    jb      L(block_loop)
    emms

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    MMX_CONSTANT_BLOCK \name
.endm

ALIGNMENT_COPIES(UPPERCASE_VAM_MMX_54, UpperCase_VAM_MMX_54)
ALIGNMENT_COPIES(UPPERCASE_VAM_MMX_56, UpperCase_VAM_MMX_56)
ALIGNMENT_COPIES(UPPERCASE_VAM_MMX_59, UpperCase_VAM_MMX_59)
ALIGNMENT_COPIES(UPPERCASE_VAM_MMX_62, UpperCase_VAM_MMX_62)

NO_EXEC_STACK
